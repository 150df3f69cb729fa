// The OSK loader's trusted applications, ASD, the IFWI flash update and the one-command services.
#include "kmd/loaders/Osk11AutoLoad.h"

#include "kmd/FirmwareConfig.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/loaders/RegAccess.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;
using namespace osk;

namespace {
constexpr char kC2p64Line[] = "mmMP0_SMN_C2PMSG_64, mmMP0_SMN_C2PMSG_64_BASE_IDX value is 0x";
constexpr std::uint32_t kIfwiCommand = 0x160B3, kIfwiAddress = 0x160B4;
} // namespace

bool COSK11AutoLoad::LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size, std::uint64_t cmdBufMc,
                                            std::uint32_t cmdBufSize, std::uint32_t* sessionId)
{
    Debug() << "LoadTrustedApplication() Enter." << std::endl;
    if (!BootSecureOs())
        return false;
    if (!OskTmrInit(OskFirmwareList()) || !OskRingInit(2))
        return false;
    std::uint64_t fenceFb = 0, fenceMc = 0, fwFb = 0, fwMc = 0, cmdFb = 0, cmdMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoad::LoadTrustedApplication() - Failed to allocate memory for fence." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocFirmware, fwFb, fwMc)) {
        Error() << "COSK11AutoLoad::LoadTrustedApplication() - Failed to allocate memory for ucode buffer." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!image || !m_pMemManager->CopyToStaticBlock(kAllocFirmware, 0, image, size)) {
        Error() << "COSK11AutoLoad::LoadTrustedApplication() - the trusted application does not fit its block."
                << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc)) {
        Error() << "COSK11AutoLoad::LoadTrustedApplication() - Failed to allocate memory for command buffer."
                << std::endl;
        OskRingsDestroy();
        return false;
    }
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_LOAD_TA);
    cmd.setPayload(28, static_cast<std::uint32_t>(fwMc));
    cmd.setPayload(32, static_cast<std::uint32_t>(fwMc >> 32));
    cmd.setPayload(36, size);
    cmd.setPayload(40, static_cast<std::uint32_t>(cmdBufMc));
    cmd.setPayload(44, static_cast<std::uint32_t>(cmdBufMc >> 32));
    cmd.setPayload(48, cmdBufSize);
    Debug() << "GfxCmd content:" << std::endl;
    Debug() << "    GfxCmd.cmd_id                               = 0x" << hex(cmd.cmdId()) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.app_phy_addr_lo      = 0x" << hex(cmd.word(28)) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.app_phy_addr_hi      = 0x" << hex(cmd.word(32)) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.app_len              = 0x" << hex(size) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.cmd_buf_phy_addr_lo  = 0x" << hex(cmd.word(40)) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.cmd_buf_phy_addr_hi  = 0x" << hex(cmd.word(44)) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.cmd_buf_len          = 0x" << hex(cmdBufSize) << std::endl;
    std::uint32_t fenceRead = 0;
    const bool sent =
        SubmitInline(cmd, kFenceLoadTa, fenceFb, fenceMc, cmdFb, cmdMc, "LoadTrustedApplication", fenceRead);
    if (sent && cmd.status() == 0 && fenceRead == kFenceLoadTa) {
        *sessionId = cmd.word(kRespSessionId);
        return true;
    }
    Error() << "COSK11AutoLoad::LoadTrustedApplication() - failed load trusted application. Status : "
            << hex(cmd.status()) << std::endl;
    Debug() << kC2p64Line << hex(ReadOskRegister(C2PMSG(64), 0)) << std::endl;
    OskRingsDestroy();
    return false;
}

bool COSK11AutoLoad::UnloadTrustedApplication(std::uint32_t sessionId)
{
    Debug() << "UnloadTrustedApplication() Enter." << std::endl;
    // The command goes through the ring set up earlier; without one there is no ring address to use.
    if (m_ringSize == 0) {
        Error() << "COSK11AutoLoad::UnloadTrustedApplication() - the command ring is not set up." << std::endl;
        return false;
    }
    std::uint64_t fenceFb = 0, fenceMc = 0, cmdFb = 0, cmdMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoad::UnloadTrustedApplication() - Failed to allocate memory for fence." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc)) {
        Error() << "COSK11AutoLoad::UnloadTrustedApplication() - Failed to allocate memory for command buffer."
                << std::endl;
        OskRingsDestroy();
        return false;
    }
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_UNLOAD_TA);
    cmd.setPayload(28, sessionId);
    Debug() << "GfxCmd content:" << std::endl;
    Debug() << "    GfxCmd.cmd_id                               = 0x" << hex(cmd.cmdId()) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_unload_ta.session_id         = 0x" << hex(sessionId) << std::endl;
    std::uint32_t fenceRead = 0;
    const bool sent =
        SubmitInline(cmd, kFenceUnloadTa, fenceFb, fenceMc, cmdFb, cmdMc, "UnloadTrustedApplication", fenceRead);
    if (sent && cmd.status() == 0 && fenceRead == kFenceUnloadTa) {
        OskRingsDestroy();
        return true;
    }
    Error() << "COSK11AutoLoad::UnloadTrustedApplication() - failed unload trusted application. Status : "
            << hex(cmd.status()) << std::endl;
    Debug() << kC2p64Line << hex(ReadOskRegister(C2PMSG(64), 0)) << std::endl;
    OskRingsDestroy();
    return false;
}

bool COSK11AutoLoad::InvokeTrustedApplicationCommand(std::uint32_t sessionId, std::uint32_t taCmdId)
{
    Debug() << "InvokeTrustedApplicationCommand() Enter." << std::endl;
    if (!OskRingInit(2))
        return false;
    std::uint64_t fenceFb = 0, fenceMc = 0, cmdFb = 0, cmdMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoad::InvokeTrustedApplicationCommand() - Failed to allocate memory for fence."
                << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc)) {
        Error() << "COSK11AutoLoad::InvokeTrustedApplicationCommand() - Failed to allocate memory for command buffer."
                << std::endl;
        OskRingsDestroy();
        return false;
    }
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_INVOKE_CMD);
    cmd.setPayload(28, sessionId);
    cmd.setPayload(32, taCmdId);
    Debug() << "GfxCmd content:" << std::endl;
    Debug() << "    GfxCmd.cmd_id                         = 0x" << hex(cmd.cmdId()) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_invoke_cmd.session_id  = 0x" << hex(sessionId) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_invoke_cmd.ta_cmd_id   = 0x" << hex(taCmdId) << std::endl;
    const std::uint32_t fence = NextRandom() + kFenceInvokeBase;
    std::uint32_t fenceRead = 0;
    const bool sent =
        SubmitInline(cmd, fence, fenceFb, fenceMc, cmdFb, cmdMc, "InvokeTrustedApplicationCommand", fenceRead);
    if (sent && cmd.status() == 0 && fenceRead == fence)
        return true;
    Error() << "COSK11AutoLoad::InvokeTrustedApplicationCommand() - invoke trusted application command. Status : "
            << hex(cmd.status()) << std::endl;
    Debug() << kC2p64Line << hex(ReadOskRegister(C2PMSG(64), 0)) << std::endl;
    OskRingsDestroy();
    return false;
}

bool COSK11AutoLoad::LoadAsd(const std::uint8_t* image, std::uint32_t size, std::uint32_t* sessionId)
{
    Debug() << "LoadAsd() Enter." << std::endl;
    if (!BootSecureOs())
        return false;
    Debug() << "LoadAsd" << __LINE__ << " Sending Asd load command " << std::endl;
    std::uint64_t fb = 0, mc = 0;
    if (!Allocation(kAllocFirmware, fb, mc)) {
        Error() << "COSK11AutoLoad::LoadAsd() - Failed to allocate memory for Asd load." << std::endl;
        return false;
    }
    if (!image || !m_pMemManager->CopyToStaticBlock(kAllocFirmware, 0, image, size)) {
        Error() << "COSK11AutoLoad::LoadAsd() - the ASD image does not fit its block." << std::endl;
        return false;
    }
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_LOAD_ASD);
    cmd.setPayload(28, static_cast<std::uint32_t>(mc));
    cmd.setPayload(32, static_cast<std::uint32_t>(mc >> 32));
    cmd.setPayload(36, size);
    Debug() << "LoadAsd" << __LINE__ << "GfxCmd content:" << std::endl;
    Debug() << "    GfxCmd.cmd_id                            = 0x" << hex(cmd.cmdId()) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.app_phy_addr_lo = 0x" << hex(cmd.word(28)) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.app_phy_addr_hi = 0x" << hex(cmd.word(32)) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.app_len        = 0x" << hex(size) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.cmd_buf_phy_addr_lo  = 0x" << hex(0) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.cmd_buf_phy_addr_hi  = 0x" << hex(0) << std::endl;
    Debug() << "    GfxCmd.cmd.cmd_load_ta.cmd_buf_len          = 0x" << hex(0) << std::endl;
    const bool ok = OskRingCmdSubmit(&cmd, size, true);
    if (ok)
        *sessionId = cmd.word(kRespSessionId);
    return ok;
}

bool COSK11AutoLoad::UnloadAsd(std::uint32_t sessionId)
{
    if (OskRingInit(2))
        return UnloadTrustedApplication(sessionId);
    Error() << "UnloadAsd" << "Failed to create ring" << std::endl;
    return false;
}

bool COSK11AutoLoad::LoadIFWI(const std::string& fileName)
{
    Debug() << "LoadIFWI() Enter." << std::endl;
    if (!BootSecureOs())
        return false;
    FbBlockRecord block;
    if (!m_pMemManager || !m_pMemManager->GetAllocationInfo(kAllocIfwi, block))
        return false;
    // The file checks of every replacement image, against the IFWI block: an empty, unreadable or
    // oversized file never reaches the flash mailbox.
    std::vector<std::uint8_t> bytes;
    if (!kmd::ReadReplacementFile(fileName, block.size, bytes))
        return false;
    if (bytes.empty()) {
        Error() << "COSK11AutoLoad::LoadIFWI: \"" << fileName << "\" is empty; nothing flashed." << std::endl;
        return false;
    }
    auto done = [this] {
        std::uint32_t v = 0;
        m_pRegAccess->ReadRegister32(kIfwiCommand, v, false);
        return (v & 0x80000000u) != 0;
    };
    auto value = [this] {
        std::uint32_t v = 0;
        m_pRegAccess->ReadRegister32(kIfwiCommand, v, false);
        return v;
    };
    if (!m_pRegAccess || !WaitFor(done, 10)) {
        Error() << "COSK11AutoLoad::LoadIFWI() - Timeout waiting for OSK to be ready. 0x" << hex(m_pRegAccess ? value() : 0)
                << std::endl;
        return false;
    }
    if (!m_pMemAccess->ClearFb(block.fbOffset, block.size, 4) ||
        !m_pMemManager->CopyToStaticBlock(kAllocIfwi, 0, bytes.data(), bytes.size()))
        return false;
    const std::uint64_t mc = block.mcAddress;
    Debug() << "COSK11AutoLoad::LoadIFWI: FB MC address 0x" << hex(mc) << std::endl;
    struct Step {
        std::uint32_t address;
        bool writeAddress;
        std::uint32_t command;
        std::uint32_t seconds;
        const char* text;
    };
    const Step steps[] = {
        {static_cast<std::uint32_t>(mc), true, 0x20000, 10,
         "COSK11AutoLoad::LoadIFWI() - Timeout waiting for C2PMSG_CMD_SPI_UPDATE_ROM_IMAGE_ADDR_LO to complete. 0x"},
        {static_cast<std::uint32_t>(mc >> 32), true, 0x30000, 10,
         "COSK11AutoLoad::LoadIFWI() - Timeout waiting for C2PMSG_CMD_SPI_UPDATE_ROM_IMAGE_ADDR_HI to complete. 0x"},
        {0, false, 0x40000, 90,
         "COSK11AutoLoad::LoadIFWI() - Timeout waiting for C2PMSG_CMD_SPI_UPDATE_FLASH_IMAGE to complete. 0x"},
    };
    for (const auto& step : steps) {
        if (step.writeAddress)
            m_pRegAccess->WriteRegister32(kIfwiAddress, step.address, false);
        m_pRegAccess->WriteRegister32(kIfwiCommand, step.command, false);
        WriteOskRegister(C2PMSG(73), 0, 1);
        if (!WaitFor(done, step.seconds)) {
            Error() << step.text << hex(value()) << std::endl;
            return false;
        }
    }
    return true;
}

bool COSK11AutoLoad::SendService(GfxCmd& cmd, const char* successText)
{
    const bool ok = OskRingCmdSubmit(&cmd, kFenceService, true);
    if (ok)
        Debug() << successText << std::endl;
    return ok;
}

namespace {
struct ServiceLine {
    const char* text;
    std::uint32_t offset;
};
void logContent(const char* method, const GfxCmd& cmd, std::initializer_list<ServiceLine> lines,
                const char* idLine = "    GfxCmd.cmd_id                          = 0x")
{
    Debug() << method << " GfxCmd content:" << std::endl;
    Debug() << method << idLine << hex(cmd.cmdId()) << std::endl;
    for (const auto& line : lines)
        Debug() << method << line.text << hex(cmd.word(line.offset)) << std::endl;
}
} // namespace

bool COSK11AutoLoad::BootConfigControl(std::uint32_t subCmd, std::uint32_t bootConfig, std::uint32_t* status)
{
    Debug() << "OSK Boot Config Control Enter." << std::endl;
    if (!BootSecureOs())
        return false;
    Debug() << " Sending Boot Config command " << std::endl;
    Debug() << "Boot Config CMD:" << hex(subCmd) << " GECC Enable " << hex(bootConfig) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_BOOT_CFG);
    cmd.setPayload(32, subCmd);
    cmd.setPayload(36, bootConfig);
    cmd.setPayload(40, 1);
    logContent("BootConfigControl", cmd,
               {{"    GfxCmd.cmd.boot_cfg.timestamp          = 0x", 28},
                {"    GfxCmd.cmd.boot_cfg.sub_cmd            = 0x", 32},
                {"    GfxCmd.cmd.boot_cfg.boot_config        = 0x", 36},
                {"    GfxCmd.cmd.boot_cfg.boot_config_valid  = 0x", 40}});
    m_lastStatus = 0;
    const bool ok = SendService(cmd, "BootConfigControl Success.");
    if (status)
        *status = m_lastStatus;
    return ok;
}

bool COSK11AutoLoad::SriovSpatialPartMode(std::uint32_t mode)
{
    if (!BootSecureOs())
        return false;
    Debug() << " Sending SRIOV spatial partition mode command " << std::endl;
    Debug() << "Spatial partition mode :" << hex(mode) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_SRIOV_SPATIAL_PART);
    cmd.setPayload(28, mode);
    logContent("SriovSpatialPartMode", cmd, {{"    GfxCmd.cmd.cmd_sriov_spatial_part.mode = 0x", 28}});
    return SendService(cmd, "SRIOV Spatial partition mode Success.");
}

bool COSK11AutoLoad::NpsMode(std::uint32_t numParts)
{
    if (!BootSecureOs())
        return false;
    Debug() << " Sending Set NPM mode command " << std::endl;
    Debug() << "Set NPS mode :" << hex(numParts) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_NPS_MODE);
    cmd.setPayload(28, numParts);
    logContent("NpsMode", cmd, {{"    GfxCmd.cmd.cmd_nps_set_mode.num_parts = 0x", 28}});
    return SendService(cmd, "Set NPS mode Success.");
}

bool COSK11AutoLoad::CopyVfChipletRegs(std::uint32_t sourceVfId)
{
    if (!BootSecureOs())
        return false;
    Debug() << " Sending SRIOV copy VF chiplet regs command " << std::endl;
    Debug() << "VF ID :" << hex(sourceVfId) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_COPY_VF_CHIPLET_REGS);
    cmd.setPayload(28, sourceVfId);
    logContent("CopyVfChipletRegs", cmd, {{"    GfxCmd.cmd.cmd_copy_vf_chiplet_regs.source_vfid = 0x", 28}});
    return SendService(cmd, "SRIOV copy VF chiplet regs success.");
}

bool COSK11AutoLoad::SetQOLTSpeed(std::uint32_t speed)
{
    if (!BootSecureOs())
        return false;
    Debug() << " Sending Set QOLT speed command " << std::endl;
    Debug() << "Set QOLT speed: 0x" << hex(speed) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_QOLT_SPEED);
    cmd.setPayload(28, speed);
    logContent("SetQOLTSpeed", cmd, {{"    GfxCmd.cmd.cmd_set_qolt_speed.qolt_speed = 0x", 28}});
    return SendService(cmd, "Set QOLT speed success.");
}

bool COSK11AutoLoad::SetULDOVoltage(std::uint32_t voltage)
{
    if (!BootSecureOs())
        return false;
    Debug() << " Sending Set ULDO voltage command " << std::endl;
    Debug() << "Set ULDO voltage: 0x" << hex(voltage) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_ULDO_VOLTAGE);
    cmd.setPayload(28, voltage);
    logContent("SetULDOVoltage", cmd, {{"    GfxCmd.cmd.cmd_set_uldo_voltage.uldo_voltage = 0x", 28}});
    return SendService(cmd, "Set ULDO voltage success.");
}

bool COSK11AutoLoad::ProgramRegister(const OskProgramRegisterRequest* request)
{
    Debug() << "OSK ProgramRegister Enter." << std::endl;
    if (!request || !BootSecureOs())
        return false;
    Debug() << " Sending Program Register command " << std::endl;
    Debug() << "Program Register Id:" << hex(request->regId) << " Reg Value " << hex(request->value) << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_PROG_REG);
    cmd.setPayload(28, static_cast<std::uint32_t>(request->value));
    cmd.setPayload(32, request->regId);
    cmd.setPayload(36, static_cast<std::uint32_t>(request->value >> 32));
    const int family = m_pDevice->GetFamilyCode();
    const bool vfInCommand = family == 11 || family == 12 || family == 18 || (family >= 15 && family <= 17) ||
                             family == 26;
    if (vfInCommand) {
        cmd.setPayload(40, request->targetVfId);
        Debug() << "ProgramRegister" << "    GfxCmd.cmd.cmd_program_reg.target_vfid         = 0x"
                << hex(request->targetVfId) << std::endl;
    } else if (request->targetVfId != 0xFFFFFFFF && m_pRegAccess) {
        m_pRegAccess->WriteRegister32(request->scratchReg, request->targetVfId, false);
        Debug() << "ProgramRegister" << "    oskRegInfo.scratchReg(0x" << hex(request->scratchReg) << ") = 0x"
                << hex(request->targetVfId) << std::endl;
    }
    logContent("ProgramRegister", cmd,
               {{"    GfxCmd.cmd.cmd_program_reg.reg_value_lo = 0x", 28},
                {"    GfxCmd.cmd.cmd_program_reg.reg_id = 0x", 32},
                {"    GfxCmd.cmd.cmd_program_reg.reg_value_hi        = 0x", 36}},
               "    GfxCmd.cmd_id                            = 0x");
    return SendService(cmd, "ProgramRegister Success.");
}

bool COSK11AutoLoad::SendPbAPICmd(std::uint64_t requestFbOffset, std::uint32_t requestSize,
                                  std::uint64_t responseFbOffset, std::uint32_t* responseSize)
{
    std::uint64_t requestMc = 0, responseMc = 0;
    if (!m_pMemAccess || !responseSize || !m_pMemAccess->FbOffsetToMc(requestFbOffset, requestMc) ||
        !m_pMemAccess->FbOffsetToMc(responseFbOffset, responseMc)) {
        Debug() << "COSK11AutoLoad::SendPbAPICmd - Could not get MC address" << std::endl;
        return false;
    }
    if (!BootSecureOs())
        return false;
    Debug() << " Sending OSK PBAPI command " << std::endl;
    GfxCmd cmd;
    cmd.setCmdId(GFX_CMD_PBAPI);
    cmd.setPayload(28, static_cast<std::uint32_t>(requestMc));
    cmd.setPayload(32, static_cast<std::uint32_t>(requestMc >> 32));
    cmd.setPayload(36, requestSize);
    cmd.setPayload(40, static_cast<std::uint32_t>(responseMc));
    cmd.setPayload(44, static_cast<std::uint32_t>(responseMc >> 32));
    cmd.setPayload(48, *responseSize);
    logContent("SendPbAPICmd", cmd,
               {{"    GfxCmd.cmd.cmd_pbapi.msg_addr_lo = 0x", 28},
                {"    GfxCmd.cmd.cmd_pbapi.msg_addr_hi = 0x", 32},
                {"    GfxCmd.cmd.cmd_pbapi.req_size = 0x", 36},
                {"    GfxCmd.cmd.cmd_pbapi.msg_out_addr_lo = 0x", 40},
                {"    GfxCmd.cmd.cmd_pbapi.msg_out_addr_hi = 0x", 44},
                {"    GfxCmd.cmd.cmd_pbapi.resp_size = 0x", 48}});
    const bool ok = OskRingCmdSubmit(&cmd, kFenceService, true);
    *responseSize = cmd.word(kRespPbapiSize);
    Debug() << "COSK11AutoLoad::SendPbAPICmd - Resp size = 0x" << hex(*responseSize) << std::endl;
    if (ok)
        Debug() << "OSK PB API command success." << std::endl;
    return ok;
}
