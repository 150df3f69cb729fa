// The virtual function's OSK loader: ring on C2PMSG_101-103 with the 0x90000 doorbell.
#include "kmd/loaders/Osk11AutoLoadVF.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/loaders/Osk11AutoLoad.h"
#include "kmd/loaders/RegAccess.h"

#include <set>

using kmd::Debug;
using kmd::Error;
using kmd::hex;
using namespace osk;

COSK11AutoLoadVF::COSK11AutoLoadVF(CKMDDev* device, const HwIpTable* ipTable, bool autoLoad)
    : m_pDevice(device), m_bAutoLoad(autoLoad)
{
    if (ipTable)
        m_pOskIpEntry = ipTable->Require(OSK_IP_INDEX);
}

bool COSK11AutoLoadVF::Initialize()
{
    if (!m_pDevice)
        return false;
    if (CRegAccessor* accessor = m_pDevice->GetRegAccessor())
        m_pRegAccess = accessor->GetMMRegAccess();
    m_pMemManager = m_pDevice->GetMemManager();
    m_pMemAccess = m_pDevice->GetMemAccess();
    return true;
}

std::uint32_t COSK11AutoLoadVF::ReadOskRegister(std::uint32_t offset)
{
    std::uint32_t value = 0;
    if (m_pOskIpEntry && m_pRegAccess)
        m_pRegAccess->ReadRegister32(std::uint64_t{m_pOskIpEntry->segmentBase(0, 0)} + offset, value, false);
    return value;
}

bool COSK11AutoLoadVF::WriteOskRegister(std::uint32_t offset, std::uint32_t value)
{
    return m_pOskIpEntry && m_pRegAccess &&
           m_pRegAccess->WriteRegister32(std::uint64_t{m_pOskIpEntry->segmentBase(0, 0)} + offset, value, false) == 0;
}

bool COSK11AutoLoadVF::WaitDone(std::uint32_t seconds)
{
    return kmd::PollUntil([this] { return (ReadOskRegister(C2PMSG(101)) & 0x80000000u) != 0; },
                          std::chrono::seconds(seconds), std::chrono::milliseconds(1));
}

bool COSK11AutoLoadVF::Allocation(std::uint32_t id, std::uint64_t& fbOffset, std::uint64_t& mcAddress)
{
    FbBlockRecord record;
    if (!m_pMemManager || !m_pMemManager->GetAllocationInfo(id, record))
        return false;
    fbOffset = record.fbOffset;
    mcAddress = record.mcAddress;
    return true;
}

bool COSK11AutoLoadVF::GetVfFwType(osk_firmware_id id, std::uint32_t* fwType)
{
    const bool typed = (id >= 1 && id <= 12) || (id >= 19 && id <= 23) || (id >= 25 && id <= 29) ||
                       (id >= 32 && id <= 72);
    std::uint32_t type = 0;
    if (typed) {
        COSK11AutoLoad table(nullptr, nullptr, nullptr, false);
        table.GetOskFwType(id, &type);
    }
    *fwType = type;
    return type != 0;
}

bool COSK11AutoLoadVF::HasAutoLoadUcode(const std::vector<OskFirmwareEntry>& list)
{
    static const std::set<osk_firmware_id> kAutoLoaded = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 44, 45, 57, 58, 59};
    if (!m_bAutoLoad)
        return false;
    for (const auto& entry : list)
        if (kAutoLoaded.count(entry.firmwareId))
            return true;
    return false;
}

bool COSK11AutoLoadVF::LoadMicroEngineUcodes(std::vector<OskFirmwareEntry>& list, std::uint32_t)
{
    Debug() << "COSK11AutoLoadVF::LoadMicroEngineUcodes() - Enter." << std::endl;
    if (!BootSecureOs() || !osk_tmr_init())
        return false;
    const bool loaded = OskNpFwLoad(list);
    if (loaded && HasAutoLoadUcode(list)) {
        Debug() << "LoadMicroEngineUcodes" << __LINE__ << "  SendAutoLoad ." << std::endl;
        return SendAutoLoad();
    }
    return loaded;
}

bool COSK11AutoLoadVF::osk_tmr_init()
{
    Debug() << "osk_tmr_init() ++>> Enter." << std::endl;
    OskRingsDestroy();
    return OskRingInit(2);
}

bool COSK11AutoLoadVF::OskRingInit(int ringType)
{
    if (ringType != 2) {
        Error() << "COSK11AutoLoadVF::OskRingInit() - Invalid ring type." << std::endl;
        return false;
    }
    std::uint64_t fb = 0, mc = 0;
    if (!Allocation(kAllocRing, fb, mc))
        return false;
    m_ringSize = kRingBytes;
    m_ringFbOffset = fb;
    m_ringMcAddress = mc;
    WriteOskRegister(C2PMSG(102), static_cast<std::uint32_t>(mc));
    WriteOskRegister(C2PMSG(103), static_cast<std::uint32_t>(mc >> 32));
    WriteOskRegister(C2PMSG(101), 0x20000);
    Debug() << "COSK11AutoLoadVF::OskRingInit() - MP0_C2PMSG_102 = 0x" << hex(mc & 0xFFFFFFFF) << std::endl;
    Debug() << "COSK11AutoLoadVF::OskRingInit() - MP0_C2PMSG_103 = 0x" << hex(mc >> 32) << std::endl;
    Debug() << "COSK11AutoLoadVF::OskRingInit() - MP0_C2PMSG_101 = 0x" << hex(0x20000) << std::endl;
    if (!WaitDone(10)) {
        Error() << "COSK11AutoLoadVF::OskRingInit() - Timeout waiting for ring buffer init complete." << std::endl;
        return false;
    }
    Debug() << "COSK11AutoLoadVF::OskRingInit() - RegValues: 101: 0x" << hex(ReadOskRegister(C2PMSG(101)))
            << " 102: 0x" << hex(ReadOskRegister(C2PMSG(102))) << " 103: 0x" << hex(ReadOskRegister(C2PMSG(103)))
            << std::endl;
    Debug() << "COSK11AutoLoadVF::OskRingInit() - Ring Init response: 0x" << hex(ReadOskRegister(C2PMSG(101)))
            << std::endl;
    return true;
}

bool COSK11AutoLoadVF::OskRingsDestroy()
{
    WriteOskRegister(C2PMSG(101), 0xC0000);
    if (!WaitDone(10)) {
        Error() << "COSK11AutoLoadVF::OskRingsDestroy() - Timeout waiting for ring buffer init complete." << std::endl;
        return false;
    }
    return true;
}

bool COSK11AutoLoadVF::OskRingCmdSubmit(GfxCmd* cmd, std::uint32_t fenceValue)
{
    Debug() << "COSK11AutoLoadVF::OskRingCmdSubmit() - Entry for command." << hex(cmd->cmdId()) << std::endl;
    std::uint64_t fenceFb = 0, fenceMc = 0, cmdFb = 0, cmdMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoadVF::OskRingCmdSubmit() - Failed to allocate memory for fence." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc)) {
        Error() << "COSK11AutoLoadVF::OskRingCmdSubmit() - Failed to allocate memory for commad buffer." << std::endl;
        OskRingsDestroy();
        return false;
    }
    // Only a frame slot of the ring is taken as write pointer; anything else would land outside it.
    const std::uint32_t writePtr = ReadOskRegister(C2PMSG(102));
    if (writePtr % kFrameDwords != 0 || writePtr > kRingDwords || m_ringSize == 0) {
        Error() << "COSK11AutoLoadVF::OskRingCmdSubmit() - ring write pointer 0x" << hex(writePtr)
                << " is not a frame slot; nothing submitted." << std::endl;
        return false;
    }
    m_pMemAccess->WriteFb(cmdFb, cmd->bytes.data(), static_cast<std::uint32_t>(cmd->bytes.size()), 4);
    Debug() << "GfxCmd is written to FB offset of " << hex(cmdFb) << std::endl;
    OskRingFrame frame;
    frame.setWord(OskRingFrame::kCmdBufLo, static_cast<std::uint32_t>(cmdMc));
    frame.setWord(OskRingFrame::kCmdBufHi, static_cast<std::uint32_t>(cmdMc >> 32));
    frame.setWord(OskRingFrame::kFenceLo, static_cast<std::uint32_t>(fenceMc));
    frame.setWord(OskRingFrame::kFenceHi, static_cast<std::uint32_t>(fenceMc >> 32));
    frame.setWord(OskRingFrame::kFenceValue, fenceValue);
    auto logFrame = [](const char* name, const OskRingFrame& f) {
        const std::string n = std::string("    ") + name;
        Debug() << n << ".cmd_buf_addr_hi              = 0x" << hex(f.word(OskRingFrame::kCmdBufHi)) << std::endl;
        Debug() << n << ".cmd_buf_addr_lo              = 0x" << hex(f.word(OskRingFrame::kCmdBufLo)) << std::endl;
        Debug() << n << ".fence_addr_hi                = 0x" << hex(f.word(OskRingFrame::kFenceHi)) << std::endl;
        Debug() << n << ".fence_addr_lo                = 0x" << hex(f.word(OskRingFrame::kFenceLo)) << std::endl;
        Debug() << n << ".fence_value                  = 0x" << hex(f.word(OskRingFrame::kFenceValue)) << std::endl;
    };
    Debug() << "OskRingCmdSubmit" << __LINE__ << "write_frame content:" << std::endl;
    logFrame("write_frame", frame);
    const std::uint32_t zero = 0;
    m_pMemAccess->WriteFb(fenceFb, &zero, 4, 4);
    const std::uint64_t slot = m_ringFbOffset + (writePtr % kRingDwords == 0 ? 0 : std::uint64_t{writePtr} * 4);
    m_pMemAccess->WriteFb(slot, frame.bytes.data(), 64, 4);
    Debug() << "write_frame is written to FB offset of 0x" << hex(slot) << std::endl;
    OskRingFrame readBackFrame;
    m_pMemAccess->ReadFb(slot, readBackFrame.bytes.data(), 64, 4);
    Debug() << "read_frame content:" << std::endl;
    logFrame("read_frame", readBackFrame);
    Debug() << "osk_read_ptr_reg is currently at 0x" << hex(ReadOskRegister(C2PMSG(103))) << std::endl;
    const std::uint32_t next = writePtr + kFrameDwords < kRingDwords ? writePtr + kFrameDwords : 0;
    WriteOskRegister(C2PMSG(102), next);
    Debug() << "osk_write_ptr_reg is written value of 0x" << hex(next) << std::endl;
    WriteOskRegister(C2PMSG(101), 0x90000);

    std::uint32_t fenceRead = 0;
    const bool fenced = kmd::PollUntil(
        [&] {
            m_pMemAccess->ReadFb(fenceFb, &fenceRead, 4, 4);
            ReadOskRegister(C2PMSG(103));
            return fenceRead == fenceValue;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(1));
    if (!fenced) {
        Error() << "COSK11AutoLoadVF::OskRingCmdSubmit() - Timeout waiting fence value to change." << std::endl;
        Debug() << "osk_read_ptr_reg is currently at 0x" << hex(ReadOskRegister(C2PMSG(103))) << std::endl;
        Debug() << "osk_write_ptr_reg is currently at 0x" << hex(ReadOskRegister(C2PMSG(102))) << std::endl;
    }
    Debug() << "Fence value 0x" << hex(fenceRead) << " expected 0x" << hex(fenceValue) << std::endl;
    m_pMemAccess->ReadFb(cmdFb, cmd->bytes.data(), static_cast<std::uint32_t>(cmd->bytes.size()), 4);
    Debug() << "GfxCmd.resp.status = 0x" << hex(cmd->status()) << std::endl;
    if (cmd->status() == 0 && fenceRead == fenceValue) {
        Debug() << "COSK11AutoLoadVF::OskRingCmdSubmit() - Successfully submitted command." << hex(cmd->cmdId())
                << std::endl;
        return true;
    }
    Error() << "COSK11AutoLoadVF::OskRingCmdSubmit() - failed for command ID = " << hex(cmd->cmdId())
            << " Status : 0x" << hex(cmd->status()) << std::endl;
    Debug() << "mmMP0_SMN_C2PMSG_101 value is 0x" << hex(ReadOskRegister(C2PMSG(101))) << std::endl;
    return false;
}

bool COSK11AutoLoadVF::OskNpFwLoad(std::vector<OskFirmwareEntry>& list)
{
    Debug() << "OskNpFwLoad() ~~>> Enter." << std::endl;
    std::uint64_t fenceFb = 0, fenceMc = 0, fwFb = 0, fwMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoadVF::OskNpFwLoad() - Failed to allocate memory for fence." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocFirmware, fwFb, fwMc)) {
        Error() << "COSK11AutoLoadVF::OskNpFwLoad() - Failed to allocate memory for ucode buffer." << std::endl;
        OskRingsDestroy();
        return false;
    }
    for (auto& entry : list) {
        const std::string name = GetFirmwareName(entry.firmwareId);
        Debug() << "Loading FW " << name << std::endl;
        std::uint32_t fwType = 0;
        // An image without a type on a virtual function would wait on fence value 0, which the
        // submission writes itself: refused like an unknown id.
        if (entry.firmwareId == 99 || !GetVfFwType(entry.firmwareId, &fwType)) {
            Error() << "COSK11AutoLoadVF::OskNpFwLoad() - unrecognized FW load requested. ID = " << entry.firmwareId
                    << std::endl;
            return false;
        }
        if (!entry.image || !m_pMemManager->CopyToStaticBlock(kAllocFirmware, 0, entry.image, entry.imageBytes)) {
            Error() << "COSK11AutoLoadVF::OskNpFwLoad() - " << name << " image does not fit the ucode buffer; not sent."
                    << std::endl;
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
        if (!OskRingCmdSubmit(&cmd, fwType)) {
            Error() << "COSK11AutoLoadVF::OskNpFwLoad() - FW load failed. ID = " << name << std::endl;
            return false;
        }
        const std::uint32_t hi = cmd.word(kRespFwAddrHi), lo = cmd.word(kRespFwAddrLo);
        entry.loadAddress = (std::uint64_t{hi} << 32) | lo;
        Debug() << "UCODE ID = " << name << " loaded at address : " << hex(entry.loadAddress) << std::endl;
        Debug() << "Resp High Addr: " << hex(hi) << " Resp Low Addr : " << hex(lo) << std::endl;
    }
    return true;
}

bool COSK11AutoLoadVF::SendAutoLoad()
{
    Debug() << "SendAutoLoad" << __LINE__ << " Sending Auto Load command " << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_AUTOLOAD_RLC);
    return OskRingCmdSubmit(&cmd, kFenceAutoLoad);
}
