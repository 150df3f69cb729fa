#include "chips/tarsa2x/Tarsa21SMUPMControl.h"

#include <cstdio>
#include <cstring>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PMLayouts.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "controls/SmcControl.h"
#include "controls/mc/McControl.h"
#include "access/ToolLog.h"

namespace {
constexpr std::uint32_t kMsgGetToolsDramAddrHigh = 0x7;
constexpr std::uint32_t kMsgGetToolsDramAddrLow = 0x8;
constexpr std::uint32_t kMsgTransferTableSmu2Dram = 0x9;
constexpr std::uint32_t kMsgGetPMTableVersion = 0x14;
constexpr const char* kConfigPrefix = "CTarsa21SMUPMControl::GetConfigStructure() - ";
} // namespace

CTarsa21SMUPMControl::CTarsa21SMUPMControl(CTarsa21GraphicsDevice* device)
    : CSMUPMControl(static_cast<CDevice*>(device), device, device ? device->GetDeviceKind() : 0, false),
      m_pDevice(device)
{
    m_nDataStartAddress = kUnknownAddress;
    m_nTableVersion = 0;
    ClearChosenText();
}

CTarsa21SMUPMControl::~CTarsa21SMUPMControl()
{
    m_nDataStartAddress = kUnknownAddress;
}

bool CTarsa21SMUPMControl::query(CGpuSmcControl* smc, std::uint32_t message, std::uint32_t& answer)
{
    std::uint32_t status = 0;
    return smc->send_cmd_return_value(message, 0, nullptr, 1, &answer, &status);
}

void CTarsa21SMUPMControl::GetFamilyName(char* destination)
{
    if (destination != nullptr)
        std::memcpy(destination, "Tarsa21", 8);
}

bool CTarsa21SMUPMControl::GetSMCPMStructureVersion(std::int32_t* version)
{
    auto& log = CToolLog::Instance();
    const char* who = "CTarsa21SMUPMControl::GetSMCPMStructureVersion() - ";
    if (version == nullptr) {
        log.Error << who << "invalid version output buffer pointer" << std::endl;
        return false;
    }
    if (m_pDevice == nullptr) {
        log.Error << who << "can't get valid CTarsa21GraphicsDevice." << std::endl;
        return false;
    }
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    if (smc == nullptr) {
        log.Error << who << "can't get valid GpuSmcControl." << std::endl;
        return false;
    }
    std::uint32_t answer = 0;
    if (query(smc, kMsgGetPMTableVersion, answer) && answer != 0) {
        log.Debug << who << "PM Data structure version = " << std::dec << answer << std::endl;
        *version = static_cast<std::int32_t>(answer);
        return true;
    }
    log.Error << who << "failed to get PM Data structure version" << std::endl;
    *version = 0;
    return false;
}

bool CTarsa21SMUPMControl::GetSMCFirmwareVersion(std::uint32_t* version)
{
    if (m_pDevice == nullptr || version == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    if (smc == nullptr) {
        log.Error << "CTarsa21SMUPMControl::GetSMCFirmwareVersion() - can't get valid GpuSmcControl." << std::endl;
        return false;
    }
    std::uint32_t major = 0, minor = 0;
    if (!smc->GetSmuVersion(major, minor)) {
        log.Error << "CTarsa21SMUPMControl::GetSMCFirmwareVersion() - failed to get SMC FW version" << std::endl;
        *version = 0;
        return false;
    }
    const std::uint32_t value = major * 0x10000u + minor;
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d  0x", static_cast<int>(major), static_cast<int>(minor));
    log.Debug << "CTarsa21SMUPMControl::GetSMCFirmwareVersion() - SMC FW version = " << text << std::hex << value
              << std::dec << std::endl;
    *version = value;
    return true;
}

bool CTarsa21SMUPMControl::GetSMCFirmwareVersionString(char* destination, std::uint32_t length)
{
    std::uint32_t version = 0;
    if (!GetSMCFirmwareVersion(&version))
        return false;
    if (destination == nullptr)
        return false;
    FormatVersion3(destination, length, version);
    return true;
}

bool CTarsa21SMUPMControl::GetSMCPackageInfo(char* destination)
{
    if (destination != nullptr)
        destination[0] = '\0';
    CToolLog::Instance().Debug << "CTarsa21SMUPMControl::GetSMCPackageInfo() - Tarsa21 package "
                               << (destination ? destination : "") << " found" << std::endl;
    return true;
}

bool CTarsa21SMUPMControl::GetConfigStructure(char* errorBuffer)
{
    auto& log = CToolLog::Instance();
    if (errorBuffer != nullptr)
        errorBuffer[0] = '\0';
    m_nTableVersion = 0;
    std::int32_t version = 0;
    if (!GetSMCPMStructureVersion(&version)) {
        const char* text = "Error: Can't get PM data structure version - configuration file is corrupted or tool "
                           "doesn't support this SMU FW version.\n";
        if (errorBuffer != nullptr)
            std::strcpy(errorBuffer, text);
        log.Error << kConfigPrefix << text << std::endl;
        return false;
    }
    if (ChooseByVersion(tarsa21_pm_data_struct_list, tarsa21_pm_data_map_list, tarsa21_pm_data_map_counts, version,
                        nullptr))
        return true;
    std::uint32_t firmware = 0;
    GetSMCFirmwareVersion(&firmware);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Error: current SMC FW ver. %02d.%02d.%02d with PM interface ver. %d is not yet supported by "
                  "application.\nPlease, update application to the latest version available.\n",
                  static_cast<int>(firmware >> 16), static_cast<int>((firmware >> 8) & 0xFF),
                  static_cast<int>(firmware & 0xFF), static_cast<int>(version));
    if (errorBuffer != nullptr)
        std::strcpy(errorBuffer, text);
    log.Debug << kConfigPrefix << text << std::endl;
    ClearChosenText();
    return false;
}

bool CTarsa21SMUPMControl::GetDataStartAddress(std::uint64_t* address)
{
    if (address == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    const char* who = "CTarsa21SMUPMControl::GetDataStartAddress() - ";
    if (m_pDevice == nullptr) {
        log.Error << who << "Can't get PM Data table start address - invalid device handle." << std::endl;
        *address = kUnknownAddress;
        return false;
    }
    if (GetTotalDataSize() == 0) {
        log.Error << who << "total_size=0 " << std::endl;
        return false;
    }
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    if (smc == nullptr) {
        log.Error << who << "can't get valid GpuSmcControl!" << std::endl;
        return false;
    }
    std::uint32_t high = 0, low = 0;
    if (!query(smc, kMsgGetToolsDramAddrHigh, high) || !query(smc, kMsgGetToolsDramAddrLow, low)) {
        log.Error << who << "Can't get/set PM Data table start address from/to SMC ." << std::endl;
        *address = kUnknownAddress;
        return false;
    }
    CMcControl* mc = m_pDevice->GetMcControl();
    if (mc == nullptr) {
        log.Error << who << "Can't get MC Control for device." << std::endl;
        *address = kUnknownAddress;
        return false;
    }
    const std::uint64_t mcAddress = static_cast<std::uint64_t>(high) << 32 | low;
    std::uint64_t offset = 0;
    if (!mc->ConvertMcAddressToFrameBufferOffset(mcAddress, &offset)) {
        log.Error << who << "Can't convert PM Data MC address into FB offset." << std::endl;
        m_nDataStartAddress = kUnknownAddress;
        *address = kUnknownAddress;
        return false;
    }
    m_nDataStartAddress = offset;
    log.Debug << "CTarsa21SMUPMControl::StartDataInterface() - MC data address = 0x" << std::hex << mcAddress
              << std::endl;
    log.Debug << "CTarsa21SMUPMControl::StartDataInterface() - Data Start Address = 0x" << offset << std::dec
              << std::endl;
    *address = offset;
    return true;
}

bool CTarsa21SMUPMControl::transferTable(std::uint32_t& status)
{
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    if (smc == nullptr)
        return false;
    std::uint32_t index = kPMTableIndex;
    return smc->send_cmd_return_value(kMsgTransferTableSmu2Dram, 1, &index, 0, nullptr, &status);
}

bool CTarsa21SMUPMControl::StartPMDataInterface(std::uint32_t attempts)
{
    auto& log = CToolLog::Instance();
    const char* who = "CTarsa21SMUPMControl::StartPMDataInterface() - ";
    if (m_pDevice == nullptr) {
        log.Error << who << "Invalid device." << std::endl;
        return false;
    }
    if (m_nDataStartAddress == kUnknownAddress) {
        std::uint64_t address = kUnknownAddress;
        if (!GetDataStartAddress(&address)) {
            log.Error << who << "failed to get PM data start address." << std::endl;
            return false;
        }
        if (address == kUnknownAddress) {
            log.Error << who << "invalid PM data start address." << std::endl;
            return false;
        }
    }
    for (std::uint32_t attempt = 1; attempt <= attempts; ++attempt) {
        std::uint32_t status = 0;
        if (transferTable(status)) {
            log.Debug << who << "PM data interface started after " << attempt << " attempts." << std::endl;
            m_bStarted = true;
            return true;
        }
        m_pDevice->MicroSecondDelay(1000);
    }
    log.Error << who << "PM data interface failed after " << attempts << " attempts." << std::endl;
    return false;
}

bool CTarsa21SMUPMControl::RequestDataTable(std::uint32_t attempts)
{
    auto& log = CToolLog::Instance();
    const char* who = "CTarsa21SMUPMControl::RequestDataTable() - ";
    if (m_pDevice == nullptr) {
        log.Error << who << "Request to get PM data table failed - invalid device handle." << std::endl;
        return false;
    }
    if (m_pDevice->GetSmcControl() == nullptr) {
        log.Error << who << "can't get valid GpuSmcControl!" << std::endl;
        return false;
    }
    for (std::uint32_t attempt = 1; attempt <= attempts; ++attempt) {
        std::uint32_t status = 0;
        if (transferTable(status)) {
            log.Debug << who << "PM data table transfer to memory requested." << std::endl;
            return true;
        }
        m_pDevice->MicroSecondDelay(2000);
    }
    log.Error << who << "Request to get PM data table failed after " << attempts << " attempts." << std::endl;
    return false;
}

bool CTarsa21SMUPMControl::SendSMCMessage(std::uint32_t message, std::uint32_t argumentCount,
                                          const std::uint32_t* arguments, std::uint32_t resultCount,
                                          std::uint32_t* results, std::uint32_t* response)
{
    if (m_pDevice == nullptr)
        return false;
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    if (smc == nullptr)
        return false;
    // The mailbox interface takes a writable argument array; the caller's stays untouched.
    std::uint32_t argument = (arguments != nullptr && argumentCount > 0) ? arguments[0] : 0;
    // The generic counted send only presets the response code and never hands back the firmware's, so a
    // healthy firmware would fail the test message; the family's own test-mailbox send reports the real one.
    if (auto* tarsa = dynamic_cast<CTarsa21SMCControl*>(smc))
        return tarsa->send_cmd_return_value(message, argumentCount > 0 ? &argument : nullptr,
                                            resultCount > 0 ? results : nullptr, response);
    return smc->send_cmd_return_value(message, argumentCount > 0 ? 1 : 0, argumentCount > 0 ? &argument : nullptr,
                                      resultCount, results, response);
}

bool CTarsa21SMUPMControl::GetVariableValue(std::int32_t index, void* destination)
{
    auto& log = CToolLog::Instance();
    const char* who = "CTarsa21SMUPMControl::GetVariableValue() - ";
    if (m_pDevice == nullptr) {
        log.Error << who << "invalid device!" << std::endl;
        return false;
    }
    if (m_nDataStartAddress == kUnknownAddress) {
        log.Error << who << "Invalid Data Start Address - initialize interface first." << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        log.Error << who << "Variable index " << index << " is out of range (0 - " << GetVariableCount()
                  << ") or list is empty." << std::endl;
        return false;
    }
    if (destination == nullptr)
        return false;
    const std::int32_t size = GetVariableSize(index);
    const std::uint64_t offset = m_nDataStartAddress + static_cast<std::uint64_t>(GetVariableOffsetBytes(index));
    const bool ok = size > 0 && m_pDevice->MemRead(offset, destination, static_cast<std::uint32_t>(size), 1);
    if (!ok)
        log.Error << who << "Can't read variable value from FB memory." << std::endl;
    return ok;
}

bool CTarsa21SMUPMControl::GetPower(double* power)
{
    if (power == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    const char* who = "CTarsa21SMUPMControl::GetPower() - ";
    if (m_pDevice == nullptr) {
        log.Error << who << "can't get valid CTarsa21GraphicsDevice." << std::endl;
        return false;
    }
    // Every Tarsa21 layout places the package power at the same index, so it is looked up once per
    // process; a failed lookup (no layout parsed yet) is not kept, so a later call can still find it.
    static std::int32_t s_index = -1;
    if (s_index < 0)
        s_index = GetVariableIndex("PPT0_value");
    if (s_index < 0) {
        log.Error << who << "can't get PPT_power variable index." << std::endl;
        return false;
    }
    float value = 0.0f;
    if (!GetVariableValue(s_index, &value)) {
        log.Error << who << "can't read PPT_power variable value." << std::endl;
        return false;
    }
    *power = static_cast<double>(value);
    return true;
}
