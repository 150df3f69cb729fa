// The Tarsa2x video decoder and encoder controls: power-gating state, VCPU report, JPEG decoder state and the
// software count of decode errors.
#include "chips/tarsa2x/Tarsa21VideoControls.h"

#include "access/ToolLog.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

namespace {
std::uint8_t CodecInstances(CGraphicsDevice* device)
{
    return device != nullptr && IsTarsa21Device(device->GetDeviceIdentity()) ? 2 : 1;
}
} // namespace

std::uint8_t CTarsa21JOQControl::GetJOQInstanceCount()
{
    return CodecInstances(m_pDevice);
}

bool CTarsa21JOQControl::IsJOQPoweredOff(std::uint32_t instance)
{
    const std::uint32_t status = m_pDevice->MMRegRead32(Reg(JOQ_PGFSM_STATUS, instance));
    CToolLog::Instance().Debug << " CTarsa21JOQControl::JOQ_PGFSM_STATUS = 0x" << std::hex << status << std::dec
                               << std::endl;
    return (status & 3u) == 3u;
}

bool CTarsa21JOQControl::IsJOQActive(std::uint32_t instance)
{
    auto& log = CToolLog::Instance().Debug;
    if (IsJOQPoweredOff(instance)) {
        log << " CTarsa21JOQControl::IsJOQActive() - JOQ instance " << instance << " is not powered." << std::endl;
        return false;
    }
    const std::uint32_t report = m_pDevice->MMRegRead32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance));
    log << " CTarsa21JOQControl::JOQ_DPG_CLK_EN_VCPU_REPORT = 0x" << std::hex << report << std::dec << std::endl;
    return (report & 0x4u) != 0;
}

bool CTarsa21JOQControl::GetVCPUStatus(std::uint32_t instance, std::uint32_t* result)
{
    auto& log = CToolLog::Instance();
    if (result == nullptr) {
        log.Error << " CTarsa21JOQControl::GetVCPUStatus() for instance=" << instance
                  << "- bad output argument (vcpu_status)" << std::endl;
        return false;
    }
    if (IsJOQPoweredOff(instance)) {
        log.Debug << " CTarsa21JOQControl::GetVCPUStatus() - for instance=" << instance
                  << " is not powered (vcpu_status = 0)." << std::endl;
        *result = 0;
        return false;
    }
    *result = m_pDevice->MMRegRead32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance));
    log.Debug << " CTarsa21JOQControl::GetVCPUStatus() for instance=" << instance << " vcpu_status = 0x" << std::hex
              << *result << std::dec << std::endl;
    return true;
}

bool CTarsa21JOQControl::GetJpegDecodeStatus(std::uint32_t instance, std::uint32_t* result)
{
    auto& log = CToolLog::Instance();
    if (result == nullptr) {
        log.Error << " CTarsa21JOQControl::GetJpegDecodeStatus() for instance=" << instance
                  << "- bad output argument (jpeg_busy)" << std::endl;
        return false;
    }
    const std::uint32_t status = m_pDevice->MMRegRead32(Reg(JOQ_PGFSM_STATUS, instance));
    log.Debug << " CTarsa21JOQControl::GetJpegDecodeStatus() for instance=" << instance << " JOQ_PGFSM_STATUS = 0x"
              << std::hex << status << std::dec << std::endl;
    if (status & 0xC00000u) {
        *result = 0;
        return false;
    }
    const std::uint32_t jrbc = m_pDevice->MMRegRead32(Reg(JOQ_JRBC_STATUS, instance));
    log.Debug << " CTarsa21JOQControl::GetJpegDecodeStatus() for instance=" << instance << " JOQ_JRBC_STATUS = 0x"
              << std::hex << jrbc << std::dec << std::endl;
    *result = (jrbc & 0x2u) ? 0 : 1;
    return true;
}

bool CTarsa21JOQControl::IsDecodeErrorDetected(std::uint32_t instance)
{
    auto& log = CToolLog::Instance().Debug;
    if (IsJOQPoweredOff(instance)) {
        log << " CTarsa21JOQControl::IsDecodeErrorDetected() - JOQ instance " << instance << " is not powered."
            << std::endl;
        return false;
    }
    const std::uint32_t report = m_pDevice->MMRegRead32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance));
    log << " CTarsa21JOQControl::IsDecodeErrorDetected() JOQ_DPG_CLK_EN_VCPU_REPORT = 0x" << std::hex << report
        << std::dec << std::endl;
    return (report & 0x8u) != 0;
}

bool CTarsa21JOQControl::ClearDecodeError(std::uint32_t instance)
{
    auto& log = CToolLog::Instance().Debug;
    if (IsJOQPoweredOff(instance)) {
        log << " CTarsa21JOQControl::ClearDecodeError() - JOQ instance " << instance << " is not powered."
            << std::endl;
        return false;
    }
    std::uint32_t report = m_pDevice->MMRegRead32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance));
    log << " CTarsa21JOQControl::ClearDecodeError() - before reset JOQ_DPG_CLK_EN_VCPU_REPORT = 0x" << std::hex
        << report << std::dec << std::endl;
    if (report & 0x8u) {
        report &= ~0x8u;
        m_pDevice->MMRegWrite32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance), report);
    }
    log << " CTarsa21JOQControl::ClearDecodeError() - after reset JOQ_DPG_CLK_EN_VCPU_REPORT = 0x" << std::hex
        << report << std::dec << std::endl;
    return true;
}

bool CTarsa21JOQControl::RefreshDecodeErrorSWCounter(std::uint32_t instance)
{
    auto& log = CToolLog::Instance().Debug;
    if (IsJOQPoweredOff(instance)) {
        log << " CTarsa21JOQControl::RefreshDecodeErrorSWCounter() - JOQ instance " << instance << " is not powered."
            << std::endl;
        return true;
    }
    if (m_nEnableFlag == 0)
        return false;
    const std::uint32_t report = m_pDevice->MMRegRead32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance));
    log << " CTarsa21JOQControl::RefreshDecodeErrorSWCounter() - JOQ_DPG_CLK_EN_VCPU_REPORT = 0x" << std::hex
        << report << std::dec << std::endl;
    if (report & 0x8u) {
        ++m_nDecodeErrorSWCounter;
        const std::uint32_t before = m_pDevice->MMRegRead32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance));
        log << " CTarsa21JOQControl::RefreshDecodeErrorSWCounter() - before error reset JOQ_DPG_CLK_EN_VCPU_REPORT = 0x"
            << std::hex << before << std::dec << std::endl;
        m_pDevice->MMRegWrite32(Reg(JOQ_DPG_CLK_EN_VCPU_REPORT, instance), before & ~0x8u);
    }
    return true;
}

bool CTarsa21JOQControl::ResetDecodeErrorSWCounter(std::uint32_t)
{
    m_nDecodeErrorSWCounter = 0;
    return true;
}

bool CTarsa21JOQControl::SetJOQControlSWCounterEnabled(bool enable, std::uint32_t)
{
    m_nEnableFlag = enable ? 1 : 0;
    return true;
}

std::uint8_t CTarsa21JEZControl::GetJEZInstanceCount()
{
    return CodecInstances(m_pDevice);
}

bool CTarsa21JEZControl::IsJEZPoweredOff(std::uint32_t instance)
{
    const std::uint32_t status =
        m_pDevice->MMRegRead32(CTarsa21JOQControl::JOQ_PGFSM_STATUS + instance * m_nInstanceStride);
    CToolLog::Instance().Debug << "CTarsa21JEZControl::IsJEZPoweredOff() - for instance=" << instance
                               << " JOQ_PGFSM_STATUS = 0x" << std::hex << status << std::dec << std::endl;
    return (status & 3u) == 3u;
}

bool CTarsa21JEZControl::IsJEZActive(std::uint32_t instance)
{
    if (IsJEZPoweredOff(instance))
        return false;
    const std::uint32_t report =
        m_pDevice->MMRegRead32(CTarsa21JOQControl::JOQ_DPG_CLK_EN_VCPU_REPORT + instance * m_nInstanceStride);
    CToolLog::Instance().Debug << "CTarsa21JEZControl::IsJEZActive() - for instance=" << instance
                               << " JOQ_DPG_CLK_EN_VCPU_REPORT = 0x" << std::hex << report << std::dec << std::endl;
    return (report & 0xE0u) != 0;
}
