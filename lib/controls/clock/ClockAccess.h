// How the clock-IP objects reach their registers: the device they were built for, the register route
// (MMIO dword index, SMN byte address, CPU register address) and the device's delay.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/DevicePorts.h"

namespace hvx::clock {

// The device a clock block belongs to: a graphics device, a CPU device, or none (reads give 0, writes
// and waits do nothing). Callers hand in their device pointer; it converts through its port.
class ClockDevice {
public:
    ClockDevice() = default;
    ClockDevice(std::nullptr_t) {}
    ClockDevice(hvx::access::GpuDevicePort* gpu) : m_pGpu(gpu) {}
    ClockDevice(hvx::access::CpuDevicePort* cpu) : m_pCpu(cpu) {}

    hvx::access::GpuDevicePort* Gpu() const { return m_pGpu; }
    hvx::access::CpuDevicePort* Cpu() const { return m_pCpu; }
    bool IsCpu() const { return m_pCpu != nullptr; }

    // On a graphics device: MMIO by dword index, or with smn set the SMN register at index * 4.
    // On a CPU device: the 32-bit register at that byte address with access flag 1.
    std::uint32_t Read(std::uint32_t address, bool smn) const
    {
        if (m_pGpu)
            return smn ? m_pGpu->ReadSMNReg32(address * 4) : m_pGpu->MMRegRead32(address);
        if (m_pCpu)
            return m_pCpu->ReadSMNReg32(address, 1);
        return 0;
    }
    void Write(std::uint32_t address, std::uint32_t value, bool smn) const
    {
        if (m_pGpu) {
            if (smn)
                m_pGpu->WriteSMNReg32(address * 4, value);
            else
                m_pGpu->MMRegWrite32(address, value);
        } else if (m_pCpu) {
            m_pCpu->WriteSMNReg32(address, value, 1);
        }
    }
    void Delay(std::uint32_t microseconds) const
    {
        if (m_pGpu)
            m_pGpu->MicroSecondDelay(microseconds);
        else if (m_pCpu)
            m_pCpu->MicroSecondDelay(microseconds);
    }

private:
    hvx::access::GpuDevicePort* m_pGpu = nullptr;
    hvx::access::CpuDevicePort* m_pCpu = nullptr;
};

// Bounds of the waits: a lock poll of 1 ms up to 1000 times; polls without delay up to 10000 reads.
constexpr std::uint32_t kLockPolls = 1000;
constexpr std::uint32_t kLockPollMicroseconds = 1000;
constexpr std::uint32_t kBusyPolls = 10000;

} // namespace hvx::clock
