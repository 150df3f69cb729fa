// Register accessors of a bring-up device: the MMIO aperture, the SMN through its index/data pair, and
// PCI configuration space. Status: 0 done, 1 failed, 2 not supported.
#pragma once

#include "access/ResourceManager.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>

class CKMDDev;
namespace vestrel {
class CPCIDevice;
}

enum KmdAccessStatus : std::uint32_t { KMD_ACCESS_OK = 0, KMD_ACCESS_FAILED = 1, KMD_ACCESS_NOT_SUPPORTED = 2 };

// Resource-lock families the library uses, plus the device's lock index.
constexpr std::int32_t kLockSmuIndex = RESOURCE_LOCK_SMU_INDEX;
constexpr std::int32_t kLockMmReg = RESOURCE_LOCK_MMREG;
constexpr std::int32_t kLockSmn = RESOURCE_LOCK_SMN;

class IMMRegAccess {
public:
    virtual ~IMMRegAccess() = default;
    virtual std::uint32_t SetupAccess() = 0;
    virtual std::uint32_t CleanupAccess() = 0;
    virtual std::uint32_t ReadRegister8(std::uint64_t index, std::uint8_t& value, bool accessSetUp) = 0;
    virtual std::uint32_t WriteRegister8(std::uint64_t index, std::uint8_t value, bool accessSetUp) = 0;
    virtual std::uint32_t ReadRegister16(std::uint64_t index, std::uint16_t& value, bool accessSetUp) = 0;
    virtual std::uint32_t WriteRegister16(std::uint64_t index, std::uint16_t value, bool accessSetUp) = 0;
    virtual std::uint32_t ReadRegister32(std::uint64_t index, std::uint32_t& value, bool accessSetUp) = 0;
    virtual std::uint32_t WriteRegister32(std::uint64_t index, std::uint32_t value, bool accessSetUp) = 0;
    virtual std::uint32_t ReadRegister64(std::uint64_t index, std::uint64_t& value) = 0;
    virtual std::uint32_t WriteRegister64(std::uint64_t index, std::uint64_t value) = 0;
    virtual std::uint32_t ReadMappedRegister32(std::uint64_t index, std::uint32_t& value) = 0;
    virtual std::uint32_t WriteMappedRegister32(std::uint64_t index, std::uint32_t value) = 0;
    virtual std::uint32_t ReadInstanceRegister32(std::uint64_t index, std::uint32_t& value, std::uint32_t instance) = 0;
    virtual std::uint32_t WriteInstanceRegister32(std::uint64_t index, std::uint32_t value, std::uint32_t instance) = 0;
};

// The register aperture, mapped once through the hardware service. Addresses are dword indexes.
class MMRegAccess : public IMMRegAccess {
public:
    explicit MMRegAccess(CKMDDev* device);
    ~MMRegAccess() override;

    std::uint32_t SetupAccess() override { return 1; }
    std::uint32_t CleanupAccess() override { return 1; }
    std::uint32_t ReadRegister8(std::uint64_t, std::uint8_t&, bool) override { return KMD_ACCESS_NOT_SUPPORTED; }
    std::uint32_t WriteRegister8(std::uint64_t, std::uint8_t, bool) override { return KMD_ACCESS_NOT_SUPPORTED; }
    std::uint32_t ReadRegister16(std::uint64_t, std::uint16_t&, bool) override { return KMD_ACCESS_NOT_SUPPORTED; }
    std::uint32_t WriteRegister16(std::uint64_t, std::uint16_t, bool) override { return KMD_ACCESS_NOT_SUPPORTED; }
    // Die 0: the mapped aperture. Another die: the SMN at byte address index x 4, under the SMN lock.
    std::uint32_t ReadRegister32(std::uint64_t index, std::uint32_t& value, bool accessSetUp) override;
    std::uint32_t WriteRegister32(std::uint64_t index, std::uint32_t value, bool accessSetUp) override;
    std::uint32_t ReadRegister64(std::uint64_t index, std::uint64_t& value) override;
    std::uint32_t WriteRegister64(std::uint64_t index, std::uint64_t value) override;
    std::uint32_t ReadMappedRegister32(std::uint64_t index, std::uint32_t& value) override;
    std::uint32_t WriteMappedRegister32(std::uint64_t index, std::uint32_t value) override;
    // index + instance x 0x80000 dwords, checked against the aperture like every other form.
    std::uint32_t ReadInstanceRegister32(std::uint64_t index, std::uint32_t& value, std::uint32_t instance) override;
    std::uint32_t WriteInstanceRegister32(std::uint64_t index, std::uint32_t value, std::uint32_t instance) override;

    bool IsMapped() const { return m_mapping != nullptr; }

private:
    // Byte offset of a dword index when `width` bytes fit inside the aperture (64-bit arithmetic).
    bool inside(std::uint64_t index, unsigned width, std::uint64_t& byteOffset) const;

    CKMDDev* m_pDevice;
    std::uint64_t m_nDieId;
    std::uint64_t m_nApertureBase;
    std::uint32_t m_nApertureSize;
    std::unique_ptr<hvx::platform::Mapping> m_mapping;
    std::uint64_t m_nMappedLength = 0;
    std::size_t m_nMapOffset = 0;
};

class ISMNRegAccess {
public:
    virtual ~ISMNRegAccess() = default;
    virtual std::uint32_t SetupAccess() = 0;
    virtual std::uint32_t CleanupAccess() = 0;
    virtual std::uint32_t ReadRegister8(std::uint64_t address, std::uint8_t& value, bool accessSetUp) = 0;
    virtual std::uint32_t WriteRegister8(std::uint64_t address, std::uint8_t value, bool accessSetUp) = 0;
    virtual std::uint32_t ReadRegister16(std::uint64_t address, std::uint16_t& value, bool accessSetUp) = 0;
    virtual std::uint32_t WriteRegister16(std::uint64_t address, std::uint16_t value, bool accessSetUp) = 0;
    virtual std::uint32_t ReadRegister32(std::uint64_t address, std::uint32_t& value, bool accessSetUp) = 0;
    virtual std::uint32_t WriteRegister32(std::uint64_t address, std::uint32_t value, bool accessSetUp) = 0;
    virtual std::uint32_t ReadRegister64(std::uint64_t address, std::uint64_t& value) = 0;
    virtual std::uint32_t WriteRegister64(std::uint64_t address, std::uint64_t value) = 0;
    virtual std::uint32_t ReadRegister32Die(std::uint64_t address, std::uint32_t& value, std::uint64_t die) = 0;
    virtual std::uint32_t WriteRegister32Die(std::uint64_t address, std::uint32_t value, std::uint64_t die) = 0;
};

// The SMN through the index (and index-high) and data registers of the aperture, under lock 1280 + index.
class CSMNRegAccess : public ISMNRegAccess {
public:
    CSMNRegAccess(CKMDDev* device, IMMRegAccess* window, std::uint32_t indexReg, std::uint32_t indexHiReg,
                  std::uint32_t dataReg, std::uint32_t lockInstance);

    std::uint32_t SetupAccess() override;
    std::uint32_t CleanupAccess() override;
    std::uint32_t ReadRegister8(std::uint64_t address, std::uint8_t& value, bool accessSetUp) override;
    std::uint32_t WriteRegister8(std::uint64_t address, std::uint8_t value, bool accessSetUp) override;
    std::uint32_t ReadRegister16(std::uint64_t address, std::uint16_t& value, bool accessSetUp) override;
    std::uint32_t WriteRegister16(std::uint64_t address, std::uint16_t value, bool accessSetUp) override;
    std::uint32_t ReadRegister32(std::uint64_t address, std::uint32_t& value, bool accessSetUp) override;
    std::uint32_t WriteRegister32(std::uint64_t address, std::uint32_t value, bool accessSetUp) override;
    std::uint32_t ReadRegister64(std::uint64_t, std::uint64_t&) override { return KMD_ACCESS_NOT_SUPPORTED; }
    std::uint32_t WriteRegister64(std::uint64_t, std::uint64_t) override { return KMD_ACCESS_NOT_SUPPORTED; }
    // The whole index/data sequence runs under lock 1280 + index.
    std::uint32_t ReadRegister32Die(std::uint64_t address, std::uint32_t& value, std::uint64_t die) override;
    std::uint32_t WriteRegister32Die(std::uint64_t address, std::uint32_t value, std::uint64_t die) override;

    bool HasIndexHigh() const { return m_nIndexHiReg != 0 && m_nIndexHiReg != 0xBADBAD; }

private:
    template <class Op> std::uint32_t locked(bool accessSetUp, const char* name, bool write, Op op);
    std::uint32_t dieSequence(std::uint64_t address, std::uint64_t die, const std::function<std::uint32_t()>& data);

    CKMDDev* m_pDevice;
    IMMRegAccess* m_pWindow;
    std::uint32_t m_nIndexReg;
    std::uint32_t m_nIndexHiReg;
    std::uint32_t m_nDataReg;
    std::uint32_t m_nLockInstance;
    std::uint64_t m_nDieId;
};

// PCI configuration space of the device's function; 16-bit offsets.
class CPCIRegAccess {
public:
    explicit CPCIRegAccess(vestrel::CPCIDevice* function) : m_pFunction(function) {}
    virtual ~CPCIRegAccess() = default;
    virtual std::uint32_t SetupAccess() { return 1; }
    virtual std::uint32_t CleanupAccess() { return 1; }
    virtual std::uint32_t ReadRegister32(std::uint16_t offset, std::uint32_t& value);
    virtual std::uint32_t WriteRegister32(std::uint16_t offset, std::uint32_t value);
    virtual std::uint32_t ReadRegister16(std::uint16_t offset, std::uint16_t& value);
    virtual std::uint32_t WriteRegister16(std::uint16_t offset, std::uint16_t value);
    virtual std::uint32_t ReadRegister8(std::uint16_t offset, std::uint8_t& value);
    virtual std::uint32_t WriteRegister8(std::uint16_t offset, std::uint8_t value);
    virtual std::uint32_t ReadRegister64(std::uint16_t, std::uint64_t&) { return KMD_ACCESS_NOT_SUPPORTED; }
    virtual std::uint32_t WriteRegister64(std::uint16_t, std::uint64_t) { return KMD_ACCESS_NOT_SUPPORTED; }

private:
    vestrel::CPCIDevice* m_pFunction;
};
