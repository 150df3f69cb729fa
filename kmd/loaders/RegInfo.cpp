// Register maps of the Tarsa2x, Tarsa3x, Tarsa4x, Tolmira, KZ200 and KZ400 families.
#include "kmd/loaders/RegInfo.h"

#include "kmd/KMDDev.h"

bool CKMDDevRegInfo::GetRegister(int role, std::uint64_t& number)
{
    auto it = m_registers.find(role);
    number = it == m_registers.end() ? kAbsentRegister : it->second;
    return it != m_registers.end();
}

std::uint64_t CKMDDevRegInfo::GetRegister(int role)
{
    std::uint64_t number = kAbsentRegister;
    GetRegister(role, number);
    return number;
}

void CKMDDevRegInfo::FillCommon()
{
    m_registers[REG_MM_INDEX] = 0x0;
    m_registers[REG_MM_INDEX_HI] = 0x6;
    m_registers[REG_MM_DATA] = 0x1;
    m_registers[REG_SMN_INDEX] = 0x14;
    m_registers[REG_SMN_DATA] = 0x15;
    m_registers[REG_DEVICE_STATE] = 0xE08;
    m_registers[REG_MEM_SIZE] = 0xDE3;
    m_registers[REG_HDP_NONSURFACE_BASE_HI] = 0xF62;
    m_registers[REG_HDP_NONSURFACE_BASE] = 0xF60;
}

bool CTarsa21RegInfo::Initialize()
{
    if (!m_registers.empty())
        return true;
    FillCommon();
    m_registers[REG_ROLE_8] = 0x1A86C;
    m_registers[REG_ROLE_9] = 0x1A86D;
    return true;
}

bool CTarsa31RegInfo::Initialize()
{
    if (!m_registers.empty())
        return true;
    FillCommon();
    const bool tarsa33 = m_pDevice && m_pDevice->GetFamilyCode() == 12;
    m_registers[REG_ROLE_8] = tarsa33 ? 0x1A86C : 0x1A8EC;
    m_registers[REG_ROLE_9] = tarsa33 ? 0x1A86D : 0x1A8ED;
    return true;
}

bool CTolmiraRegInfo::Initialize()
{
    if (!m_registers.empty())
        return true;
    FillCommon();
    m_registers[REG_ROLE_8] = 0x1A8EC;
    m_registers[REG_ROLE_9] = 0x1A8ED;
    return true;
}

bool CKZ200RegInfo::Initialize()
{
    if (!m_registers.empty())
        return true;
    FillCommon();
    m_registers[REG_ROLE_8] = 0x2980;
    m_registers[REG_ROLE_9] = 0x2981;
    if (m_pDevice && m_pDevice->IsKZ300Family()) {
        m_registers[REG_SMN_INDEX_HI] = 0x16;
        m_registers[REG_ROLE_9] = 0x295D;
        m_registers[REG_ROLE_8] = 0x295C;
    }
    return true;
}

// No SMN index-high register on this family.
bool CTarsa4xRegInfo::Initialize()
{
    if (!m_registers.empty())
        return true;
    FillCommon();
    m_registers[REG_ROLE_8] = 0x1A554;
    m_registers[REG_ROLE_9] = 0x1A555;
    return true;
}

bool CKZ400RegInfo::Initialize()
{
    if (!m_registers.empty())
        return true;
    m_registers[REG_MM_INDEX] = 0x0;
    m_registers[REG_MM_INDEX_HI] = 0x6;
    m_registers[REG_MM_DATA] = 0x1;
    m_registers[REG_SMN_INDEX] = 0x14;
    m_registers[REG_SMN_INDEX_HI] = 0x16;
    m_registers[REG_SMN_DATA] = 0x15;
    m_registers[REG_DEVICE_STATE] = 0xE08;
    m_registers[REG_MEM_SIZE] = 0xDE3;
    return true;
}
