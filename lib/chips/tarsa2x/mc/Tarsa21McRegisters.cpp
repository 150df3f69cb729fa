// The Tarsa21 memory controller's register primitives, register list, channel map and memory window.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "access/HWService.h"
#include "access/McPhyWindows.h"
#include "access/RegAccessSeq.h"
#include "access/ResourceManager.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "controls/RegControl.h"
#include "device/Device.h"

namespace {

constexpr std::uint32_t kKindUmc = CTarsa21RegControl::ACCESS_UMC;
constexpr std::uint32_t kKindChannel = CTarsa21RegControl::ACCESS_UMCCH;
constexpr std::uint32_t kKindAphy = CTarsa21RegControl::ACCESS_APBPHY;
constexpr std::uint32_t kKindDphy = CTarsa21RegControl::ACCESS_APBPHY_FAST;
constexpr std::uint32_t kKindSram = CTarsa21RegControl::ACCESS_UMCSRAM;
constexpr std::uint32_t kKindConfig = CTarsa21RegControl::ACCESS_UMCSRAM_HIGH;
constexpr std::uint32_t kAll = 255;

// Holds the device's MM_REG lock (index/data window and frame-buffer access) for one access.
class MmRegGuard {
public:
    explicit MmRegGuard(std::uint32_t graphicsIndex)
        : m_id(RESOURCE_LOCK_MMREG + static_cast<ResourceLockId>(graphicsIndex)),
          m_manager(CHWService::GetInstance().m_pResourceManager)
    {
        m_held = m_manager != nullptr && m_manager->Lock(m_id);
    }
    ~MmRegGuard()
    {
        if (m_held)
            m_manager->Unlock(m_id);
    }
    MmRegGuard(const MmRegGuard&) = delete;
    MmRegGuard& operator=(const MmRegGuard&) = delete;

private:
    ResourceLockId m_id;
    CResourceManager* m_manager;
    bool m_held = false;
};

std::uint8_t instanceOf(std::uint32_t umc)
{
    return umc >= 0xFFFF ? 255 : static_cast<std::uint8_t>(umc);
}

} // namespace

CRegAccessSeq* CTarsa21McControl::Sequence(std::uint32_t kind, std::uint32_t instance)
{
    EnsureSetUp();
    CRegAccessSeq* seq = nullptr;
    if (m_pRegControl == nullptr || !m_pRegControl->GetRegAccessSeq(kind, seq, static_cast<std::uint8_t>(instance)))
        return nullptr;
    return seq;
}

// ---- Primitives.
std::uint32_t CTarsa21McControl::UMCReg_Read(std::uint32_t address)
{
    return UMCReg_Read_UMC(address, kAll);
}

void CTarsa21McControl::UMCReg_Write(std::uint32_t address, std::uint32_t value)
{
    UMCReg_Write_UMC(address, value, kAll);
}

std::uint32_t CTarsa21McControl::UMCReg_Read_UMC(std::uint32_t address, std::uint32_t umc)
{
    std::uint32_t value = 0;
    if (CRegAccessSeq* seq = Sequence(kKindUmc, umc))
        seq->ReadRegister32(address, &value, false);
    return value;
}

void CTarsa21McControl::UMCReg_Write_UMC(std::uint32_t address, std::uint32_t value, std::uint32_t umc)
{
    if (CRegAccessSeq* seq = Sequence(kKindUmc, umc))
        seq->WriteRegister32(address, value, false);
}

std::uint32_t CTarsa21McControl::UMCCHReg_Read(std::uint32_t address)
{
    return UMCCHReg_Read_CH(address, kAll);
}

void CTarsa21McControl::UMCCHReg_Write(std::uint32_t address, std::uint32_t value)
{
    UMCCHReg_Write_CH(address, value, kAll);
}

std::uint32_t CTarsa21McControl::UMCCHReg_Read_CH(std::uint32_t address, std::uint32_t channel)
{
    std::uint32_t value = 0;
    if (CRegAccessSeq* seq = Sequence(kKindChannel, channel))
        seq->ReadRegister32(address, &value, false);
    return value;
}

void CTarsa21McControl::UMCCHReg_Write_CH(std::uint32_t address, std::uint32_t value, std::uint32_t channel)
{
    if (CRegAccessSeq* seq = Sequence(kKindChannel, channel))
        seq->WriteRegister32(address, value, false);
}

std::uint32_t CTarsa21McControl::UMCCONFIG_read(std::uint32_t index)
{
    std::uint32_t value = 0;
    if (CRegAccessSeq* seq = Sequence(kKindConfig, kAll))
        seq->ReadRegister32(index, &value, false);
    return value;
}

void CTarsa21McControl::UMCCONFIG_write(std::uint32_t index, std::uint32_t value)
{
    if (CRegAccessSeq* seq = Sequence(kKindConfig, kAll))
        seq->WriteRegister32(index, value, false);
}

bool CTarsa21McControl::UMCCONFIG_read_UMC(std::uint32_t index, std::uint32_t* value, std::uint32_t umc)
{
    std::uint32_t read = 0;
    if (CRegAccessSeq* seq = Sequence(kKindConfig, umc))
        seq->ReadRegister32(index, &read, false);
    if (value != nullptr)
        *value = read;
    return true;
}

bool CTarsa21McControl::UMCCONFIG_write_UMC(std::uint32_t index, std::uint32_t value, std::uint32_t umc)
{
    if (CRegAccessSeq* seq = Sequence(kKindConfig, umc))
        seq->WriteRegister32(index, value, false);
    return true;
}

std::uint32_t CTarsa21McControl::SramRead(std::uint32_t address, std::uint32_t umc)
{
    std::uint32_t value = 0;
    if (CRegAccessSeq* seq = Sequence(kKindSram, umc))
        seq->ReadRegister32(address, &value, false);
    return value;
}

void CTarsa21McControl::SramWrite(std::uint32_t address, std::uint32_t value, std::uint32_t umc)
{
    if (CRegAccessSeq* seq = Sequence(kKindSram, umc))
        seq->WriteRegister32(address, value, false);
}

namespace {
// Runs the access on the A-PHY or D-PHY sequence of an instance. Another selector is an APB target of
// its own: the A-PHY sequence is pointed at it for this access and given its targets back afterwards,
// so later A-PHY accesses reach the A-PHY again.
template <class Access>
void apbAccess(CRegAccessSeq* aphy, CRegAccessSeq* dphy, std::uint32_t selector, Access&& access)
{
    if (selector == CTarsa21McControl::kDphy) {
        if (dphy)
            access(*dphy);
        return;
    }
    if (aphy == nullptr)
        return;
    auto* apb = dynamic_cast<CAPBPHYAccess*>(aphy);
    if (selector == CTarsa21McControl::kAphy || apb == nullptr) {
        access(*aphy);
        return;
    }
    // The A-PHY sequence reads and writes one target (15): that is what comes back.
    const std::uint32_t target = apb->GetReadSelectCode();
    apb->SetPhySelect(selector);
    access(*aphy);
    apb->SetPhySelect(target);
}
} // namespace

std::uint32_t CTarsa21McControl::ApbPhyCsrRead(std::uint32_t address, std::uint32_t umc, std::uint32_t selector)
{
    std::uint32_t value = 0;
    const std::uint32_t instance = instanceOf(umc);
    CRegAccessSeq* aphy = selector == kDphy ? nullptr : Sequence(kKindAphy, instance);
    CRegAccessSeq* dphy = selector == kDphy ? Sequence(kKindDphy, instance) : nullptr;
    apbAccess(aphy, dphy, selector, [&](CRegAccessSeq& seq) { seq.ReadRegister32(address, &value, false); });
    return value;
}

void CTarsa21McControl::ApbPhyCsrWrite(std::uint32_t address, std::uint32_t value, std::uint32_t umc,
                                       std::uint32_t selector)
{
    const std::uint32_t instance = instanceOf(umc);
    CRegAccessSeq* aphy = selector == kDphy ? nullptr : Sequence(kKindAphy, instance);
    CRegAccessSeq* dphy = selector == kDphy ? Sequence(kKindDphy, instance) : nullptr;
    apbAccess(aphy, dphy, selector, [&](CRegAccessSeq& seq) { seq.WriteRegister32(address, value, false); });
}

// ---- Frame-buffer window.
std::uint32_t CTarsa21McControl::MEM_Read(std::uint64_t address)
{
    // Index, high index and data are one access: another thread's window access in between would
    // redirect the data.
    MmRegGuard guard(m_pGraphicsDevice->GetGraphicsIndex());
    m_pGraphicsDevice->MMRegWrite32(0, static_cast<std::uint32_t>(address) | 0x80000000u);
    m_pGraphicsDevice->MMRegWrite32(6, static_cast<std::uint32_t>(address >> 31));
    return m_pGraphicsDevice->MMRegRead32(1);
}

void CTarsa21McControl::MEM_Write(std::uint64_t address, std::uint32_t value)
{
    MmRegGuard guard(m_pGraphicsDevice->GetGraphicsIndex());
    m_pGraphicsDevice->MMRegWrite32(0, static_cast<std::uint32_t>(address) | 0x80000000u);
    m_pGraphicsDevice->MMRegWrite32(6, static_cast<std::uint32_t>(address >> 31));
    m_pGraphicsDevice->MMRegWrite32(1, value);
}

// ---- Register list.
const McRegListEntry* CTarsa21McControl::FindRow(std::uint32_t offset) const
{
    for (std::uint32_t i = 0; i < mcreglistRows; ++i)
        if (mcreglist[i].offset == offset)
            return &mcreglist[i];
    return nullptr;
}

const McRegListEntry* CTarsa21McControl::FindRow(std::uint32_t offset, std::uint32_t type) const
{
    for (std::uint32_t i = 0; i < mcreglistRows; ++i)
        if (mcreglist[i].offset == offset && static_cast<std::uint32_t>(mcreglist[i].type) == type)
            return &mcreglist[i];
    return nullptr;
}

std::uint32_t CTarsa21McControl::ChannelCopyIndex(const McRegListEntry& row)
{
    const std::uint32_t index = row.offset / 4;
    if (row.type != 0)
        return index;
    return index + (UMCReg_Read(0x14323) & 7) * 64;
}

std::uint32_t CTarsa21McControl::ReadRow(const McRegListEntry& row)
{
    if (std::strcmp(row.space, "MMREG") == 0)
        return UMCReg_Read(ChannelCopyIndex(row));
    if (std::strcmp(row.space, "UMCCONFIG") == 0)
        return UMCCONFIG_read(row.offset);
    if (std::strcmp(row.space, "APHY") == 0)
        return ApbPhyCsrRead(row.offset, 0, kAphy);
    return ApbPhyCsrRead(row.offset, 0, kDphy);
}

void CTarsa21McControl::WriteRow(const McRegListEntry& row, std::uint32_t value)
{
    if (std::strcmp(row.space, "MMREG") == 0)
        UMCReg_Write(ChannelCopyIndex(row), value);
    else if (std::strcmp(row.space, "UMCCONFIG") == 0)
        UMCCONFIG_write(row.offset, value);
    else if (std::strcmp(row.space, "APHY") == 0)
        ApbPhyCsrWrite(row.offset, value, 255, kAphy);
    else
        ApbPhyCsrWrite(row.offset, value, 255, kDphy);
}

bool CTarsa21McControl::ReadReg(std::uint32_t offset, std::uint32_t* value)
{
    const McRegListEntry* row = FindRow(offset);
    const std::uint32_t read = row ? ReadRow(*row) : UMCReg_Read(offset / 4);
    if (value != nullptr)
        *value = read;
    return true;
}

bool CTarsa21McControl::WriteReg(std::uint32_t offset, std::uint32_t value)
{
    if (const McRegListEntry* row = FindRow(offset))
        WriteRow(*row, value);
    else
        UMCReg_Write(offset / 4, value);
    return true;
}

bool CTarsa21McControl::ReadRegList(const std::uint32_t* offsets, const std::uint32_t* types, std::uint32_t,
                                    std::uint32_t* values, std::uint32_t* count)
{
    if (count == nullptr)
        return false;
    if (*count > 0 && (offsets == nullptr || types == nullptr || values == nullptr))
        return false;
    std::uint32_t i = 0;
    for (; i < *count; ++i) {
        const McRegListEntry* row = FindRow(offsets[i], types[i]);
        if (row == nullptr)
            break;
        values[i] = ReadRow(*row);
    }
    const bool all = i == *count;
    *count = i;
    return all;
}

bool CTarsa21McControl::WriteRegList(const std::uint32_t* offsets, const std::uint32_t* types,
                                     const std::uint32_t* values, std::uint32_t* count)
{
    if (count == nullptr)
        return false;
    if (*count > 0 && (offsets == nullptr || types == nullptr || values == nullptr))
        return false;
    std::uint32_t i = 0;
    for (; i < *count; ++i) {
        const McRegListEntry* row = FindRow(offsets[i], types[i]);
        if (row == nullptr)
            break;
        WriteRow(*row, values[i]);
    }
    const bool all = i == *count;
    *count = i;
    return all;
}

bool CTarsa21McControl::GetRegList(std::uint32_t* offsets, std::uint32_t* types, bool all, std::uint32_t* count)
{
    if (count == nullptr)
        return false;
    const std::uint32_t rows = std::min(*count, mcreglistRows);
    if (rows > 0 && (offsets == nullptr || types == nullptr))
        return false;
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < rows; ++i) {
        if (mcreglist[i].internal && !all)
            continue;
        offsets[n] = mcreglist[i].offset;
        types[n] = static_cast<std::uint32_t>(mcreglist[i].type);
        ++n;
    }
    *count = n;
    return true;
}

namespace {
const McRegListEntry* firstListed(const McRegListEntry* rows, std::uint32_t count, std::uint32_t offset, bool all)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (rows[i].offset == offset && (all || !rows[i].internal))
            return &rows[i];
    return nullptr;
}
} // namespace

bool CTarsa21McControl::ReadRegGroup(std::uint32_t offset, std::uint32_t* offsets, std::uint32_t* types, bool all,
                                     std::uint32_t* values, std::uint32_t* count)
{
    if (count == nullptr)
        return false;
    if (*count == 0)
        return true;
    if (offsets == nullptr || types == nullptr || values == nullptr)
        return false;
    const McRegListEntry* row = firstListed(mcreglist, mcreglistRows, offset, all);
    if (row == nullptr) {
        *count = 0;
        return false;
    }
    if (row->group == 0) {
        offsets[0] = offset;
        types[0] = static_cast<std::uint32_t>(row->type);
        values[0] = ReadRow(*row);
        *count = 1;
        return true;
    }
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < mcreglistRows && n < *count; ++i) {
        const McRegListEntry& r = mcreglist[i];
        if (r.group != row->group || (r.internal && !all))
            continue;
        offsets[n] = r.offset;
        types[n] = static_cast<std::uint32_t>(r.type);
        values[n] = ReadRow(r);
        ++n;
    }
    *count = n;
    return true;
}

bool CTarsa21McControl::WriteRegGroup(std::uint32_t offset, std::uint32_t value, std::uint32_t* offsets,
                                      std::uint32_t* types, bool all, std::uint32_t* count)
{
    if (count == nullptr)
        return false;
    if (*count == 0)
        return true;
    if (offsets == nullptr || types == nullptr)
        return false;
    const McRegListEntry* row = firstListed(mcreglist, mcreglistRows, offset, all);
    if (row == nullptr) {
        *count = 0;
        return false;
    }
    if (row->group == 0) {
        offsets[0] = offset;
        types[0] = static_cast<std::uint32_t>(row->type);
        WriteRow(*row, value);
        *count = 1;
        return true;
    }
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < mcreglistRows && n < *count; ++i) {
        const McRegListEntry& r = mcreglist[i];
        if (r.group != row->group || (r.internal && !all))
            continue;
        offsets[n] = r.offset;
        types[n] = static_cast<std::uint32_t>(r.type);
        WriteRow(r, value);
        ++n;
    }
    *count = n;
    return true;
}

bool CTarsa21McControl::RegOffToName(std::uint32_t offset, std::uint32_t type, std::uint32_t, char* name)
{
    const McRegListEntry* row = FindRow(offset, type);
    if (row == nullptr)
        return false;
    if (name != nullptr)
        std::snprintf(name, 30, "%s", row->name); // the callers' buffers hold 30 bytes
    return true;
}

bool CTarsa21McControl::RegNameToOff(const char* name, std::uint32_t* offset)
{
    if (name == nullptr)
        return false;
    for (std::uint32_t i = 0; i < mcreglistRows; ++i)
        if (strcasecmp(mcreglist[i].name, name) == 0) {
            if (offset != nullptr)
                *offset = mcreglist[i].offset;
            return true;
        }
    return false;
}

bool CTarsa21McControl::RegOffToGroupName(std::uint32_t offset, bool all, char* name)
{
    const McRegListEntry* row = firstListed(mcreglist, mcreglistRows, offset, all);
    if (row == nullptr || row->group == 0)
        return false;
    if (name != nullptr)
        std::strcpy(name, "unknown group");
    return true;
}

bool CTarsa21McControl::RegGroupNameToOff(const char* name, std::uint32_t* offset, bool all)
{
    if (m_nMcRegGroupCount <= 1 || name == nullptr || strcasecmp(name, "unknown group") != 0)
        return false;
    for (std::uint32_t i = 0; i < mcreglistRows; ++i)
        if (mcreglist[i].group == 1 && (all || !mcreglist[i].internal)) {
            if (offset != nullptr)
                *offset = mcreglist[i].offset;
            return true;
        }
    return false;
}

// ---- Tiles.
bool CTarsa21McControl::IODEBUGIND_Read_Tile(std::uint32_t index, std::uint32_t* value, std::uint32_t umc)
{
    return UMCCONFIG_read_UMC(index, value, umc);
}

bool CTarsa21McControl::IODEBUGIND_Write_Tile(std::uint32_t index, std::uint32_t value, std::uint32_t umc)
{
    return UMCCONFIG_write_UMC(index, value, umc);
}

bool CTarsa21McControl::REG_Read_Tile(std::uint32_t address, std::uint32_t* value, std::uint32_t umc)
{
    if (umc != 0 && (address < 0x14000 || address > 0x17CC1))
        return false;
    const std::uint32_t read =
        address > 0x1437D ? UMCReg_Read_UMC(address, umc) : UMCCHReg_Read_CH(address, umc * 2);
    if (value != nullptr)
        *value = read;
    return true;
}

bool CTarsa21McControl::REG_Write_Tile(std::uint32_t address, std::uint32_t value, std::uint32_t umc)
{
    if (umc != 0 && (address < 0x14000 || address > 0x17CC1))
        return false;
    if (address > 0x1437D)
        UMCReg_Write_UMC(address, value, umc);
    else
        UMCCHReg_Write_CH(address, value, umc * 2);
    return true;
}

// ---- Channel map.
void CTarsa21McControl::GetCurrentChannelSetting()
{
    nActiveUMCs = 0;
    nTotalActiveChannels = 0;
    std::fill(std::begin(ChannelList), std::end(ChannelList), 0xFFFFFFFFu);
    const std::uint32_t umcs = std::min(m_nUmcCount, kMaxUmcs);
    for (std::uint32_t u = 0; u < umcs; ++u) {
        bActiveUMCList[u] = 0;
        for (std::uint32_t s = 0; s < 2; ++s) {
            const std::uint32_t v = UMCCHReg_Read_CH(0x14041, u * 2 + s);
            if (v == 0xFFFFFFFFu || !(v & 0x80000000u))
                continue;
            ChannelList[nTotalActiveChannels++] = u * 2 + s;
            bActiveUMCList[u] = 1;
        }
        if (bActiveUMCList[u])
            ++nActiveUMCs;
    }
    switch (nTotalActiveChannels) {
    case 1: m_nChannelBits = 0; break;
    case 2: m_nChannelBits = 1; break;
    case 4: m_nChannelBits = 2; break;
    case 8: m_nChannelBits = 3; break;
    case 16: m_nChannelBits = 4; break;
    default: break;
    }
    if (m_pGraphicsDevice != nullptr && m_pGraphicsDevice->MMRegRead32(0x1A86D) < m_pGraphicsDevice->MMRegRead32(0x1A86C)) {
        nActiveUMCs = 0;
        nTotalActiveChannels = 0;
    }
}

bool CTarsa21McControl::GetChannel(char* text)
{
    EnsureSetUp();
    GetCurrentChannelSetting();
    if (text == nullptr)
        return true;
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < nTotalActiveChannels && i < kMaxChannels; ++i) {
        text[n++] = static_cast<char>('A' + ChannelList[i] / 2);
        text[n++] = static_cast<char>('0' + (ChannelList[i] & 1));
    }
    text[n] = '\0';
    return true;
}

bool CTarsa21McControl::GetMclkDpmState(std::uint32_t* state)
{
    if (state == nullptr)
        return false;
    *state = 127;
    hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(m_pGraphicsDevice);
    if (power == nullptr)
        return false;
    if (!power->IsDPMEnabled(1))
        return true;
    std::uint32_t s = power->GetCurrentDpmLevel(1);
    if (power->GetDomainFlag(1) != 0)
        s |= 16;
    s |= 32 * ((m_pGraphicsDevice->MMRegRead32(0x1507B) >> 19) & 1);
    *state = s;
    return true;
}

bool CTarsa21McControl::GetMcUcodeVersion(std::uint32_t* version, char* text)
{
    if (m_bSecureAsic)
        return false;
    const std::uint32_t v = UMCCONFIG_read(127);
    if (v == 0xFFFFFFFFu)
        return false;
    if (version != nullptr)
        *version = v;
    if (text != nullptr)
        std::sprintf(text, "0x%lX", static_cast<unsigned long>(v));
    return true;
}
