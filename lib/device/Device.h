// Device objects: the common base, the graphics device and the CPU-side device.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "access/DeviceAccess.h"
#include "access/DevicePorts.h"

class CClockControl;
namespace vestrel {
class CPCIDevice;
}

class CDevice {
public:
    enum CDEVICE_TYPE : std::int32_t {
        CDEVICE_TYPE_GRAPHICS = 1,
        CDEVICE_TYPE_PLATFORM = 64,
        CDEVICE_TYPE_PACKAGE = 128,
        CDEVICE_TYPE_DIE = 256,
        CDEVICE_TYPE_CCD = 512,
        CDEVICE_TYPE_CCX = 1024,
        CDEVICE_TYPE_CORE = 2048,
        CDEVICE_TYPE_THREAD = 4096,
    };

    // The device takes ownership of its access object (may be null).
    CDevice(CDEVICE_TYPE kind, std::unique_ptr<CDeviceAccess> access);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    CDEVICE_TYPE GetDeviceType() const { return m_eType; }
    // Always true: 2 for a secured (production-fused) part, else 1; settled on the first call.
    bool GetSecureASICState(std::uint32_t& state);
    // Throws CToolException "m_pDeviceAccess not valid." when the device has none.
    CDeviceAccess* GetDeviceAccess();

protected:
    // Whether the device's initialisation found a secured part; asked once.
    virtual bool DetectSecuredPart() { return false; }

    CDEVICE_TYPE m_eType;
    std::unique_ptr<CDeviceAccess> m_pDeviceAccess;

private:
    std::once_flag m_secureOnce;
    std::uint32_t m_nSecureState = 1;
};

// A GPU: registers through its aperture (by dword index), SMN through its family's overrides.
class CGraphicsDevice : public CDevice, public hvx::access::GpuDevicePort {
public:
    CGraphicsDevice(std::uint64_t registerBase, std::uint16_t ioBase, std::unique_ptr<CDeviceAccess> access);
    ~CGraphicsDevice() override;

    // The register at byte offset index * 4; all ones when the access object cannot read it.
    std::uint32_t MMRegRead32(std::uint32_t index) override;
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override;
    // The base has no SMN: std::logic_error "Not supported".
    std::uint32_t ReadSMNReg32(std::uint32_t address) override;
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value) override;
    bool GetSecureASICState(std::uint32_t& state) override { return CDevice::GetSecureASICState(state); }
    std::uint32_t GetGraphicsIndex() const override { return m_nGraphicsIndex; }
    hvx::access::SocClockSource* GetSocClockSource() override;

    // The device's clock control, made on the first call and kept; the base has none.
    virtual CClockControl* GetClockControl() { return nullptr; }

    void SetGraphicsIndex(std::uint32_t index) { m_nGraphicsIndex = index; }
    std::uint64_t GetRegisterBase() const { return m_nRegisterBase; }
    std::uint16_t GetIOBase() const { return m_nIOBase; }

private:
    std::uint64_t m_nRegisterBase;
    std::uint16_t m_nIOBase;
    std::uint32_t m_nGraphicsIndex = 0;
};

// A device of the CPU tree: package, die, CCD, CCX, core or thread.
class CCPUDevice : public CDevice, public hvx::access::CpuDevicePort {
public:
    // function: the PCI function that serves the device (not owned; may be null for cores and threads).
    CCPUDevice(CDEVICE_TYPE kind, std::uint32_t index, vestrel::CPCIDevice* pciFunction, std::unique_ptr<CDeviceAccess> access = nullptr);

    std::int32_t GetDeviceKind() const override { return m_eType; }
    std::uint32_t GetDeviceIndex() const override { return m_nIndex; }
    vestrel::CPCIDevice* GetPCIFunction() const { return m_pPCIFunction; }

private:
    std::uint32_t m_nIndex;
    vestrel::CPCIDevice* m_pPCIFunction;
};
