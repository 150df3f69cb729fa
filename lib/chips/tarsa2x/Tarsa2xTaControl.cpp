// The Tarsa2x diagnostic trusted-application control.
#include "chips/tarsa2x/Tarsa2xTaControl.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <vector>

#include "access/SettingsRegistry.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "controls/mc/McControl.h"

CTarsa2xTaControl::CTarsa2xTaControl(CTarsa21GraphicsDevice* device) : CTaControl(device), m_pTarsaDevice(device)
{
    if (device == nullptr)
        return;
    m_pMcControl = device->GetMcControl();
    m_pMicroEngine = dynamic_cast<CTarsa21MicroEngineControl*>(device->GetMicroEngineControl());
    std::uint32_t state = 0;
    m_bSupported = device->GetSecureASICState(state) && state == 2;
}

CTarsa2xTaControl::CTarsa2xTaControl(CTarsa21GraphicsDevice* device, CTarsa21MicroEngineControl* engines)
    : CTarsa2xTaControl(device)
{
    m_pMicroEngine = engines;
}

std::string CTarsa2xTaControl::ImageFileName()
{
    auto& registry = CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PP);
    std::int32_t size = 0;
    if (registry.GetValueSize(IMAGE_SETTING, &size) && size > 0 && size <= 4096) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::uint32_t length = static_cast<std::uint32_t>(size);
        if (registry.GetBinary(IMAGE_SETTING, bytes.data(), &length)) {
            std::string name(bytes.begin(), bytes.begin() + std::min<std::uint32_t>(length, bytes.size()));
            name = name.substr(0, name.find('\0'));
            if (!name.empty())
                return name;
        }
    }
    return DEFAULT_IMAGE_FILE;
}

const char* CTarsa2xTaControl::DiagStatusName(std::uint32_t status)
{
    static const char* const kLow[] = {
        "DIAG_NP_TA_STATUS__SUCCESS",
        "DIAG_NP_TA_STATUS__GENERIC_FAILURE",
        "DIAG_NP_TA_STATUS__INVALID_PARAMETER",
        "DIAG_NP_TA_STATUS__NULL_POINTER",
        "DIAG_NP_TA_STATUS__REG_UNROLL_GENERAL_FAILURE",
        "DIAG_NP_TA_STATUS__REG_UNROLL_SERVICE_API_FAILURE",
        "DIAG_NP_TA_STATUS__MP0_REG_WRITE_GENERAL_FAILURE",
        "DIAG_NP_TA_STATUS__MP0_REG_WRITE_SERVICE_API_FAILURE",
        "DIAG_NP_TA_STATUS__MP0_REG_READ_GENERAL_FAILURE",
        "DIAG_NP_TA_STATUS__MP0_REG_READ_SERVICE_API_FAILURE",
        "DIAG_NP_TA_STATUS__GET_QOLT_TOPOLOGY_GENERAL_FAILURE",
        "DIAG_NP_TA_STATUS__GET_QOLT_TOPOLOGY_SERVICE_API_FAILURE",
        "DIAG_NP_TA_STATUS__TEST_GENERAL_FAILURE",
        "DIAG_NP_TA_STATUS__TEST_SERVICE_API_FAILURE",
    };
    static const char* const kHigh[] = {
        "DIAG_NP_TA_STATUS__TEST_SUCCESS",
        "DIAG_NP_TA_STATUS__GET_QOLT_TOPOLOGY_SUCCESS",
        "DIAG_NP_TA_STATUS__MP0_REG_READ_SUCCESS",
        "DIAG_NP_TA_STATUS__MP0_REG_WRITE_SUCCESS",
        "DIAG_NP_TA_STATUS__REG_UNROLL_SUCCESS",
    };
    if (status < std::size(kLow))
        return kLow[status];
    if (status >= 251 && status <= 255)
        return kHigh[status - 251];
    return nullptr;
}

void CTarsa2xTaControl::LogDiagStatus(std::uint32_t status)
{
    auto& log = CToolLog::Instance();
    const char* name = DiagStatusName(status);
    if (name == nullptr)
        log.Error << "STATUS = UNKNOWN ERROR" << std::endl;
    else if (status == 0)
        log.Debug << "STATUS = " << name << std::endl;
    else
        log.Error << "STATUS = " << name << std::endl;
}

bool CTarsa2xTaControl::LoadOSKNPTa()
{
    if (!m_bSupported)
        return false;
    auto& log = CToolLog::Instance();
    // The signed application image comes from a file beside the tool; only an image of the exact size is
    // handed to the security processor.
    const std::string file = ImageFileName();
    std::vector<std::uint8_t> image(IMAGE_SIZE + 1, 0);
    std::ifstream in(file, std::ios::binary);
    std::streamsize count = 0;
    if (in.is_open()) {
        in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
        count = in.gcount();
    }
    if (!in.is_open() || count != IMAGE_SIZE) {
        log.Error << "LoadOSKNPTa: Failed to load NP TA image " << file << " (expected " << IMAGE_SIZE << " bytes)"
                  << std::endl;
        m_bLoaded = false;
        return false;
    }
    std::uint32_t session = 0xFFFFFFFFu;
    std::uint64_t mcAddress = 0;
    const bool ok = m_pMicroEngine != nullptr &&
                    m_pMicroEngine->LoadTrustedApplicationWithKeyDatabase(image.data(), IMAGE_SIZE, &mcAddress,
                                                                          m_nCommandBufferSize, &session);
    if (!ok) {
        log.Error << "LoadOSKNPTa: Failed to load NP TA" << std::endl;
        m_bLoaded = false;
        return false;
    }
    m_nSessionHandle = session;
    m_bLoaded = true;
    m_nMcAddress = mcAddress;
    std::uint64_t offset = 0;
    if (m_pMcControl != nullptr && m_pMcControl->ConvertMcAddressToFrameBufferOffset(mcAddress, &offset))
        m_nFbOffset = offset;
    log.Debug << "LoadOSKNPTa: Successfully loaded NP TA : sessionHandle  " << m_nSessionHandle << "m_u64fbMcAddr  "
              << m_nMcAddress << "m_u64fbAddrOffset  " << m_nFbOffset << std::endl;
    return true;
}

bool CTarsa2xTaControl::OSKInvokeCommand(std::uint32_t command)
{
    if (!m_bLoaded)
        return false;
    auto& log = CToolLog::Instance();
    if (m_pMicroEngine != nullptr && m_pMicroEngine->InvokeTrustedApplicationCommand(m_nSessionHandle, command)) {
        log.Debug << "OSKInvokeCommand: Success to invoke TA command : m_sessionHandle  " << m_nSessionHandle
                  << std::endl;
        return true;
    }
    log.Error << "OSKInvokeCommand: Failed to invoke TA command through VESTREL: m_sessionHandle  " << m_nSessionHandle
              << std::endl;
    return false;
}

bool CTarsa2xTaControl::UnloadOSKNPTa()
{
    if (!m_bLoaded)
        return false;
    auto& log = CToolLog::Instance();
    const bool ok = m_pMicroEngine != nullptr && m_pMicroEngine->UnloadTrustedApplication(m_nSessionHandle);
    if (!ok)
        log.Error << "UnloadOSKNPTa: Failed to unload NP TA " << std::endl;
    log.Debug << "CTarsa2xTaControl::UnloadOSKNPTa : EXIT: m_sessionHandle  " << m_nSessionHandle << std::endl;
    if (ok) {
        // The session is gone: no command may be sent to it again.
        m_bLoaded = false;
        m_nSessionHandle = 0;
        m_bRegUnrollDone = false;
    }
    return ok;
}

bool CTarsa2xTaControl::RunRegUnroll(std::uint32_t& status)
{
    status = 0xFFFFFFFFu;
    std::vector<std::uint8_t> command(COMMAND_BYTES, 0);
    const std::uint32_t id = CMD_REG_UNROLL;
    std::memcpy(command.data(), &id, 4);
    if (!m_pTarsaDevice->MemWrite(m_nFbOffset, command.data(), COMMAND_BYTES, 4)) {
        CToolLog::Instance().Error << "CTarsa2xTaControl - Can't write the NP TA command buffer" << std::endl;
        return false;
    }
    const bool invoked = OSKInvokeCommand(CMD_REG_UNROLL);
    std::vector<std::uint8_t> response(COMMAND_BYTES, 0);
    if (!m_pTarsaDevice->MemRead(m_nFbOffset, response.data(), COMMAND_BYTES, 4))
        return false;
    std::memcpy(&status, response.data() + 8, 4);
    return invoked;
}

bool CTarsa2xTaControl::OSKNPTaRegUnroll()
{
    if (!m_bLoaded)
        return false;
    std::uint32_t status = 0;
    if (RunRegUnroll(status) && status == STATUS_REG_UNROLL_SUCCESS) {
        m_bRegUnrollDone = true;
        return true;
    }
    CToolLog::Instance().Error << "OSKNPTaRegUnroll: Can't invoke NP TA DIAG_NP_TA_COMMAND__REG_UNROLL command"
                               << std::endl;
    LogDiagStatus(status);
    return false;
}

bool CTarsa2xTaControl::OSKQolt2NPTaInitialize()
{
    if (!m_bLoaded)
        return false;
    std::uint32_t status = 0;
    if (RunRegUnroll(status) && status == STATUS_REG_UNROLL_SUCCESS) {
        m_bRegUnrollDone = true;
        CToolLog::Instance().Debug
            << "OSKQolt2NPTaInitialize: Successful invoked NP TA DIAG_NP_TA_COMMAND__REG_UNROLL . "
               "taNPCmdResp.diag_status "
            << status << std::endl;
        return true;
    }
    CToolLog::Instance().Error << "OSKQolt2NPTaInitialize: Can't invoke NP TA DIAG_NP_TA_COMMAND__REG_UNROLL command"
                               << std::endl;
    LogDiagStatus(status);
    return false;
}

bool CTarsa2xTaControl::DumpFbBuffer(std::uint64_t offset, std::uint32_t length)
{
    if (m_pTarsaDevice == nullptr)
        return false;
    length = std::min(length, COMMAND_BUFFER_SIZE) & ~3u;
    std::vector<std::uint8_t> bytes(length, 0);
    m_pTarsaDevice->MemRead(offset, bytes.data(), length, 4);
    auto& log = CToolLog::Instance();
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(length, 1024); ++i)
        log.Debug << "Index 0x" << std::hex << i << ", Data:  0x" << static_cast<unsigned>(bytes[i]) << std::dec
                  << std::endl;
    return true;
}
