// The firmware mailbox control bases: default answers, the generic send and the firmware-memory copies.
#include "controls/SmcControl.h"

#include "controls/DeviceServices.h"

#include <cstring>

namespace {

std::uint32_t ByteSwap(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

} // namespace

bool CSmcControl::send_ppcmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                          std::uint32_t*, std::uint32_t*)
{
    return false;
}
bool CSmcControl::send_bioscmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                            std::uint32_t*, std::uint32_t*)
{
    return false;
}
bool CSmcControl::send_npucmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                           std::uint32_t*, std::uint32_t*)
{
    return false;
}
bool CSmcControl::send_mp2cmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                           std::uint32_t*, std::uint32_t*)
{
    return false;
}
bool CSmcControl::GetSmuVersion(std::uint32_t& major, std::uint32_t& minor)
{
    major = 0;
    minor = 0;
    return false;
}

CGpuSmcControl::CGpuSmcControl(CGraphicsDevice* device)
    : CSmcControl(hvx::controls::AsDevice(device)), m_pGraphicsDevice(device)
{
}
CGpuSmcControl::~CGpuSmcControl() = default;

bool CGpuSmcControl::send_cmd_return_value(std::uint32_t message, std::uint32_t argumentCount, std::uint32_t* arguments,
                                           std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* status)
{
    if (status)
        *status = SMC_STATUS_PRESET_WRAPPER;
    return send_test_cmd_return_value(message, argumentCount ? arguments : nullptr, resultCount ? results : nullptr);
}

bool CGpuSmcControl::send_test_cmd_return_value(std::uint32_t, std::uint32_t*, std::uint32_t*)
{
    return false;
}
bool CGpuSmcControl::send_test_cmd_status(std::uint32_t message, std::uint32_t* status)
{
    if (status)
        *status = SMC_STATUS_PRESET_WRAPPER;
    return send_test_cmd(message);
}
bool CGpuSmcControl::can_cmd_be_sent(std::uint32_t)
{
    return true;
}

bool CGpuSmcControl::SendFeatureToggle(bool on)
{
    if (GetSmcGeneration() < 0x700)
        return false;
    return send_test_cmd(on ? 0x109 : 0x135);
}

std::uint32_t CGpuSmcControl::SetMclkSwitchInVblank(std::uint32_t)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetMclkSwitchInVblank(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationA()
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationB()
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationC()
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationD()
{
    return 0;
}
bool CGpuSmcControl::GetCACVDDCPowerConsumption(std::uint32_t& value)
{
    value = 0;
    return false;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationE()
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationF()
{
    return 0;
}
std::uint32_t CGpuSmcControl::ProgramSwitchingDelay(std::uint32_t, std::uint32_t)
{
    return 0;
}
std::uint32_t CGpuSmcControl::ProgramSwitchingRange(std::uint32_t, std::uint32_t)
{
    return 0;
}
std::uint32_t CGpuSmcControl::IsPPMStatusAvailable()
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetPPMStatus(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::IsDTEStatusAvailable()
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetDTEStatus(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::SetOstricParameterA(std::uint32_t)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetOstricParameterA(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::SetOstricParameterB(std::uint32_t)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetOstricParameterB(std::uint32_t*)
{
    return 0;
}
bool CGpuSmcControl::SetPptLimit(std::uint32_t)
{
    return false;
}
std::uint32_t CGpuSmcControl::SetOstricParameterC(std::uint32_t)
{
    return 0;
}
bool CGpuSmcControl::SetTdcLimit(std::uint32_t)
{
    return false;
}
bool CGpuSmcControl::SetTemperatureLimit(std::uint32_t)
{
    return false;
}
bool CGpuSmcControl::GetPptLimit(std::uint32_t&)
{
    return false;
}
std::uint32_t CGpuSmcControl::GetOstricParameterC(std::uint32_t*)
{
    return 0;
}
bool CGpuSmcControl::GetTdcLimit(std::uint32_t&)
{
    return false;
}
bool CGpuSmcControl::GetTemperatureLimit(std::uint32_t&)
{
    return false;
}
std::uint32_t CGpuSmcControl::GetDpmInfoItem1(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetDpmInfoItem2(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetDpmInfoItem3(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetDpmInfoItem4(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetDpmInfoItem5(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::GetDpmInfoItem6(std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::SecureSRBMRead(std::uint32_t, std::uint32_t*)
{
    return 0;
}
std::uint32_t CGpuSmcControl::SecureSRBMWrite(std::uint32_t, std::uint32_t)
{
    return 0;
}
bool CGpuSmcControl::ObtainI2CBusControl()
{
    return false;
}
bool CGpuSmcControl::ReleaseI2CBusControl()
{
    return false;
}

bool CGpuSmcControl::CopyBytesFromSmc(std::uint32_t address, std::uint32_t length, std::uint8_t* destination,
                                      std::uint32_t capacity)
{
    if (length == 0 || length > capacity || destination == nullptr)
        return false;
    const bool swap = IsSmcByteSwapNeeded();
    const std::uint32_t words = length / 4;
    for (std::uint32_t i = 0; i < words; ++i) {
        std::uint32_t value = hvx::controls::SMCRead32(m_pGraphicsDevice, address + 4 * i);
        if (swap)
            value = ByteSwap(value);
        std::memcpy(destination + 4 * i, &value, 4);
    }
    const std::uint32_t tail = length % 4;
    if (tail != 0) {
        std::uint32_t value = hvx::controls::SMCRead32(m_pGraphicsDevice, address + 4 * words);
        if (swap)
            value = ByteSwap(value);
        for (std::uint32_t b = 0; b < tail; ++b)
            destination[4 * words + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    return true;
}

bool CGpuSmcControl::CopyBytesToSmc(const std::uint8_t* source, std::uint32_t length, std::uint32_t address,
                                    std::uint32_t capacity)
{
    if (length == 0 || length > capacity || source == nullptr)
        return false;
    const bool swap = IsSmcByteSwapNeeded();
    const std::uint32_t words = length / 4;
    for (std::uint32_t i = 0; i < words; ++i) {
        std::uint32_t value;
        std::memcpy(&value, source + 4 * i, 4);
        hvx::controls::SMCWrite32(m_pGraphicsDevice, address + 4 * i, swap ? ByteSwap(value) : value);
    }
    const std::uint32_t tail = length % 4;
    if (tail != 0) {
        // The bytes past the length keep what the firmware memory holds.
        const std::uint32_t at = address + 4 * words;
        std::uint32_t value = hvx::controls::SMCRead32(m_pGraphicsDevice, at);
        if (swap)
            value = ByteSwap(value);
        for (std::uint32_t b = 0; b < tail; ++b) {
            value &= ~(0xFFu << (8 * b));
            value |= static_cast<std::uint32_t>(source[4 * words + b]) << (8 * b);
        }
        hvx::controls::SMCWrite32(m_pGraphicsDevice, at, swap ? ByteSwap(value) : value);
    }
    return true;
}

bool CGpuSmcControl::CopyTableBytesFromSMC(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t,
                                           std::uint32_t)
{
    return false;
}
bool CGpuSmcControl::CopyTableBytesToSMC(std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t*,
                                         std::uint32_t)
{
    return false;
}
std::uint32_t CGpuSmcControl::TransferPPTable(const std::string&)
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationG()
{
    return 0;
}
std::uint32_t CGpuSmcControl::SpareSmcOperationH()
{
    return 0;
}
std::uint32_t CGpuSmcControl::IsGavrelFeatureSupported()
{
    return 0;
}
bool CGpuSmcControl::GetSmcStatusValue(std::uint32_t& value)
{
    value = 0;
    return false;
}
bool CGpuSmcControl::GetSmcStatusText(std::uint32_t, std::uint32_t, char* buffer, std::uint32_t length,
                                      std::uint32_t& outFirst, std::uint32_t& outSecond)
{
    if (buffer && length != 0)
        buffer[0] = '\0';
    outFirst = 0;
    outSecond = 0;
    return false;
}
bool CGpuSmcControl::SpareSmcQueryA()
{
    return false;
}
bool CGpuSmcControl::SpareSmcQueryB()
{
    return false;
}
bool CGpuSmcControl::SpareSmcQueryC()
{
    return false;
}
bool CGpuSmcControl::Smc_Table_Send(const std::string&, std::uint32_t)
{
    return false;
}

CCpuSmcControl::CCpuSmcControl(CCPUDevice* device) : CSmcControl(hvx::controls::AsDevice(device)), m_pCPUDevice(device)
{
}
CCpuSmcControl::~CCpuSmcControl() = default;

bool CCpuSmcControl::send_cmd_return_value(std::uint32_t, std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t*,
                                           std::uint32_t*)
{
    return false;
}
bool CCpuSmcControl::send_bioscmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                               std::uint32_t*, std::uint32_t*)
{
    return false;
}
