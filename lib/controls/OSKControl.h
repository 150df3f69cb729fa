// The security-processor (OSK) violation-log control base of the GPU and CPU families.
#pragma once

#include <cstdint>
#include <string>

class CDevice;

// The defaults stand for an operation the family does not support.
class COSKControl {
public:
    explicit COSKControl(CDevice* device) : m_pDevice(device) {}
    virtual ~COSKControl() = default;
    COSKControl(const COSKControl&) = delete;
    COSKControl& operator=(const COSKControl&) = delete;

    virtual bool GetMaxViolationIndex(std::uint32_t&) { return false; }
    virtual bool GetViolationCount(std::uint32_t&) { return false; }
    virtual bool SaveRawViolationData(std::uint32_t) { return false; }
    // The device-specific form of the latch.
    virtual bool SaveRawViolationDeviceData(std::uint32_t) { return false; }
    virtual bool GetViolationField(std::uint32_t, std::uint32_t&) { return false; }
    virtual bool GetUnitName(std::uint32_t, std::string&) { return false; }
    virtual bool FamilyOperationA() { return false; }
    virtual bool FamilyOperationB() { return false; }
    virtual std::uint32_t MMRegRead32(std::uint32_t) { return 0xFFFFFFFFu; }
    virtual void MMRegWrite32(std::uint32_t, std::uint32_t) {}
    // Forwards a boot-configuration request; the arguments belong to each family.
    virtual bool BootConfigControl(std::uint32_t, std::uint32_t, std::uint64_t) { return false; }

    // Other names callers use for the same operations.
    bool GetViolationFieldMask(std::uint32_t& value) { return GetMaxViolationIndex(value); }
    bool GetViolationSourceName(std::uint32_t unit, std::string& name) { return GetUnitName(unit, name); }
    bool GetIPBlockName(std::uint32_t unit, std::string& name) { return GetUnitName(unit, name); }

protected:
    CDevice* m_pDevice;
};
