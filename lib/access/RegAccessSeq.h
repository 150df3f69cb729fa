// Register-access sequences: one interface over the data fabric, SMN, GPU MMIO and MSR windows, with
// set-up and clean-up around each access or around a caller's batch.
#pragma once

#include <cstdint>
#include <memory>

#include "access/DevicePorts.h"

class MSR;
namespace hvx::platform {
class Mapping;
}

namespace hvx::access {
// The configuration registers of one PCI function, as the index/data sequences reach them. The PCI
// device tree's function objects implement it; ServicePciFunction reaches a function by address.
class PciConfigPort {
public:
    virtual ~PciConfigPort() = default;
    virtual std::uint32_t ReadPCIReg32(std::uint16_t offset) = 0;
    virtual void WritePCIReg32(std::uint16_t offset, std::uint32_t value) = 0;
    virtual std::uint16_t ReadPCIReg16(std::uint16_t offset) = 0;
    virtual void WritePCIReg16(std::uint16_t offset, std::uint16_t value) = 0;
    virtual std::uint8_t ReadPCIReg8(std::uint16_t offset) = 0;
    virtual void WritePCIReg8(std::uint16_t offset, std::uint8_t value) = 0;
};

// A function by (segment, bus, device, function) through the hardware service; reads of an absent
// function give all ones.
class ServicePciFunction : public PciConfigPort {
public:
    ServicePciFunction(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    std::uint32_t ReadPCIReg32(std::uint16_t offset) override;
    void WritePCIReg32(std::uint16_t offset, std::uint32_t value) override;
    std::uint16_t ReadPCIReg16(std::uint16_t offset) override;
    void WritePCIReg16(std::uint16_t offset, std::uint16_t value) override;
    std::uint8_t ReadPCIReg8(std::uint16_t offset) override;
    void WritePCIReg8(std::uint16_t offset, std::uint8_t value) override;

private:
    std::uint16_t m_nSegment;
    std::uint8_t m_nBus, m_nDevice, m_nFunction;
};
} // namespace hvx::access

// Status of the operations: 0 success, -1 failure (set-up failed, address outside the space, inner
// access failed), -2 width not supported.
constexpr std::int32_t REG_ACCESS_OK = 0;
constexpr std::int32_t REG_ACCESS_FAILED = -1;
constexpr std::int32_t REG_ACCESS_UNSUPPORTED = -2;

class CRegAccessSeq {
public:
    virtual ~CRegAccessSeq() = default;
    virtual bool SetupAccess() = 0;
    virtual bool CleanupAccess() = 0;
    virtual std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) = 0;
    virtual std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) = 0;
    virtual std::int32_t ReadRegister32Alt(std::uint32_t address, std::uint32_t* value, bool accessSetUp);
    virtual std::int32_t ReadRegister16(std::uint32_t address, std::uint16_t* value, bool accessSetUp);
    virtual std::int32_t WriteRegister16(std::uint32_t address, std::uint16_t value, bool accessSetUp);
    virtual std::int32_t ReadRegister8(std::uint32_t address, std::uint8_t* value, bool accessSetUp);
    virtual std::int32_t WriteRegister8(std::uint32_t address, std::uint8_t value, bool accessSetUp);
    virtual std::int32_t ReadRegister64(std::uint32_t address, std::uint64_t* value, bool accessSetUp);
    virtual std::int32_t WriteRegister64(std::uint32_t address, std::uint64_t value, bool accessSetUp);
};

// Data-fabric registers of a GPU through an inner sequence that reaches the fabric's index/data pair.
class CDFIndMmioRegAccess : public CRegAccessSeq {
public:
    CDFIndMmioRegAccess(CRegAccessSeq* inner, std::uint32_t indexReg, std::uint32_t dataHighReg,
                        std::uint32_t dataLowReg, std::uint32_t lockInstance, std::uint32_t targetInstance);
    static std::uint32_t MakeFicaaAddress(std::uint32_t function, std::uint32_t reg);

    bool SetupAccess() override;
    bool CleanupAccess() override;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
    std::int32_t ReadRegister64(std::uint32_t address, std::uint64_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister64(std::uint32_t address, std::uint64_t value, bool accessSetUp) override;

private:
    std::uint32_t indexValue(std::uint32_t address, bool wide) const;
    template <class Transfer>
    std::int32_t framed(const char* operation, bool isWrite, bool accessSetUp, Transfer transfer);

    std::uint32_t m_nIndexReg, m_nDataHighReg, m_nDataLowReg, m_nLockInstance, m_nTargetInstance;
    CRegAccessSeq* m_pInner;
};

// Data-fabric registers of a CPU die through the indirect window in the fabric function's configuration space.
class CDFIndRegAccess : public CRegAccessSeq {
public:
    CDFIndRegAccess(hvx::access::PciConfigPort* function, std::uint32_t indexOffset, std::uint32_t dataHighOffset,
                    std::uint32_t dataLowOffset, std::uint32_t lockInstance, std::uint32_t targetInstance);
    static std::uint32_t MakeIndirectAddress(std::uint32_t function, std::uint32_t offset);
    static std::uint32_t MakeIndirectAddressV4(std::uint32_t function, std::uint32_t offset);

    bool SetupAccess() override;
    bool CleanupAccess() override;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
    std::int32_t ReadRegister32Alt(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;

private:
    std::int32_t read(const char* operation, std::uint32_t indexValue, std::uint32_t* value, bool accessSetUp);

    hvx::access::PciConfigPort* m_pFunction;
    std::uint32_t m_nIndexOffset, m_nDataHighOffset, m_nDataLowOffset, m_nLockInstance, m_nTargetInstance;
};

// SMN of a CPU die through the host bridge's index/data pair (and optional target register), under
// the SMN lock of the die (1280 + lock instance), the same lock every other path to the pair takes.
class CPCIESMNRegAccess : public CRegAccessSeq {
public:
    CPCIESMNRegAccess(hvx::access::PciConfigPort* function, std::uint32_t indexOffset, std::uint32_t extensionOffset,
                      std::uint32_t dataOffset, std::uint32_t extensionValue, std::uint32_t lockInstance);

    bool SetupAccess() override;
    bool CleanupAccess() override;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
    std::int32_t ReadRegister16(std::uint32_t address, std::uint16_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister16(std::uint32_t address, std::uint16_t value, bool accessSetUp) override;
    std::int32_t ReadRegister8(std::uint32_t address, std::uint8_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister8(std::uint32_t address, std::uint8_t value, bool accessSetUp) override;

private:
    template <class Transfer>
    std::int32_t framed(const char* operation, bool isWrite, bool accessSetUp, Transfer transfer);

    hvx::access::PciConfigPort* m_pFunction;
    std::uint32_t m_nIndexOffset, m_nExtensionOffset, m_nDataOffset, m_nExtensionValue, m_nLockInstance;
};

// A GPU's register aperture, mapped once at construction.
class CGPUMmioRegAccess : public CRegAccessSeq {
public:
    CGPUMmioRegAccess(hvx::access::GpuDevicePort* device, std::uint64_t apertureBase, std::uint32_t apertureSize,
                      std::uint32_t instance);
    ~CGPUMmioRegAccess() override;
    CGPUMmioRegAccess(const CGPUMmioRegAccess&) = delete;
    CGPUMmioRegAccess& operator=(const CGPUMmioRegAccess&) = delete;

    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    // -1 outside the aperture or when the aperture could not be mapped.
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
    std::int32_t ReadRegister64(std::uint32_t address, std::uint64_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister64(std::uint32_t address, std::uint64_t value, bool accessSetUp) override;
    bool IsMapped() const { return m_pMapping != nullptr; }

private:
    hvx::access::GpuDevicePort* m_pDevice;
    std::uint64_t m_nApertureBase;
    std::uint32_t m_nApertureSize;
    std::uint32_t m_nInstance;
    std::unique_ptr<hvx::platform::Mapping> m_pMapping;
    std::uint64_t m_nMappedLength = 0;
    std::size_t m_nMappingOffset = 0;
};

// A GPU's SMN through the device's own SMN access.
class CGPUSMNRegAccess : public CRegAccessSeq {
public:
    explicit CGPUSMNRegAccess(hvx::access::GpuDevicePort* device) : m_pDevice(device) {}
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;

private:
    hvx::access::GpuDevicePort* m_pDevice;
};

// MSRs of one CPU core or thread.
class CMSRRegAccess : public CRegAccessSeq {
public:
    // Passes on the hardware service's exception when the CPU's MSR file cannot be opened.
    explicit CMSRRegAccess(hvx::access::CpuDevicePort* device);
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t, std::uint32_t*, bool) override { return REG_ACCESS_UNSUPPORTED; }
    std::int32_t WriteRegister32(std::uint32_t, std::uint32_t, bool) override { return REG_ACCESS_UNSUPPORTED; }
    std::int32_t ReadRegister64(std::uint32_t address, std::uint64_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister64(std::uint32_t address, std::uint64_t value, bool accessSetUp) override;

private:
    hvx::access::CpuDevicePort* m_pDevice;
    MSR* m_pMSR = nullptr;
};
