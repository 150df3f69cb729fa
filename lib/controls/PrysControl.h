// The ASIC-initialisation control base of a graphics device.
#pragma once

#include <cstdint>
#include <functional>

#include "access/DevicePorts.h"

class CGraphicsDevice;

class CPrysControl {
public:
    // Bit of the scratch register that the initialisation sets when it has completed.
    static constexpr std::uint32_t kInitCompleteBit = 1u << 29;

    // device: the device (not owned); port: its register access; scratchIndex: gives the dword index of the
    // device's scratch register when asked (0: none).
    CPrysControl(CGraphicsDevice* device, hvx::access::GpuDevicePort* port, std::function<std::uint32_t()> scratchIndex,
                 std::uint32_t instance);
    // The same for a graphics device class (register access and GetScratchRegIndex).
    template <class Device>
    CPrysControl(Device* device, std::uint32_t instance)
        : CPrysControl(
              static_cast<CGraphicsDevice*>(device), static_cast<hvx::access::GpuDevicePort*>(device),
              [device]() -> std::uint32_t { return device ? device->GetScratchRegIndex() : 0; }, instance)
    {
    }
    virtual ~CPrysControl() = default;
    CPrysControl(const CPrysControl&) = delete;
    CPrysControl& operator=(const CPrysControl&) = delete;

    // Base: 0.
    virtual std::uint32_t InitHardware(std::uint8_t flag);
    // True when bit 29 of the scratch register is set; false when clear or when the device has none.
    virtual bool GetPrysInitStatus();
    // Base: true.
    virtual bool IsPrysSupported();
    virtual bool IsPrysReady();
    // Base: 0.
    virtual std::uint32_t ControlClockGating(std::uint8_t enable);
    // The second control operation (a byte for the firmware); base: false.
    virtual bool ControlPowerFeature(std::uint8_t value);

    std::uint32_t InitializePrys(std::uint8_t flag) { return InitHardware(flag); }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }
    std::uint32_t GetInstance() const { return m_nInstance; }

protected:
    CGraphicsDevice* m_pDevice;
    hvx::access::GpuDevicePort* m_pPort;
    std::function<std::uint32_t()> m_scratchIndex;
    std::uint32_t m_nInstance;
};
