// Register maps: the few registers the bring-up library needs, by role, per family.
#pragma once

#include <cstdint>
#include <map>

class CKMDDev;

// Register roles.
enum KmdRegRole : int {
    REG_MM_INDEX = 0,
    REG_MM_INDEX_HI = 1,
    REG_MM_DATA = 2,
    REG_SMN_INDEX = 3,
    REG_SMN_INDEX_HI = 4,
    REG_SMN_DATA = 5,
    REG_DEVICE_STATE = 6,
    REG_MEM_SIZE = 7,
    REG_ROLE_8 = 8,
    REG_ROLE_9 = 9,
    REG_HDP_NONSURFACE_BASE_HI = 10,
    REG_HDP_NONSURFACE_BASE = 11,
};

constexpr std::uint64_t kAbsentRegister = 0xBADBAD;

class CKMDDevRegInfo {
public:
    explicit CKMDDevRegInfo(CKMDDev* device) : m_pDevice(device) {}
    virtual ~CKMDDevRegInfo() = default;
    // Fills the map once; true.
    virtual bool Initialize() = 0;
    // The register number of a role; 0xBADBAD when the family has none.
    virtual bool GetRegister(int role, std::uint64_t& number);
    std::uint64_t GetRegister(int role);

protected:
    // The roles all four families share (0-3, 5-7, 10, 11).
    void FillCommon();
    CKMDDev* m_pDevice;
    std::map<int, std::uint64_t> m_registers;
};

class CTarsa21RegInfo : public CKMDDevRegInfo {
public:
    using CKMDDevRegInfo::CKMDDevRegInfo;
    bool Initialize() override;
};

class CTarsa31RegInfo : public CKMDDevRegInfo {
public:
    using CKMDDevRegInfo::CKMDDevRegInfo;
    bool Initialize() override;
};

class CTolmiraRegInfo : public CKMDDevRegInfo {
public:
    using CKMDDevRegInfo::CKMDDevRegInfo;
    bool Initialize() override;
};

class CKZ200RegInfo : public CKMDDevRegInfo {
public:
    using CKMDDevRegInfo::CKMDDevRegInfo;
    bool Initialize() override;
};

class CTarsa4xRegInfo : public CKMDDevRegInfo {
public:
    using CKMDDevRegInfo::CKMDDevRegInfo;
    bool Initialize() override;
};

// KZ400: roles 0-7 only, the SMN index-high register 0x16 carrying the die select. Roles 8-11 are
// absent: the frame-buffer access then has no HDP base to read (its base stays 0).
class CKZ400RegInfo : public CKMDDevRegInfo {
public:
    using CKMDDevRegInfo::CKMDDevRegInfo;
    bool Initialize() override;
};
