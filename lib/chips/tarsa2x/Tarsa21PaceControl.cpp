// The Tarsa2x PACE data control.
#include "chips/tarsa2x/Tarsa21PaceControl.h"

#include <ostream>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/SmcControl.h"
#include "controls/mc/McControl.h"

CTarsa21PaceControl::CTarsa21PaceControl(CTarsa21GraphicsDevice* device) : CPaceControl(device), m_pTarsaDevice(device)
{
}

bool CTarsa21PaceControl::GetPaceDataSize(std::uint32_t* entries, std::uint32_t* bytes)
{
    if (entries == nullptr || bytes == nullptr)
        return false;
    m_nEntryCount = PACE_ENTRIES;
    m_nDataSize = PACE_ENTRIES * 4;
    *entries = m_nEntryCount;
    *bytes = m_nDataSize;
    return true;
}

bool CTarsa21PaceControl::GetPaceStartAddress(std::uint64_t* offset)
{
    if (offset == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    if (m_pTarsaDevice == nullptr) {
        log.Error << "CTarsa21PaceControl::GetPaceStartAddress() - Can't get PACE Data table start address - invalid "
                     "device handle."
                  << std::endl;
        *offset = ~0ull;
        return false;
    }
    CGpuSmcControl* smc = m_pTarsaDevice->GetSmcControl();
    if (smc == nullptr) {
        log.Error << "CTarsa21PaceControl::GetPaceStartAddress() - can't get valid GpuSmcControl!" << std::endl;
        return false;
    }
    std::uint32_t high = 0, low = 0, argument = 0;
    const bool sent = smc->send_test_cmd_return_value(MSG_GET_ADDRESS_HIGH, &argument, &high) &&
                      smc->send_test_cmd_return_value(MSG_GET_ADDRESS_LOW, &argument, &low);
    const std::uint64_t mcAddress = static_cast<std::uint64_t>(high) << 32 | low;
    // An address of 0 or all ones is the firmware's "no table", never a place to read or write.
    if (!sent || mcAddress == 0 || mcAddress == ~0ull) {
        log.Error << "CTarsa21PaceControl::GetPaceStartAddress() - Can't get/set PACE Data table start address "
                     "from/to SMC ."
                  << std::endl;
        *offset = ~0ull;
        return false;
    }
    CMcControl* mc = m_pTarsaDevice->GetMcControl();
    if (mc == nullptr) {
        log.Error << "CTarsa21PaceControl::GetPaceStartAddress() - Can't get MC Control for device." << std::endl;
        *offset = ~0ull;
        return false;
    }
    std::uint64_t converted = 0;
    if (!mc->ConvertMcAddressToFrameBufferOffset(mcAddress, &converted)) {
        log.Error << "CTarsa21PaceControl::GetPaceStartAddress() - Can't convert PACE Data MC address into FB offset."
                  << std::endl;
        *offset = ~0ull;
        return false;
    }
    log.Debug << "CTarsa21PaceControl::GetPaceStartAddress() - MC data address = 0x" << std::hex << mcAddress
              << std::dec << std::endl;
    log.Debug << "CTarsa21PaceControl::GetPaceStartAddress() - PACE Data Start Address = 0x" << std::hex << converted
              << std::dec << std::endl;
    *offset = converted;
    return true;
}

bool CTarsa21PaceControl::Initialize()
{
    if (m_bInitialized)
        return true;
    auto& log = CToolLog::Instance();
    if (!GetPaceStartAddress(&m_nStartAddress)) {
        log.Error << "CTarsa21PaceControl::Initialize() - Failed to get valid PACE Data table start address."
                  << std::endl;
        return false;
    }
    GetPaceDataSize(&m_nEntryCount, &m_nDataSize);
    if (m_nDataSize == 0) {
        log.Error << "CTarsa21PaceControl::Initialize() - Failed to get PACE Data table size." << std::endl;
        return false;
    }
    m_bInitialized = true;
    return true;
}

bool CTarsa21PaceControl::TransferPaceData(std::uint32_t direction, std::uint8_t*)
{
    auto& log = CToolLog::Instance();
    if (!m_bInitialized && !Initialize()) {
        log.Error << "CTarsa21PaceControl::TransferPaceData() - Can't initialize PACE interface." << std::endl;
        return false;
    }
    if (m_pTarsaDevice == nullptr) {
        log.Error << "CTarsa21SMUPMControl::TransferPaceData() - Request to get PACE Data table failed - invalid "
                     "device handle."
                  << std::endl;
        return false;
    }
    CGpuSmcControl* smc = m_pTarsaDevice->GetSmcControl();
    if (smc == nullptr) {
        log.Error << "CTarsa21SMUPMControl::TransferPaceData() - can't get valid GpuSmcControl!" << std::endl;
        return false;
    }
    std::uint32_t argument = PACE_TABLE_ID;
    std::uint32_t result = 0;
    if (direction == 1) {
        if (smc->send_test_cmd_return_value(MSG_TABLE_FROM_MEMORY, &argument, &result)) {
            log.Debug << "CTarsa21SMUPMControl::TransferPaceData() - PACE Tata table transferred from memory to SMU FW."
                      << std::endl;
            return true;
        }
        log.Error << "CTarsa21SMUPMControl::TransferPaceData() - PACE Tata table transfer from memory to SMU FW failed."
                  << std::endl;
        return false;
    }
    if (direction == 0) {
        if (smc->send_test_cmd_return_value(MSG_TABLE_TO_MEMORY, &argument, &result)) {
            log.Debug << "CTarsa21SMUPMControl::TransferPaceData() - PACE Tata table transfer from SMU FW to memory "
                         "requested."
                      << std::endl;
            return true;
        }
        log.Error << "CTarsa21SMUPMControl::TransferPaceData() - PACE Tata table transfer from SMU FW to memory failed."
                  << std::endl;
        return false;
    }
    log.Error << "CTarsa21SMUPMControl::TransferPaceData() - unknown operation requested." << std::endl;
    return false;
}

bool CTarsa21PaceControl::GetPaceData(std::uint32_t size, std::uint8_t* buffer)
{
    if (buffer == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    if (m_pTarsaDevice == nullptr) {
        log.Error << "CTarsa21PaceControl::GetPaceData() - invalid device!" << std::endl;
        return false;
    }
    if (!m_bInitialized && !Initialize()) {
        log.Error << "CTarsa21PaceControl::GetPaceData() - Can't initialize PACE interface." << std::endl;
        return false;
    }
    if (size != m_nDataSize || size == 0) {
        log.Error << "CTarsa21PaceControl::GetPaceData() - PACE data size set incorrectly - call GetPaceDataSize() to "
                     "get it (data_size = "
                  << size << ")." << std::endl;
        return false;
    }
    if (!TransferPaceData(0, buffer)) {
        log.Error << "CTarsa21PaceControl::GetPaceData() - Can't transfer PACE data from SMU to FB memory." << std::endl;
        return false;
    }
    if (!m_pTarsaDevice->MemRead(m_nStartAddress, buffer, m_nDataSize, 1)) {
        log.Error << "CTarsa21PaceControl::GetPaceData() - Can't read PACE data from FB memory." << std::endl;
        return false;
    }
    return true;
}

bool CTarsa21PaceControl::SetPaceData(std::uint32_t size, const std::uint8_t* buffer)
{
    if (buffer == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    if (m_pTarsaDevice == nullptr) {
        log.Error << "CTarsa21PaceControl::SetPaceData() - invalid device!" << std::endl;
        return false;
    }
    if (!m_bInitialized && !Initialize()) {
        log.Error << "CTarsa21PaceControl::SetPaceData() - Can't initialize PACE interface." << std::endl;
        return false;
    }
    if (size != m_nDataSize) {
        log.Error << "CTarsa21PaceControl::SetPaceData() - PACE data size set incorrectly - call GetPaceDataSize() to "
                     "get it."
                  << std::endl;
        return false;
    }
    std::vector<std::uint8_t> copy(buffer, buffer + size);
    if (!m_pTarsaDevice->MemWrite(m_nStartAddress, copy.data(), size, 1)) {
        log.Error << "CTarsa21PaceControl::SetPaceData() - Can't write PACE data into FB memory." << std::endl;
        return false;
    }
    if (!TransferPaceData(1, copy.data())) {
        log.Error << "CTarsa21PaceControl::SetPaceData() - Can't transfer PACE data from FB to SMU." << std::endl;
        return false;
    }
    return true;
}
