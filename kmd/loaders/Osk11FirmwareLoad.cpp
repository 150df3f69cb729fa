// The OSK loader's firmware loads: TMR set-up, TOC, one load command per image and the autoload.
#include "kmd/loaders/Osk11AutoLoad.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/MicrocodeLoadHelper.h"

#include <set>

using kmd::Debug;
using kmd::Error;
using kmd::hex;
using namespace osk;

bool COSK11AutoLoad::GetOskFwType(osk_firmware_id id, std::uint32_t* fwType)
{
    static const std::map<int, std::uint32_t> kFixed = {
        {1, 18},  {2, 3},   {3, 2},   {4, 1},   {5, 5},   {6, 6},   {7, 4},   {8, 4},   {9, 8},   {10, 9},
        {11, 10}, {12, 13}, {15, 16}, {19, 7},  {20, 19}, {21, 20}, {22, 21}, {23, 22}, {25, 33}, {26, 34},
        {27, 25}, {28, 26}, {29, 48}, {30, 49}, {31, 50}, {39, 51}, {40, 61}, {41, 62}, {42, 68}, {43, 69},
        {44, 71}, {45, 72}, {46, 73}, {72, 102}, {97, 129}, {98, 67}};
    std::uint32_t type = 0;
    if (auto found = kFixed.find(id); found != kFixed.end())
        type = found->second;
    else if (id >= 32 && id <= 38)
        type = static_cast<std::uint32_t>(id) + 20;
    else if (id >= 47 && id <= 56)
        type = static_cast<std::uint32_t>(id) + 29;
    else if (id >= 57 && id <= 71)
        type = static_cast<std::uint32_t>(id) + 30;
    else if (id >= 73 && id <= 96)
        type = static_cast<std::uint32_t>(id) + 31;
    *fwType = type;
    return type != 0;
}

bool COSK11AutoLoad::HasAutoLoadUcode(const OskFirmwareList& list)
{
    static const std::set<osk_firmware_id> kAutoLoaded = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 44, 45};
    if (!m_bAutoLoad)
        return false;
    for (const auto& entry : list)
        if (kAutoLoaded.count(entry.firmwareId))
            return true;
    return false;
}

bool COSK11AutoLoad::IsTmrInitialized()
{
    std::uint32_t value = 0;
    return StateItem(kStateTmrInit, value) && value != 0;
}

void COSK11AutoLoad::SetTmrInitialized(bool initialized)
{
    SetStateItem(kStateTmrInit, initialized ? 1 : 0);
}

bool COSK11AutoLoad::NeedsTocLoad(const OskFirmwareList& list)
{
    return !IsTmrInitialized() || HasAutoLoadUcode(list);
}

bool COSK11AutoLoad::LoadMicroEngineUcodes(std::vector<OskFirmwareEntry>& list, std::uint32_t mode)
{
    Debug() << "COSK11AutoLoad::LoadMicroEngineUcodes() - Enter." << std::endl;
    if (mode == 1)
        m_sriovMode = 1;
    if (!BootSecureOs() || !OskTmrInit(list))
        return false;
    const bool loaded = OskNpFwLoad(list);
    if (loaded && HasAutoLoadUcode(list)) {
        Debug() << "LoadMicroEngineUcodes" << __LINE__ << "  SendAutoLoad ." << std::endl;
        return SendAutoLoad();
    }
    return loaded;
}

bool COSK11AutoLoad::InitSriovLoad(std::uint32_t* reply)
{
    Debug() << "InitSriovLoad Enter." << std::endl;
    Debug() << " Sending Num enabled Vfs command " << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_NUM_VFS);
    cmd.setPayload(28, static_cast<std::uint32_t>(m_numberOfVfs));
    Debug() << "InitSriovLoad" << __LINE__ << " GfxCmd content:" << std::endl;
    Debug() << "    GfxCmd.cmd_id                            = 0x" << hex(cmd.cmdId()) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_num_vfs.number_of_vfs = 0x" << hex(cmd.word(28)) << std::endl;
    const bool ok = OskRingCmdSubmit(&cmd, kFenceService, true);
    if (ok) {
        *reply = cmd.word(32);
        Debug() << "InitSriovLoad Success." << std::endl;
    }
    return ok;
}

bool COSK11AutoLoad::LoadTOC(std::uint32_t* tmrSize)
{
    Debug() << "LoadTOC" << __LINE__ << " Sending Load TOC command " << std::endl;
    std::uint64_t fb = 0, mc = 0;
    if (!Allocation(kAllocToc, fb, mc)) {
        Error() << "COSK11AutoLoad::OskNpFwLoad() - Failed to allocate memory for TOC buffer." << std::endl;
        return false;
    }
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    if (!m_pHelper || !m_pHelper->GetTocImage(&image, &size) || !image) {
        Error() << "COSK11AutoLoad::LoadTOC() - no TOC image." << std::endl;
        return false;
    }
    // The checked copy: a TOC larger than its block is refused and no command goes out.
    if (!m_pMemManager->CopyToStaticBlock(kAllocToc, 0, image, size)) {
        Error() << "COSK11AutoLoad::LoadTOC() - the TOC image does not fit its block." << std::endl;
        return false;
    }
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_LOAD_TOC);
    cmd.setPayload(28, static_cast<std::uint32_t>(mc));
    cmd.setPayload(32, static_cast<std::uint32_t>(mc >> 32));
    cmd.setPayload(36, size);
    Debug() << "LoadTOC" << __LINE__ << "GfxCmd content:" << std::endl;
    Debug() << "LoadTOC" << __LINE__ << "    GfxCmd.cmd_id                            = 0x" << hex(cmd.cmdId())
            << std::endl;
    Debug() << "LoadTOC" << __LINE__ << "    GfxCmd.cmd.cmd_load_toc.toc_phy_addr_hi = 0x" << hex(mc >> 32) << std::endl;
    Debug() << "LoadTOC" << __LINE__ << "    GfxCmd.cmd.cmd_load_toc.toc_phy_addr_lo = 0x" << hex(mc & 0xFFFFFFFF)
            << std::endl;
    Debug() << "LoadTOC" << __LINE__ << "    GfxCmd.cmd.cmd_load_toc.toc_size        = 0x" << hex(size) << std::endl;
    const bool ok = OskRingCmdSubmit(&cmd, size, true);
    if (ok) {
        *tmrSize = cmd.word(kRespTmrSize);
        Debug() << "LoadTOC" << __LINE__ << " tmr size  " << hex(*tmrSize) << std::endl;
    }
    m_bAutoLoadPending = true;
    Debug() << "LoadTOC" << __LINE__ << " EXIT : status  " << (ok ? 1 : 0) << std::endl;
    return ok;
}

bool COSK11AutoLoad::SendAutoLoad()
{
    if (!m_bAutoLoadPending)
        return true;
    if (m_pHelper)
        m_pHelper->PreAutoLoad();
    Debug() << "SendAutoLoad" << __LINE__ << " Sending Auto Load command " << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_AUTOLOAD_RLC);
    const bool ok = OskRingCmdSubmit(&cmd, kFenceAutoLoad, true);
    m_bAutoLoadPending = false;
    return ok;
}

bool COSK11AutoLoad::OskTmrInit(const OskFirmwareList& list)
{
    Debug() << "OskTmrInit() ++>> Enter." << std::endl;
    std::uint32_t tmrSize = 0;
    if (m_sriovMode == 1)
        InitSriovLoad(&tmrSize);
    if (!m_bAutoLoad) {
        SetStateItem(kStateTmrSize, tmrSize);
    } else if (NeedsTocLoad(list)) {
        if (!LoadTOC(&tmrSize)) {
            Debug() << "OskTmrInit" << __LINE__ << " LoadTOC Failed : tmr_size " << hex(tmrSize) << std::endl;
            kmd::StdOut() << "OskTmrInit" << " LoadTOC Failed : tmr_size " << hex(tmrSize) << std::endl;
            return false;
        }
        const int family = m_pDevice->GetFamilyCode();
        if (family == 21 || family == 22) {
            SetTmrInitialized(true);
            return true;
        }
        SetStateItem(kStateTmrSize, tmrSize);
        Debug() << "OskTmrInit" << __LINE__ << " LoadTOC completed success : tmr_size " << hex(tmrSize) << std::endl;
    }
    if (IsTmrInitialized())
        return true;
    if (m_bTmrSetupTried)
        return false;
    m_bTmrSetupTried = true;
    SetTmrInitialized(false);
    if (!OskRingInit(2))
        return false;
    Debug() << "OskTmrInit" << __LINE__ << " ring init successful " << std::endl;
    std::uint64_t fenceFb = 0, fenceMc = 0, tmrFb = 0, tmrMc = 0, cmdFb = 0, cmdMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoad::OskTmrInit() - Failed to allocate memory for fence." << std::endl;
        OskRingsDestroy();
        return false;
    }
    const int family = m_pDevice->GetFamilyCode();
    const bool noTmrBuffer = (family >= 15 && family <= 17) || family == 26;
    if (!noTmrBuffer && !Allocation(kAllocTmr, tmrFb, tmrMc)) {
        Error() << "COSK11AutoLoad::OskTmrInit() - Failed to allocate memory for tmr buffer." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc)) {
        Error() << "COSK11AutoLoad::OskTmrInit() - Failed to allocate memory for command buffer." << std::endl;
        OskRingsDestroy();
        return false;
    }
    std::uint32_t bufSize = 0;
    StateItem(kStateTmrSize, bufSize);
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_SETUP_TMR);
    cmd.setPayload(28, static_cast<std::uint32_t>(tmrMc));
    cmd.setPayload(32, static_cast<std::uint32_t>(tmrMc >> 32));
    cmd.setPayload(36, bufSize);
    if (m_sriovMode == 1)
        cmd.setPayload(40, 1);
    Debug() << "GfxCmd content:" << std::endl;
    Debug() << "    GfxCmd.cmd_id                            = 0x" << hex(cmd.cmdId()) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_setup_tmr.buf_phy_addr_hi = 0x" << hex(tmrMc >> 32) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_setup_tmr.buf_phy_addr_lo = 0x" << hex(tmrMc & 0xFFFFFFFF) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_setup_tmr.buf_size        = 0x" << hex(bufSize) << std::endl;
    if (m_sriovMode == 1)
        Debug() << "    GfxCmd.cmd.cmd_setup_tmr.tmr_flags        = 0x" << hex(1) << std::endl;
    std::uint32_t fenceRead = 0;
    const bool sent = SubmitInline(cmd, kFenceSetupTmr, fenceFb, fenceMc, cmdFb, cmdMc, "OskTmrInit", fenceRead);
    if (sent && cmd.status() == 0 && fenceRead == kFenceSetupTmr) {
        OskRingsDestroy();
        SetTmrInitialized(true);
        Debug() << "set TMR Init status to true " << std::endl;
        return true;
    }
    Error() << "COSK11AutoLoad::OskTmrInit() - failed setup TMR region. Status : " << hex(cmd.status()) << std::endl;
    kmd::StdOut() << "ERROR:  OskTmrInit() - failed setup TMR region. Status : " << hex(cmd.status()) << std::endl;
    Debug() << "mmMP0_SMN_C2PMSG_64, mmMP0_SMN_C2PMSG_64_BASE_IDX value is 0x" << hex(ReadOskRegister(C2PMSG(64), 0))
            << std::endl;
    OskRingsDestroy();
    return false;
}

bool COSK11AutoLoad::OskNpFwLoad(OskFirmwareList& list)
{
    Debug() << "OskNpFwLoad() ~~>> Enter." << std::endl;
    if (!OskRingInit(2))
        return false;
    std::uint64_t fenceFb = 0, fenceMc = 0, cmdFb = 0, cmdMc = 0, fwFb = 0, fwMc = 0;
    const char* missing = nullptr;
    if (!Allocation(kAllocFence, fenceFb, fenceMc))
        missing = "COSK11AutoLoad::OskNpFwLoad() - Failed to allocate memory for fence.";
    else if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc))
        missing = "COSK11AutoLoad::OskNpFwLoad() - Failed to allocate memory for command buffer.";
    else if (!Allocation(kAllocFirmware, fwFb, fwMc))
        missing = "COSK11AutoLoad::OskNpFwLoad() - Failed to allocate memory for ucode buffer.";
    if (missing) {
        Error() << missing << std::endl;
        OskRingsDestroy();
        return false;
    }
    for (auto& entry : list) {
        const std::string name = GetFirmwareName(entry.firmwareId);
        Debug() << "Loading FW : " << name << std::endl;
        std::uint32_t fwType = 0;
        const bool typed = GetOskFwType(entry.firmwareId, &fwType);
        // An image without a firmware type would go out with fence value 0, which the submission has
        // just written itself: the wait would end at once on an untouched record. Refused like id 99.
        if (entry.firmwareId == 99 || !typed) {
            Error() << "COSK11AutoLoad::OskNpFwLoad() - unrecognized FW load requested. ID = 0x"
                    << hex(static_cast<std::uint32_t>(entry.firmwareId)) << std::endl;
            OskRingsDestroy();
            return false;
        }
        if (!entry.image || !m_pMemManager->CopyToStaticBlock(kAllocFirmware, 0, entry.image, entry.imageBytes)) {
            Error() << "COSK11AutoLoad::OskNpFwLoad() - " << name << " image does not fit the ucode buffer; not sent."
                    << std::endl;
            OskRingsDestroy();
            return false;
        }
        Debug() << "FW ucode is written to FB offset of 0x" << hex(fwFb) << std::endl;
        GfxCmd cmd;
        cmd.setCmdId(GFX_CMD_LOAD_IP_FW);
        cmd.setPayload(28, static_cast<std::uint32_t>(fwMc));
        cmd.setPayload(32, static_cast<std::uint32_t>(fwMc >> 32));
        cmd.setPayload(36, entry.imageBytes);
        cmd.setPayload(40, fwType);
        Debug() << "GfxCmd content:" << std::endl;
        Debug() << "    GfxCmd.cmd_id                            = 0x" << hex(cmd.cmdId()) << std::endl;
        Debug() << "    GfxCmd.cmd.cmd_load_ip_fw.fw_phy_addr_hi = 0x" << hex(fwMc >> 32) << std::endl;
        Debug() << "    GfxCmd.cmd.cmd_load_ip_fw.fw_phy_addr_lo = 0x" << hex(fwMc & 0xFFFFFFFF) << std::endl;
        Debug() << "    GfxCmd.cmd.cmd_load_ip_fw.fw_size        = 0x" << hex(entry.imageBytes) << std::endl;
        Debug() << "    GfxCmd.cmd.cmd_load_ip_fw.fw_type        = 0x" << hex(fwType) << std::endl;
        std::uint32_t fenceRead = 0;
        const bool sent = SubmitInline(cmd, fwType, fenceFb, fenceMc, cmdFb, cmdMc, "OskNpFwLoad", fenceRead);
        const std::uint32_t status = cmd.status();
        if (sent && (status == 0 || status == kStatusAlreadyLoaded) && fenceRead == fwType) {
            const std::uint32_t hi = cmd.word(kRespFwAddrHi), lo = cmd.word(kRespFwAddrLo);
            entry.loadAddress = (std::uint64_t{hi} << 32) | lo;
            Debug() << "UCODE ID : " << name << " loaded at address : 0x" << hex(entry.loadAddress) << std::endl;
            Debug() << "Resp High Addr: " << hex(hi) << " Resp Low Addr 0x: " << hex(lo) << std::endl;
            continue;
        }
        Error() << "COSK11AutoLoad::OskNpFwLoad() - failed load FW. ID : " << name << " - Status : " << hex(status)
                << std::endl;
        Debug() << "mmMP0_SMN_C2PMSG_64, mmMP0_SMN_C2PMSG_64_BASE_IDX value is 0x"
                << hex(ReadOskRegister(C2PMSG(64), 0)) << std::endl;
        OskRingsDestroy();
        return false;
    }
    OskRingsDestroy();
    return true;
}
