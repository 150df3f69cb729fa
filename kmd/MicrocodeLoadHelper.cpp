// Item buffers and switches of the load-helper base.
#include "kmd/MicrocodeLoadHelper.h"

#include "kmd/FirmwareConfig.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"

#include <algorithm>
#include <cstring>

CMicrocodeLoadHelper::~CMicrocodeLoadHelper()
{
    for (auto& [item, buffer] : m_itemBuffers)
        delete[] buffer.data;
}

bool CMicrocodeLoadHelper::LoadOSKConfig(const char* path, std::uint32_t limit)
{
    kmd::Debug() << "CMicrocodeLoadHelper::LoadOSKConfig() Enter." << std::endl;
    const std::map<std::uint64_t, std::string> settings =
        GetFirmwareConfigParser(path ? path : "firmware.ucfg").m_oskSettings;
    for (const auto& [item, value] : settings) {
        if (value == "false") {
            m_disabledItems.push_back(item);
            continue;
        }
        std::vector<std::uint8_t> bytes;
        if (!kmd::ReadReplacementFile(value, limit, bytes))
            continue;
        OskItemBuffer buffer;
        AllocateOskItemBuffer(item, &buffer, static_cast<std::uint32_t>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(buffer.data, bytes.data(), bytes.size());
    }
    return true;
}

bool CMicrocodeLoadHelper::AllocateOskItemBuffer(std::uint64_t itemType, OskItemBuffer* out, std::uint32_t size)
{
    OskItemBuffer& buffer = m_itemBuffers[itemType];
    delete[] buffer.data;
    buffer.data = new std::uint8_t[size ? size : 1]();
    buffer.size = size;
    if (out)
        *out = buffer;
    return true;
}

bool CMicrocodeLoadHelper::GetOskItemBuffer(std::uint64_t itemType, const std::uint8_t** image, std::uint32_t* size)
{
    auto found = m_itemBuffers.find(itemType);
    if (found == m_itemBuffers.end())
        return false;
    if (image)
        *image = found->second.data;
    if (size)
        *size = found->second.size;
    return true;
}

bool CMicrocodeLoadHelper::IsOskItemDisabled(std::uint64_t itemType) const
{
    return std::find(m_disabledItems.begin(), m_disabledItems.end(), itemType) != m_disabledItems.end();
}

bool CMicrocodeLoadHelper::ReadMM(std::uint32_t reg, std::uint32_t& value)
{
    CRegAccessor* accessor = m_pDevice ? m_pDevice->GetRegAccessor() : nullptr;
    MMRegAccess* mmio = accessor ? accessor->GetMMRegAccess() : nullptr;
    return mmio && mmio->ReadRegister32(reg, value, false) == 0;
}

bool CMicrocodeLoadHelper::WriteMM(std::uint32_t reg, std::uint32_t value)
{
    CRegAccessor* accessor = m_pDevice ? m_pDevice->GetRegAccessor() : nullptr;
    MMRegAccess* mmio = accessor ? accessor->GetMMRegAccess() : nullptr;
    return mmio && mmio->WriteRegister32(reg, value, false) == 0;
}

std::uint32_t CMicrocodeLoadHelper::SaveDisplayStateAt(std::uint32_t otgControl)
{
    std::uint32_t value = 0;
    ReadMM(otgControl, value);
    kmd::Debug() << "Saving display status = 0x" << kmd::hex(value) << std::endl;
    m_displayStatus = value;
    return 1;
}

std::uint32_t CMicrocodeLoadHelper::RestoreDisplayStateAt(std::uint32_t otgControl)
{
    if (!(m_displayStatus & 1))
        return 1;
    std::uint32_t value = 0;
    ReadMM(otgControl, value);
    value |= 1;
    WriteMM(otgControl, value);
    kmd::Debug() << "Restoring display : OTG_CONTROL = 0x" << kmd::hex(value) << std::endl;
    return 1;
}
