// The voltage-object and SMC DPM information readers and the VRAM information readers.
#include "vbios/BranoxDataControls.h"

#include "access/DevicePorts.h"
#include "access/ToolLog.h"

std::int32_t BranoxRailOfVoltageType(std::uint32_t type)
{
    switch (type) {
    case 1:
        return BRANOX_RAIL_VDDC;
    case 2:
        return BRANOX_RAIL_MVDDC;
    case 3:
        return BRANOX_RAIL_MVDDQ;
    case 4:
        return BRANOX_RAIL_VDDCI;
    case 5:
        return BRANOX_RAIL_VDDGFX;
    default:
        return -1;
    }
}

namespace {
const char* const kTypeNames[6] = {"", "VDDC", "MVDDC", "MVDDQ", "VDDCI", "VDDGFX"};
}

CBranoxVoltageDataControl::CBranoxVoltageDataControl(CBranoxCmdDataControl* control,
                                                     hvx::access::VbiosDevicePort* device, std::uint32_t table,
                                                     std::uint16_t format, std::uint16_t content)
    : m_pControl(control), m_pDevice(device), m_nTable(table), m_nFormat(format), m_nContent(content)
{
}

BranoxImage CBranoxVoltageDataControl::image() const
{
    return BranoxImage{m_pDevice->GetVBIOSImage(), m_pDevice->GetVBIOSImageSize()};
}

template <class Found> void CBranoxVoltageDataControl::walkObjects(Found&& found)
{
    auto& log = CToolLog::Instance();
    const BranoxImage img = image();
    std::uint16_t length = 0;
    if (!img.read16(m_nTable, length))
        return;
    for (std::uint32_t at = 4; at < length;) {
        const std::uint64_t object = static_cast<std::uint64_t>(m_nTable) + at;
        std::uint8_t type = 0, mode = 0;
        std::uint16_t size = 0;
        if (!img.read8(object, type) || !img.read8(object + 1, mode) || !img.read16(object + 2, size))
            return;
        log.Debug << "CBranoxVoltageDataControl: voltage_mode = " << unsigned(mode) << std::endl;
        log.Debug << "CBranoxVoltageDataControl: voltage_type = " << unsigned(type) << std::endl;
        if (mode == 7 && type >= 1 && type <= 5)
            found(type, static_cast<std::uint32_t>(object));
        if (size == 0)
            return;
        at += size;
    }
}

bool CBranoxVoltageDataControl::IsRailControlMode(std::int32_t rail, std::int32_t mode)
{
    auto found = m_Rails.find(rail);
    return found != m_Rails.end() && found->second.controlMode == mode;
}

bool CBranoxVoltageDataControl::GetSVI2RailInfo(std::int32_t rail, SVI2RailInfo* info)
{
    auto found = m_Rails.find(rail);
    if (found == m_Rails.end() || found->second.controlMode != 2 || info == nullptr)
        return false;
    *info = found->second.info;
    return true;
}

bool CBranoxVoltageDataControl::GetDivider(std::int32_t rail, float* divider)
{
    auto& log = CToolLog::Instance();
    *divider = 1.0f;
    if (rail != BRANOX_RAIL_MVDDC && rail != BRANOX_RAIL_MVDDQ)
        return true;
    const BranoxImage img = image();
    if (const std::uint32_t smc = img.dataTable(2)) {
        std::uint8_t format = 0, content = 0;
        img.read8(smc + 2, format);
        img.read8(smc + 3, content);
        log.Debug << "BranoxVoltageDataControl::SMC DPM Format Revision " << unsigned(format)
                  << " Content Revision: " << unsigned(content) << std::endl;
        std::uint32_t raw = 0;
        if (format == 4 && content > 4 && img.read32(smc + 160u, raw)) {
            *divider = static_cast<float>(raw / 65536.0);
            log.Debug << "BranoxVoltageDataControl::GetDivider DPM Info MvddRatio: " << raw << " Divider for rail "
                      << rail << " Value: " << *divider << std::endl;
            if (*divider != 0.0f)
                return true;
        }
    }
    const std::uint32_t firmware = img.dataTable(4);
    if (firmware == 0)
        return false;
    std::uint8_t format = 0, content = 0;
    img.read8(firmware + 2, format);
    img.read8(firmware + 3, content);
    log.Debug << "BranoxVoltageDataControl::Firmware Info Format Revision " << unsigned(format)
              << " Content Revision: " << unsigned(content) << std::endl;
    std::uint32_t raw = 0;
    if (format == 3 && content >= 3 && img.read32(firmware + 64u, raw)) {
        *divider = static_cast<float>(raw / 1000.0);
        log.Debug << "BranoxVoltageDataControl::GetDivider FW Info MvddRatio: " << raw << " Divider for rail " << rail
                  << " Value: " << *divider << std::endl;
        return *divider != 0.0f;
    }
    return false;
}

bool CBranoxVoltageDataControl41::ReadVoltageObjects()
{
    if (!m_Rails.empty())
        return true;
    std::uint16_t length = 0;
    if (!image().read16(m_nTable, length) || length <= 4)
        return false;
    auto& log = CToolLog::Instance();
    const BranoxImage img = image();
    walkObjects([&](std::uint8_t type, std::uint32_t object) {
        log.Debug << "CBranoxVoltageDataControl v4.1: SVI2 detected for " << kTypeNames[type] << " rail " << std::endl;
        std::uint8_t loadLine = 0, telemetry = 0;
        img.read8(object + 4u, loadLine);
        img.read8(object + 9u, telemetry);
        VoltageRailRecord record;
        record.rail = BranoxRailOfVoltageType(type);
        record.controlMode = 2;
        record.info.gain = static_cast<float>(telemetry / 128.0);
        record.info.offset = static_cast<float>((telemetry & 7) / 4.0);
        record.info.loadLineHigh = (loadLine >> 2) & 7;
        record.info.loadLineLow = loadLine & 3;
        m_Rails[record.rail] = record;
        log.Debug << "CBranoxVoltageDataControl v4.1: Gain: " << record.info.gain << " Offset: " << record.info.offset
                  << std::endl;
    });
    return !m_Rails.empty();
}

namespace {
// Offsets of one rail group in an SMC DPM information table: mapping byte, maximum current, current offset.
struct SmcGroup {
    std::uint32_t map, max, offset;
};
struct SmcLayout {
    SmcGroup soc, gfx, mem, vddci; // vddci.map 0: the revision has no VDDCI group
    bool hasRatio;
    bool memLabel; // "MEM" in place of "MEM0"
};

bool smcLayout(std::uint8_t content, SmcLayout& layout)
{
    switch (content) {
    case 1:
    case 3:
    case 4:
        layout = {{21, 32, 34}, {20, 28, 30}, {22, 36, 38}, {23, 40, 42}, false, false};
        return true;
    case 5:
    case 7:
        layout = {{105, 116, 118}, {104, 112, 114}, {106, 120, 122}, {107, 124, 126}, true, false};
        return true;
    case 6:
        layout = {{21, 32, 34}, {20, 28, 30}, {22, 36, 38}, {0, 0, 0}, false, true};
        return true;
    case 8:
        layout = {{61, 72, 74}, {60, 68, 70}, {62, 76, 78}, {0, 0, 0}, false, true};
        return true;
    case 9:
        layout = {{137, 148, 150}, {136, 144, 146}, {138, 152, 154}, {139, 156, 158}, true, false};
        return true;
    default:
        return false;
    }
}

std::uint8_t vrPlaneOf(std::uint8_t mapping)
{
    return static_cast<std::uint8_t>((mapping & 1) << 4 | ((mapping >> 1) & 1));
}
} // namespace

void CBranoxVoltageDataControl42::ReadSMCTable()
{
    auto& log = CToolLog::Instance();
    const BranoxImage img = image();
    const std::uint32_t smc = img.dataTable(2);
    if (smc == 0)
        return;
    std::uint8_t format = 0, content = 0;
    img.read8(smc + 2, format);
    img.read8(smc + 3, content);
    log.Debug << "smc_header->format_revision  = " << unsigned(format) << std::endl;
    log.Debug << "smc_header->content_revision  = " << unsigned(content) << std::endl;
    SmcLayout layout;
    if (format == 4 && smcLayout(content, layout)) {
        auto group = [&](const SmcGroup& g, const char* label, std::initializer_list<std::int32_t> rails) {
            std::uint8_t mapping = 0, currentOffset = 0;
            std::uint16_t maxCurrent = 0;
            if (!img.read8(smc + g.map, mapping) || !img.read16(smc + g.max, maxCurrent) ||
                !img.read8(smc + g.offset, currentOffset))
                return;
            SVI2RailInfo info;
            info.gain = static_cast<float>((static_cast<double>(maxCurrent) - currentOffset) / 255.0);
            info.offset = static_cast<float>(currentOffset);
            info.vrPlane = vrPlaneOf(mapping);
            info.ratio = 0.0f;
            for (std::int32_t rail : rails)
                m_SMCRails[rail] = info;
            log.Debug << label << ": SVI2 VR: " << unsigned(mapping & 1) << " SVI2 PLANE: " << unsigned((mapping >> 1) & 1)
                      << std::endl;
            log.Debug << label << " maxcurrent :" << maxCurrent << " Offset: " << unsigned(currentOffset) << std::endl;
        };
        group(layout.soc, "SOC", {BRANOX_RAIL_VDDC});
        group(layout.gfx, "GFX", {BRANOX_RAIL_VDDGFX});
        group(layout.mem, layout.memLabel ? "MEM" : "MEM0", {BRANOX_RAIL_MVDDQ, BRANOX_RAIL_MVDDC});
        if (layout.vddci.map != 0)
            group(layout.vddci, "VDDCI", {BRANOX_RAIL_VDDCI});
        std::uint32_t raw = 0;
        if (layout.hasRatio && img.read32(smc + 160u, raw))
            m_fRatio = static_cast<float>(raw / 65536.0);
    } else if (format == 5 && content == 0) {
        auto group = [&](std::uint32_t mapAt, std::uint32_t ratioAt, const char* label,
                         std::initializer_list<std::int32_t> rails) {
            std::uint8_t mapping = 0;
            std::uint32_t raw = 0;
            if (!img.read8(smc + mapAt, mapping) || !img.read32(smc + ratioAt, raw))
                return;
            SVI2RailInfo info;
            info.gain = 0.0f;
            info.offset = 0.0f;
            info.vrPlane = vrPlaneOf(mapping);
            info.ratio = static_cast<float>(raw / 65536.0);
            for (std::int32_t rail : rails)
                m_SMCRails[rail] = info;
            log.Debug << label << " VR: " << unsigned(mapping & 1) << " SVI2 PLANE: " << unsigned((mapping >> 1) & 1)
                      << " RATIO: " << info.ratio << std::endl;
        };
        group(73, 124, "SOC: SVI2 ", {BRANOX_RAIL_VDDC});
        group(72, 120, "GFX: SVI2 ", {BRANOX_RAIL_VDDGFX});
        group(74, 132, "MVDDC: SVI2 ", {BRANOX_RAIL_MVDDQ, BRANOX_RAIL_MVDDC});
        group(75, 128, "VDDCI: SVI2 ", {BRANOX_RAIL_VDDCI});
    }
}

bool CBranoxVoltageDataControl42::ReadVoltageObjects()
{
    if (!m_Rails.empty())
        return true;
    m_fRatio = 1.0f;
    std::uint16_t length = 0;
    if (!image().read16(m_nTable, length) || length == 0)
        return false;
    ReadSMCTable();
    if (length <= 4)
        return false;
    auto& log = CToolLog::Instance();
    const BranoxImage img = image();
    walkObjects([&](std::uint8_t type, std::uint32_t object) {
        log.Debug << "CBranoxVoltageDataControl v4.2: SVI2 detected for " << kTypeNames[type] << " rail " << std::endl;
        std::uint8_t loadLine = 0;
        img.read8(object + 4u, loadLine);
        VoltageRailRecord record;
        record.rail = BranoxRailOfVoltageType(type);
        record.controlMode = 2;
        auto smc = m_SMCRails.find(record.rail);
        if (smc != m_SMCRails.end())
            record.info = smc->second;
        record.info.loadLineHigh = (loadLine >> 2) & 7;
        record.info.loadLineLow = loadLine & 3;
        m_Rails[record.rail] = record;
        log.Debug << "CBranoxVoltageDataControl v4.2: Gain: " << record.info.gain << " Offset: " << record.info.offset
                  << std::endl;
    });
    return !m_Rails.empty();
}

bool CBranoxVoltageDataControl42::GetDivider(std::int32_t rail, float* divider)
{
    *divider = 1.0f;
    if (rail != BRANOX_RAIL_MVDDC && rail != BRANOX_RAIL_MVDDQ)
        return true;
    ReadVoltageObjects();
    *divider = m_fRatio;
    return m_fRatio != 0.0f;
}

// ---- VRAM information ----

CBranoxMemoryDataControl::CBranoxMemoryDataControl(CBranoxCmdDataControl* control,
                                                   hvx::access::VbiosDevicePort* device, std::uint32_t table,
                                                   std::uint16_t format, std::uint16_t content)
    : m_pControl(control), m_pDevice(device), m_nTable(table), m_nFormat(format), m_nContent(content)
{
}

std::uint8_t CBranoxMemoryDataControl::vendorByte(std::uint32_t offset) const
{
    const BranoxImage img{m_pDevice->GetVBIOSImage(), m_pDevice->GetVBIOSImageSize()};
    std::uint8_t value = 0;
    img.read8(static_cast<std::uint64_t>(m_nTable) + offset, value);
    return value;
}

const char* CBranoxMemoryDataControl::text(std::uint32_t offset) const
{
    const BranoxImage img{m_pDevice->GetVBIOSImage(), m_pDevice->GetVBIOSImageSize()};
    const std::uint64_t start = static_cast<std::uint64_t>(m_nTable) + offset;
    for (std::uint64_t at = start; img.contains(at, 1); ++at)
        if (img.data[at] == 0)
            return reinterpret_cast<const char*>(img.data + start);
    return nullptr;
}

CBranoxVoltageDataControl* CreateVoltageDataControl(CBranoxCmdDataControl* control,
                                                    hvx::access::VbiosDevicePort* device)
{
    if (device == nullptr || device->GetVBIOSImage() == nullptr)
        return nullptr;
    const BranoxImage img{device->GetVBIOSImage(), device->GetVBIOSImageSize()};
    const std::uint32_t table = img.dataTable(32);
    if (table == 0) {
        CToolLog::Instance().Error << "BranoxVoltageDataControl: Couldn't find voltage objects" << std::endl;
        return nullptr;
    }
    const std::uint8_t format = img.data[table + 2], content = img.data[table + 3];
    if (format == 4 && content == 1)
        return new CBranoxVoltageDataControl41(control, device, table, format, content);
    if (format == 4 && content == 2)
        return new CBranoxVoltageDataControl42(control, device, table, format, content);
    return nullptr;
}

CBranoxMemoryDataControl* CreateMemoryDataControl(CBranoxCmdDataControl* control,
                                                  hvx::access::VbiosDevicePort* device)
{
    if (device == nullptr || device->GetVBIOSImage() == nullptr)
        return nullptr;
    const BranoxImage img{device->GetVBIOSImage(), device->GetVBIOSImageSize()};
    const std::uint32_t table = img.dataTable(28);
    if (table == 0) {
        CToolLog::Instance().Error << "CBranoxMemoryDataControl: Couldn't find memory objects" << std::endl;
        return nullptr;
    }
    const std::uint8_t format = img.data[table + 2], content = img.data[table + 3];
    if (format == 2 && content == 3)
        return new CBranoxMemoryDataControl23(control, device, table, format, content);
    if (format == 2 && content == 4)
        return new CBranoxMemoryDataControl24(control, device, table, format, content);
    if (format == 2 && content == 5)
        return new CBranoxMemoryDataControl25(control, device, table, format, content);
    if (format == 2 && content == 6)
        return new CBranoxMemoryDataControl26(control, device, table, format, content);
    if (format == 3 && content == 0)
        return new CBranoxMemoryDataControl30(control, device, table, format, content);
    if (format == 4 && content == 0)
        return new CBranoxMemoryDataControl40(control, device, table, format, content);
    return nullptr;
}
