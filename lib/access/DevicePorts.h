// What the register-access code needs of a device object, declared here so that the device model can
// sit above this layer and hand itself down.
#pragma once

#include <cstdint>

namespace hvx::access {

// The SOC-clock query of a device's clock control.
class SocClockSource {
public:
    virtual ~SocClockSource() = default;
    // A result whose low byte is non-zero on success; the frequency is written only on success.
    virtual std::uint32_t GetSocClock(std::uint32_t& frequency) = 0;
};

// Frame-buffer reads, shared by the graphics device's ports.
class MemoryReadPort {
public:
    virtual ~MemoryReadPort() = default;
    // Frame-buffer bytes at a byte offset, in units of 1, 2 or 4 bytes; false on failure.
    virtual bool MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t unit) = 0;
};

constexpr std::int32_t kDeviceKindGraphics = 1;
constexpr std::int32_t kDeviceKindCpuPackage = 128;

// A graphics device as the register sequences, mailboxes, memory windows, JTAG and the firmware data
// interfaces see it.
class GpuDevicePort : public MemoryReadPort {
public:
    virtual ~GpuDevicePort() = default;
    // 32-bit register at byte offset index * 4 of the register aperture.
    virtual std::uint32_t MMRegRead32(std::uint32_t index) = 0;
    virtual bool MMRegWrite32(std::uint32_t index, std::uint32_t value) = 0;
    // SMN register by byte address; devices without an SMN throw std::logic_error.
    virtual std::uint32_t ReadSMNReg32(std::uint32_t address) = 0;
    virtual void WriteSMNReg32(std::uint32_t address, std::uint32_t value) = 0;
    // Always true; state 2 for a secured part, else 1.
    virtual bool GetSecureASICState(std::uint32_t& state) = 0;
    // Index of the device in the device registry's graphics-device list (mailbox lock instance).
    virtual std::uint32_t GetGraphicsIndex() const = 0;
    // The device's SOC-clock source, or null when it has no clock control.
    virtual SocClockSource* GetSocClockSource() = 0;
    // Blocks for at least that long through the platform clock (virtual time on the simulated machine).
    virtual void MicroSecondDelay(std::uint32_t microseconds);
    // Base: no frame buffer (false).
    bool MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t unit) override;
    // Virtual function, multi-chip module membership and mastership; base false.
    virtual bool IsVF() const { return false; }
    virtual bool IsMCMDevice() { return false; }
    virtual bool IsMCMMaster() { return false; }
    // The device kind (1 for a graphics device).
    virtual std::int32_t GetDeviceKind() const { return kDeviceKindGraphics; }
    // The device's reference clock in 10 kHz units; 0 when it is not known. Default 0.
    virtual std::uint32_t GetReferenceClock() { return 0; }
    // The device's PCI location (bus number, device and function). Defaults 0.
    virtual std::uint32_t GetBusNumber() const { return 0; }
    virtual std::uint32_t GetDevFn() const { return 0; }
    // The SMC control's services the I2C engines use: whether the device has an SMC control, the
    // firmware's I2C bus grant and its return, and the table transfer that answers in place (the
    // firmware's table is written, run and read back into data). Defaults: no SMC control, false.
    virtual bool HasSmcControl() { return false; }
    virtual bool ObtainI2CBusControl() { return false; }
    virtual bool ReleaseI2CBusControl() { return false; }
    virtual bool CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                                     const std::uint8_t* data, std::uint32_t readBackLength)
    {
        (void)table, (void)offset, (void)length, (void)data, (void)readBackLength;
        return false;
    }
    // The current power-state mode of the Gavrel control and the mode value its Gavrel table holds;
    // false when the device has no such control or table, or the value cannot be read.
    virtual bool GetGavrelPPMode(std::uint32_t* mode)
    {
        (void)mode;
        return false;
    }
    virtual bool GetGavrelModeValue(std::uint32_t* value)
    {
        (void)value;
        return false;
    }
};

// A graphics device as the video BIOS interpreter sees it: its image, its registers, its frame buffer and
// the platform clock.
class VbiosDevicePort : public MemoryReadPort {
public:
    virtual ~VbiosDevicePort() = default;
    // The video BIOS image and its size in bytes; null and 0 when the device has no valid image.
    virtual const std::uint8_t* GetVBIOSImage() = 0;
    virtual std::uint32_t GetVBIOSImageSize() const = 0;
    virtual std::uint32_t GetGraphicsIndex() const = 0;
    virtual std::uint32_t MMRegRead32(std::uint32_t index) = 0;
    virtual bool MMRegWrite32(std::uint32_t index, std::uint32_t value) = 0;
    virtual std::uint32_t ReadIOReg32(std::uint16_t offset) = 0;
    virtual bool WriteIOReg32(std::uint16_t offset, std::uint32_t value) = 0;
    virtual void MicroSecondDelay(std::uint32_t microseconds) = 0;
    virtual bool MemWrite(std::uint64_t offset, const void* source, std::uint32_t length, std::uint32_t unit) = 0;
};

// A CPU-side device (package, die, core, thread ...) as the MSR sequence sees it.
class CpuDevicePort {
public:
    virtual ~CpuDevicePort() = default;
    // The device kind (2048 core, 4096 thread ...).
    virtual std::int32_t GetDeviceKind() const = 0;
    // For a core or thread device: the logical CPU whose MSR device file serves it.
    virtual std::uint32_t GetDeviceIndex() const = 0;
    // The device's 32-bit register (SMN) access; flag 1 takes the cross-process lock around the one
    // access. The defaults serve a device without register access: reads give 0, writes do nothing.
    virtual std::uint32_t ReadSMNReg32(std::uint32_t address, std::uint8_t flag);
    virtual void WriteSMNReg32(std::uint32_t address, std::uint32_t value, std::uint8_t flag);
    // Blocks for at least that long through the platform clock (virtual time on the simulated machine).
    virtual void MicroSecondDelay(std::uint32_t microseconds);
};

constexpr std::int32_t kDeviceKindCore = 2048;
constexpr std::int32_t kDeviceKindThread = 4096;

} // namespace hvx::access
