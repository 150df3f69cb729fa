// The Tarsa2x BTC control: PSM logging control through the firmware's test messages and the PSM table read
// through the tools area into a snapshot the variables are read from.
#include "chips/tarsa2x/Tarsa21BTCControl.h"

#include <algorithm>
#include <cstring>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21BTCLayouts.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "data/DataLayout.h"
#include "device/DevicePredicates.h"

CTarsa21BTCControl::CTarsa21BTCControl(CTarsa21GraphicsDevice* device)
    : CBTCControl(device, nullptr), m_pT2xDevice(device)
{
    m_bStarted = false;
    m_bSnapshotTaken = false;
    m_nDataStartAddress = ~std::uint64_t{0};
}

CTarsa21BTCControl::~CTarsa21BTCControl()
{
    m_nDataStartAddress = ~std::uint64_t{0};
    m_bStarted = false;
    m_bSnapshotTaken = false;
}

bool CTarsa21BTCControl::BTCDataIsSupported()
{
    if (m_pT2xDevice != nullptr && m_pT2xDevice->IsSecureCheckDone() && !m_pT2xDevice->IsSecured())
        return true;
    CToolLog::Instance().Debug << "CTarsa21BTCControl::BTCDataIsSupported() : BTC data not supported - device is "
                                  "secured or its security is unknown."
                               << std::endl;
    return false;
}

void CTarsa21BTCControl::GetASICName(char* destination)
{
    if (destination == nullptr)
        return;
    const char* name = "unknown";
    if (m_pT2xDevice != nullptr) {
        const DeviceIdentity id = m_pT2xDevice->GetDeviceIdentity();
        if (IsTarsa21Device(id))
            name = "Tarsa21";
        else if (IsTarsa22Device(id))
            name = "Tarsa22";
        else if (IsTarsa23Device(id))
            name = "Tarsa23";
        else if (IsTarsa24Device(id))
            name = "Tarsa24";
    }
    std::memcpy(destination, name, std::strlen(name) + 1);
}

void CTarsa21BTCControl::GetConfigStructure()
{
    m_pConfigText = nullptr;
    if (m_pT2xDevice == nullptr)
        return;
    const DeviceIdentity id = m_pT2xDevice->GetDeviceIdentity();
    if (IsTarsa21Device(id))
        m_pConfigText = tarsa21_btc_config;
    else if (IsTarsa22Device(id))
        m_pConfigText = tarsa22_btc_config;
    else if (IsTarsa23Device(id))
        m_pConfigText = tarsa23_btc_config;
    else if (IsTarsa24Device(id))
        m_pConfigText = tarsa24_btc_config;
}

bool CTarsa21BTCControl::Fail()
{
    m_nDataStartAddress = ~std::uint64_t{0};
    m_bStarted = false;
    return false;
}

bool CTarsa21BTCControl::StartDataInterface(bool restart)
{
    auto& log = CToolLog::Instance();
    const std::int32_t total = GetTotalDataSize();
    log.Debug << "----- CTarsa21BTCControl::StartDataInterface() called. -----" << std::endl;
    if (m_pT2xDevice == nullptr) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() : Error - device not specified, call." << std::endl;
        return Fail();
    }
    if (total == 0) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() - total_size=0 " << std::endl;
        m_nDataStartAddress = ~std::uint64_t{0};
        return false;
    }
    if (m_bStarted)
        return true;
    m_pSmcControl = m_pT2xDevice->GetSmcControl();
    m_pT2xSmc = dynamic_cast<CTarsa21SMCControl*>(m_pSmcControl);
    if (m_pT2xSmc == nullptr) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() : Cant get valid SMCControl." << std::endl;
        return Fail();
    }
    std::uint32_t high = 0, low = 0, none = 0;
    if (!m_pT2xSmc->send_test_cmd_return_value(MSG_GET_TOOLS_DRAM_ADDR_HIGH, &none, &high) ||
        !m_pT2xSmc->send_test_cmd_return_value(MSG_GET_TOOLS_DRAM_ADDR_LOW, &none, &low)) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() : Can't read the data table address from the SMU."
                  << std::endl;
        return Fail();
    }
    log.Debug << "CTarsa21BTCControl::StartDataInterface() - MC data address = 0x" << std::hex
              << ((std::uint64_t{high} << 32) | low) << std::dec << std::endl;
    // The SMC control converts the address into the tools area's frame-buffer offset and serialises its use.
    if (!m_pT2xSmc->GetTableOffsetInFB()) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() : Can't convert the MC data address into a frame "
                     "buffer offset."
                  << std::endl;
        return Fail();
    }
    m_nDataStartAddress = m_pT2xSmc->GetToolsAreaOffset();
    log.Debug << "CTarsa21BTCControl::StartDataInterface() - Logical data address = 0x" << std::hex
              << m_nDataStartAddress << std::dec << std::endl;
    if (!restart) {
        log.Debug << "----- CTarsa21BTCControl::StartDataInterface() : BTC Interface successfuly initialized w/o PSMs "
                     "restarted. -----"
                  << std::endl;
        m_bStarted = true;
        return true;
    }
    if (!m_pT2xSmc->send_test_cmd(MSG_START_PSM)) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() : Can't start PSM data collection." << std::endl;
        return Fail();
    }
    m_pT2xDevice->MicroSecondDelay(5000);
    if (!m_pT2xSmc->send_test_cmd(MSG_RESET_PSM)) {
        log.Error << "CTarsa21BTCControl::StartDataInterface() : Can't assert reset to PSMs after few attempts."
                  << std::endl;
        return Fail();
    }
    m_pT2xDevice->MicroSecondDelay(5000);
    log.Debug << "----- CTarsa21BTCControl::StartDataInterface() : BTC Interface successfuly initialized and PSMs "
                 "restarted. -----"
              << std::endl;
    m_bStarted = true;
    return true;
}

bool CTarsa21BTCControl::ResetAllPSMs()
{
    auto& log = CToolLog::Instance();
    log.Debug << "----- CTarsa21BTCControl::ResetAllPSMs() called. -----" << std::endl;
    const auto fail = [&](const char* line) {
        log.Error << "CTarsa21BTCControl::ResetAllPSMs() : " << line << std::endl;
        m_bStarted = false;
        return false;
    };
    if (m_pT2xDevice == nullptr)
        return fail("Error - device not specified, call.");
    m_pSmcControl = m_pT2xDevice->GetSmcControl();
    if (m_pSmcControl == nullptr)
        return fail("Cant get valid SMCControl.");
    if (!m_pSmcControl->send_test_cmd(MSG_START_PSM))
        return fail("Can't start PSM data collection.");
    m_pT2xDevice->MicroSecondDelay(2000);
    if (!m_pSmcControl->send_test_cmd(MSG_RESET_PSM))
        return fail("Can't assert reset to PSMs after few attempts.");
    m_pT2xDevice->MicroSecondDelay(2000);
    std::lock_guard<std::recursive_mutex> guard(m_SnapshotMutex);
    m_bSnapshotTaken = false;
    log.Debug << "----- CTarsa21BTCControl::ResetAllPSMs() : BTC Interface successfuly initialized. -----"
              << std::endl;
    return true;
}

bool CTarsa21BTCControl::TransferTable()
{
    const std::uint32_t size = (static_cast<std::uint32_t>(GetTotalDataSize()) + 3) & ~3u;
    std::vector<std::uint8_t> copy(size);
    if (m_pT2xSmc == nullptr || !m_pT2xSmc->TransferFirmwareTable(true, PSM_TABLE, copy.data(), size))
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_SnapshotMutex);
    m_Snapshot = std::move(copy);
    return true;
}

bool CTarsa21BTCControl::ReadAllBTCData()
{
    auto& log = CToolLog::Instance().Error;
    if (!m_bStarted && !StartDataInterface(true)) {
        log << "CTarsa21BTCControl::ReadAllBTCData() : Can't start PSM data collection interface." << std::endl;
        return false;
    }
    if (m_pT2xDevice == nullptr) {
        log << "CTarsa21BTCControl::ReadAllBTCData() : can't get valid CTarsa21BTCControl device" << std::endl;
        return false;
    }
    m_pSmcControl = m_pT2xDevice->GetSmcControl();
    m_pT2xSmc = dynamic_cast<CTarsa21SMCControl*>(m_pSmcControl);
    if (m_pT2xSmc == nullptr) {
        log << "CTarsa21BTCControl::ReadAllBTCData() : can't get valid GpuSmcControl." << std::endl;
        return false;
    }
    if (!TransferTable()) {
        log << "CTarsa21BTCControl::ReadAllBTCData() : Can't PSM data from SMU to DRAM" << std::endl;
        return false;
    }
    // The copy starts a new monitoring cycle.
    if (!m_pT2xSmc->send_test_cmd(MSG_RESET_PSM)) {
        log << "CTarsa21BTCControl::ReadAllBTCData() : Can't assert reset to PSMs." << std::endl;
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_SnapshotMutex);
    m_bSnapshotTaken = true;
    return true;
}

bool CTarsa21BTCControl::ReadAllPSMs()
{
    auto& log = CToolLog::Instance().Error;
    if (m_pT2xDevice == nullptr) {
        log << "CTarsa21BTCControl::ReadAllPSMs() : Can't get valid CTarsa21BTCControl device" << std::endl;
        return false;
    }
    if (!m_bStarted && !StartDataInterface(false)) {
        log << "CTarsa21BTCControl::ReadAllPSMs() : Can't start PSM data collection interface." << std::endl;
        m_bStarted = false;
        return false;
    }
    m_pT2xDevice->MicroSecondDelay(2000);
    if (!TransferTable()) {
        log << "CTarsa21BTCControl::ReadAllPSMs() : Can't transfer PSM data from SMU to DRAM" << std::endl;
        return false;
    }
    m_pT2xDevice->MicroSecondDelay(2000);
    std::lock_guard<std::recursive_mutex> guard(m_SnapshotMutex);
    m_bSnapshotTaken = true;
    return true;
}

bool CTarsa21BTCControl::GetVariableValue(std::int32_t index, void* destination)
{
    auto& log = CToolLog::Instance().Error;
    std::lock_guard<std::recursive_mutex> guard(m_SnapshotMutex);
    if (!m_bSnapshotTaken && !ReadAllBTCData()) {
        log << "CTarsa21BTCControl::GetVariableValue() : Data read by ReadAllBTCData() failed." << std::endl;
        return false;
    }
    if (destination == nullptr) {
        log << "CTarsa21BTCControl::GetVariableValue() : Destination buffer for variable value is not specified."
            << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        log << "CTarsa21BTCControl::GetVariableValue() : Variable index " << index << " is out of range (0 - "
            << GetVariableCount() << ") or list is empty." << std::endl;
        return false;
    }
    if (m_pT2xDevice == nullptr) {
        log << "CTarsa21BTCControl::GetVariableValue() : No active device specified!" << std::endl;
        return false;
    }
    const BTCVariableDescriptor& d = m_Descriptors[static_cast<std::size_t>(index)];
    if (d.Size > 8) {
        log << "CTarsa21BTCControl::GetVariableValue() : Variable size id bigger than buffer size!" << std::endl;
        return false;
    }
    if (d.Offset < 0 || d.Size < 0 || static_cast<std::size_t>(d.Offset) + static_cast<std::size_t>(d.Size) >
                                          m_Snapshot.size()) {
        log << "CTarsa21BTCControl::GetVariableValue() : Variable " << index << " lies outside the PSM data read."
            << std::endl;
        m_bSnapshotTaken = false;
        return false;
    }
    std::memcpy(destination, m_Snapshot.data() + d.Offset, static_cast<std::size_t>(d.Size));
    return true;
}

bool CTarsa21BTCControl::GetVariableValueString(std::int32_t index, char* destination, std::size_t capacity)
{
    if (destination == nullptr || capacity == 0 || !IsValidIndex(index))
        return false;
    const BTCVariableDescriptor& d = m_Descriptors[static_cast<std::size_t>(index)];
    std::uint8_t value[8] = {};
    if (d.Size > 8 || !GetVariableValue(index, value))
        return false;
    return hvx::data::FormatValue(d.Type, d.Precision, value, d.Size, destination, capacity);
}
