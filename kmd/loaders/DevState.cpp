// The state word, the state record and the items of the device-state families.
#include "kmd/loaders/DevState.h"

#include "kmd/KMDDev.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/RegInfo.h"

namespace {
// Items of the state word every family has.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> kCommonFlags = {
    {0, 29}, {2, 23}, {3, 24}, {4, 8}, {5, 30}, {8, 10}, {9, 9}, {11, 11}, {13, 25}, {14, 12}, {15, 13}};
} // namespace

CKMDDevStateBase::CKMDDevStateBase(CKMDDev* device, CKMDDevRegInfo* regInfo, std::uint32_t signature,
                                   std::uint32_t recordSize, std::vector<FlagBit> familyFlags)
    : CKMDDevState(device, regInfo), m_nSignature(signature), m_nRecordSize(recordSize)
{
    for (const auto& [item, bit] : kCommonFlags)
        m_flags.push_back({item, bit});
    for (const auto& f : familyFlags)
        m_flags.push_back(f);
}

CTarsa21DevState::CTarsa21DevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
    : CKMDDevStateBase(device, regInfo, 0x514E3231, 16, {})
{
}

CTarsa31DevState::CTarsa31DevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
    : CKMDDevStateBase(device, regInfo, 0x514E3331, 16, {{21, 14}})
{
}

CTolmiraDevState::CTolmiraDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
    : CKMDDevStateBase(device, regInfo, 0x20204E51, 16, {})
{
    m_bResetKeepsRecord = true;
}

CKZ200DevState::CKZ200DevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
    : CKMDDevStateBase(device, regInfo, 0x4B5A5000, 32, {{17, 14}, {22, 15}})
{
}

CKZ400DevState::CKZ400DevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
    : CKMDDevStateBase(device, regInfo, 0x4B5A5200, 32, {{17, 14}, {22, 15}})
{
}

// "QN4X": TMR relocation in bit 14, the emulation-mode secure OS in bit 15.
CTarsa4xDevState::CTarsa4xDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
    : CKMDDevStateBase(device, regInfo, 0x514E3458, 16, {{21, 14}, {22, 15}})
{
}

bool CKMDDevStateBase::Initialize()
{
    if (IsAcceleratorRecord() && m_pDevice->IsVirtualFunction())
        m_nItem6 = 0x400000;
    if (m_pRegInfo)
        m_nStateReg = static_cast<std::uint32_t>(m_pRegInfo->GetRegister(REG_DEVICE_STATE));
    m_pMMIO = m_pDevice->GetRegAccessor() ? m_pDevice->GetRegAccessor()->GetMMRegAccess() : nullptr;
    if (!m_pDevice->GetContext().stateRecordDisabled)
        EnsureStateRecord();
    return true;
}

bool CKMDDevStateBase::ReadWord(std::uint32_t& word)
{
    word = 0;
    return m_pMMIO && m_pMMIO->ReadRegister32(m_nStateReg, word, false) == KMD_ACCESS_OK;
}

bool CKMDDevStateBase::WriteWord(std::uint32_t word)
{
    return m_pMMIO && m_pMMIO->WriteRegister32(m_nStateReg, word, false) == KMD_ACCESS_OK;
}

bool CKMDDevStateBase::ReadRecord(std::vector<std::uint32_t>& words)
{
    words.assign(m_nRecordSize / 4, 0);
    CMemManager* memory = m_pDevice->GetMemManager();
    CMemAccess* access = m_pDevice->GetMemAccess();
    FbBlockRecord block;
    if (!memory || !access || !memory->GetAllocationInfo(FB_BLOCK_STATE_RECORD, block))
        return false;
    return access->ReadFb(block.fbOffset, words.data(), m_nRecordSize, 4) && words[0] == m_nSignature;
}

bool CKMDDevStateBase::WriteRecord(const std::vector<std::uint32_t>& words)
{
    CMemManager* memory = m_pDevice->GetMemManager();
    CMemAccess* access = m_pDevice->GetMemAccess();
    FbBlockRecord block;
    if (!memory || !access || !memory->GetAllocationInfo(FB_BLOCK_STATE_RECORD, block))
        return false;
    return access->WriteFb(block.fbOffset, words.data(), m_nRecordSize, 4);
}

bool CKMDDevStateBase::FlagBitOf(std::uint32_t item, std::uint32_t& bit) const
{
    for (const auto& f : m_flags)
        if (f.item == item) {
            bit = f.bit;
            return true;
        }
    return false;
}

bool CKMDDevStateBase::GetItem(std::uint32_t item, std::uint32_t& value)
{
    std::uint32_t word = 0;
    ReadWord(word);
    std::uint32_t bit = 0;
    if (item == 1) {
        value = word & 0xFF;
        return true;
    }
    if (FlagBitOf(item, bit)) {
        value = (word >> bit) & 1;
        return true;
    }
    switch (item) {
    case 6: {
        if (m_pDevice->IsVirtualFunction()) {
            value = IsAcceleratorRecord() ? 0x400000 : 0;
            return true;
        }
        bool result = true;
        if (m_nItem6 == -1 || ((word >> 9) & 1) == 0) {
            std::vector<std::uint32_t> record;
            result = ReadRecord(record);
            if (result && (record[m_nRecordSize / 4 - 2] & 1))
                m_nItem6 = static_cast<std::int32_t>(record[1]);
        }
        value = static_cast<std::uint32_t>(m_nItem6);
        return result;
    }
    case 7:
        value = m_pDevice->UsesLargeStaging() ? 0x800000 : 0x300000;
        return true;
    case 10:
    case 12:
        value = 0;
        return true;
    case 18:
    case 19:
    case 20: {
        if (!IsAcceleratorRecord())
            return false;
        std::vector<std::uint32_t> record;
        if (!ReadRecord(record))
            return false;
        const std::uint32_t flagBit = item == 18 ? 2 : 4;
        if (record[6] & flagBit)
            value = record[item - 16];
        return true;
    }
    default:
        return false;
    }
}

bool CKMDDevStateBase::SetItem(std::uint32_t item, std::uint32_t value)
{
    std::uint32_t word = 0;
    ReadWord(word);
    std::uint32_t bit = 0;
    if (item == 1) {
        return WriteWord((word & ~0xFFu) | (value & 0xFF));
    }
    if (item != 9 && FlagBitOf(item, bit)) {
        const bool on = item == 3 ? (value & 1) != 0 : value != 0;
        word = on ? (word | (1u << bit)) : (word & ~(1u << bit));
        return WriteWord(word);
    }
    switch (item) {
    case 6: {
        if (IsKZ200() && value == 0 && !m_pDevice->IsKZ300Family())
            value = 0xD00000;
        m_nItem6 = static_cast<std::int32_t>(value);
        std::vector<std::uint32_t> record;
        if (!ReadRecord(record))
            return false;
        record[1] = value;
        record[m_nRecordSize / 4 - 2] |= 1;
        WriteRecord(record);
        word = value ? (word | (1u << 9)) : (word & ~(1u << 9));
        WriteWord(word);
        return true;
    }
    case 18:
    case 19:
    case 20: {
        if (!IsAcceleratorRecord())
            return false;
        std::vector<std::uint32_t> record;
        if (!ReadRecord(record))
            return false;
        record[item - 16] = value;
        record[6] |= item == 18 ? 2 : 4;
        WriteRecord(record);
        WriteWord(word);
        return true;
    }
    default:
        return false;
    }
}

bool CKMDDevStateBase::EnsureStateRecord()
{
    std::uint32_t present = 0;
    GetItem(9, present);
    std::uint32_t kz17 = 0;
    if (IsAcceleratorRecord())
        GetItem(17, kz17);
    if (present || kz17)
        return true;
    std::vector<std::uint32_t> record(m_nRecordSize / 4, 0);
    record[0] = m_nSignature;
    WriteRecord(record);
    return true;
}

bool CKMDDevStateBase::Reset()
{
    if (m_pDevice->IsVirtualFunction())
        return true;
    WriteWord(0);
    if (!m_bResetKeepsRecord)
        EnsureStateRecord();
    return true;
}

bool CKMDDevStateBase::IsStateRecordValid()
{
    if (!IsAcceleratorRecord())
        return true;
    std::vector<std::uint32_t> record;
    return ReadRecord(record);
}
