// The video BIOS voltage control.
#include "device/BRANOXBIOSVoltageControl.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "access/ToolLog.h"
#include "controls/I2CControl.h"
#include "device/Device.h"
#include "vbios/VbiosExec.h"
#include "vbios/VbiosImage.h"

namespace {

// Voltage information table fields.
constexpr std::uint32_t kInfoBaseLevel = 4, kInfoEntries = 8, kInfoEntryBytes = 9, kInfoStep = 10, kInfoLine = 12,
                        kInfoAddress = 13, kInfoRegister = 14, kInfoFirstEntry = 15;
// Voltage object fields.
constexpr std::uint32_t kObjType = 0, kObjSize = 1, kObjKind = 2, kObjLine = 3, kObjAddress = 4, kObjRegister = 5,
                        kObjGpioRegister = 6, kObjGpioBits = 8, kObjBaseLevel = 18, kObjStep = 20, kObjEntries = 22,
                        kObjHalfStep = 23, kObjBaseCode = 24, kObjFirstEntry = 26;
constexpr std::uint8_t kGpioKind = 0x80;
constexpr int kNoPosition = 255;

const char* const kRailNames[4] = {"vddc", "mvddc", "mvddq", "vddci"};

std::uint32_t u16At(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

} // namespace

CBRANOXBIOSVoltageControl::CBRANOXBIOSVoltageControl(CGraphicsDevice* device)
    : CGraphicsVoltageControl(device), m_pDevice(device)
{
    auto& log = CToolLog::Instance();
    const std::uint8_t* image = device ? device->GetVBIOSImage() : nullptr;
    const std::uint32_t size = image ? device->GetVBIOSImageSize() : 0;
    if (image && size) {
        if (const std::uint8_t* header = BRANOXBIOS_GetRomHeader(image, size)) {
            log.Debug << "branox_comm_tbl_header->ucTableContentRevision = " << unsigned(header[3]) << std::endl;
            log.Debug << "branox_comm_tbl_header->ucTableFormatRevision = " << unsigned(header[2]) << std::endl;
        }
        m_pVoltageObjectInfo = BRANOXBIOS_GetVoltageObjectTable(image, size);
        log.Debug << "voltage_object_info_ptr = " << static_cast<const void*>(m_pVoltageObjectInfo) << std::endl;
        if (device->GetI2CControl() == nullptr)
            throw std::runtime_error("CBRANOXBIOSVoltageControl() - cannot locate CI2CControl");
        if (m_pVoltageObjectInfo) {
            const std::uint32_t length = u16At(m_pVoltageObjectInfo);
            log.Debug << "VoltageObjectInfoSize = " << length << std::endl;
            if (length != 0)
                ConstructObjectMode(image, size, length);
            else
                ConstructInformationMode(image, size);
        }
    }
    log.Debug << "CBRANOXBIOSVoltageControl::CBRANOXBIOSVoltageControl()" << std::endl;
    log.Debug << "UseBranoxVoltageObjectTable = " << (m_bUseBranoxVoltageObjectTable ? 1 : 0) << std::endl;
    log.Debug << "VDDCSupported = " << (m_bVDDCSupported ? 1 : 0) << std::endl;
}

CBRANOXBIOSVoltageControl::~CBRANOXBIOSVoltageControl() = default;

bool& CBRANOXBIOSVoltageControl::Supported(int rail)
{
    switch (rail) {
    case VDDC:
        return m_bVDDCSupported;
    case MVDDC:
        return m_bMVDDCSupported;
    case MVDDQ:
        return m_bMVDDQSupported;
    default:
        return m_bVDDCISupported;
    }
}

void CBRANOXBIOSVoltageControl::ConstructObjectMode(const std::uint8_t* image, std::uint32_t size,
                                                    std::uint32_t length)
{
    auto& log = CToolLog::Instance();
    m_bUseBranoxVoltageObjectTable = true;
    m_pVoltageObjectInUse = m_pVoltageObjectInfo;
    log.Debug << "Object Info Table being used" << std::endl;
    // Only the older object layout is known here; a newer table describes no rail.
    const unsigned format = m_pVoltageObjectInfo[2];
    if (format >= 4) {
        log.Warning << "CBRANOXBIOSVoltageControl() - voltage object table format revision " << format
                    << " is not supported: no rail is read through it" << std::endl;
        return;
    }
    const std::uint32_t tableStart = static_cast<std::uint32_t>(m_pVoltageObjectInfo - image);
    const std::uint32_t limit = std::min<std::uint32_t>(length, size - tableStart);
    CI2CControl* i2c = m_pDevice->GetI2CControl();
    for (std::uint32_t offset = 4; offset < length;) {
        if (offset + 2 > limit) {
            log.Warning << "CBRANOXBIOSVoltageControl() - voltage object at offset " << offset
                        << " lies outside the table" << std::endl;
            break;
        }
        const std::uint8_t* object = m_pVoltageObjectInfo + offset;
        const std::uint32_t objectSize = object[kObjSize];
        log.Debug << "ucVoltageType = " << unsigned(object[kObjType]) << std::endl;
        if (objectSize == 0)
            break;
        if (offset + objectSize > limit || !ObjectUsable(object)) {
            log.Warning << "CBRANOXBIOSVoltageControl() - voltage object at offset " << offset
                        << " does not fit the table" << std::endl;
            break;
        }
        const unsigned type = object[kObjType];
        if (type >= 1 && type <= 4) {
            const int rail = static_cast<int>(type) - 1;
            m_pObject[rail] = object;
            if (object[kObjKind] != kGpioKind) {
                std::uint32_t line = 0;
                if (TranslateDDCLine(object[kObjLine], &line)) {
                    i2c->SetDDCLine(static_cast<std::int32_t>(line));
                    Supported(rail) = true;
                } else {
                    log.Error << "CBRANOXBIOSVoltageControl() - ucVoltageControlI2cLine contains a value we cannot "
                                 "decode = "
                              << unsigned(object[kObjLine]) << std::endl;
                }
            }
        }
        offset += objectSize;
    }
}

void CBRANOXBIOSVoltageControl::ConstructInformationMode(const std::uint8_t* image, std::uint32_t size)
{
    auto& log = CToolLog::Instance();
    const std::uint8_t* (*const getters[4])(const std::uint8_t*, std::uint32_t) = {
        BRANOXBIOS_GetDataTable25, BRANOXBIOS_GetDataTable26, BRANOXBIOS_GetDataTable29, BRANOXBIOS_GetDataTable31};
    CI2CControl* i2c = m_pDevice->GetI2CControl();
    for (int rail = VDDC; rail <= VDDCI; ++rail) {
        const std::uint8_t* table = getters[rail](image, size);
        if (!table)
            continue;
        // The fixed fields and every entry must lie inside the image.
        const std::uint32_t available = size - static_cast<std::uint32_t>(table - image);
        if (available < kInfoFirstEntry ||
            std::uint64_t(kInfoFirstEntry) + std::uint64_t(table[kInfoEntries]) * table[kInfoEntryBytes] > available) {
            log.Warning << "CBRANOXBIOSVoltageControl() - " << kRailNames[rail]
                        << " voltage information table runs past the image end" << std::endl;
            continue;
        }
        m_pInfoTable[rail] = table;
        Supported(rail) = true;
        const std::uint32_t entries = table[kInfoEntries], bytes = table[kInfoEntryBytes];
        if (bytes == 0) {
            Supported(rail) = false;
            continue;
        }
        std::uint32_t line = 0;
        if (!TranslateDDCLine(table[kInfoLine], &line)) {
            log.Error << "CBRANOXBIOSVoltageControl() - " << kRailNames[rail]
                      << "_info_ptr->viHeader.ucVoltageControlI2cLine contains a value we cannot decode"
                      << unsigned(table[kInfoLine]) << std::endl;
            continue;
        }
        i2c->SetDDCLine(static_cast<std::int32_t>(line));
        std::uint8_t code = 0xFF;
        std::uint32_t status = 0;
        if (!i2c->ReadI2CDataFromOffset(table[kInfoAddress], table[kInfoRegister], &code, 1, 0, &status))
            code = 0xFF;
        const std::uint8_t* entry = table + kInfoFirstEntry;
        int position = kNoPosition;
        if (rail == VDDC) {
            code |= 0x20;
            if (code != 0xFF)
                for (std::uint32_t i = 0; i < entries; ++i)
                    if ((entry[i * bytes] | 0x20) == code)
                        position = static_cast<int>(i * bytes);
        } else if (code != 0xFF && !(rail == VDDCI && code == 0)) {
            for (std::uint32_t p = 0; p < entries * bytes; p += bytes)
                if (entry[p] == code)
                    position = static_cast<int>(p);
        }
        m_nPosition[rail] = position;
        if (position == kNoPosition)
            Supported(rail) = false;
    }
}

bool CBRANOXBIOSVoltageControl::TranslateDDCLine(std::uint8_t code, std::uint32_t* line)
{
    static const std::uint32_t lines[8] = {1, 2, 3, 4, 5, 7, 8, 6};
    if (code < 0x90 || code > 0x97) {
        CToolLog::Instance().Error
            << "BRANOXBIOSVoltageControl::TranslateDDCLine() - cannot decode value of ucVoltageControlI2cLine"
            << std::endl;
        return false;
    }
    if (line)
        *line = lines[code - 0x90];
    return true;
}

double CBRANOXBIOSVoltageControl::InfoVoltage(int rail, std::uint32_t position) const
{
    const std::uint8_t* table = m_pInfoTable[rail];
    const std::uint32_t bytes = table[kInfoEntryBytes];
    return u16At(table + kInfoBaseLevel) * 0.05 + (position / bytes) * table[kInfoStep] * 0.001;
}

std::uint32_t CBRANOXBIOSVoltageControl::ObjectByte(const std::uint8_t* object, std::uint32_t offset) const
{
    return object[offset];
}

std::uint32_t CBRANOXBIOSVoltageControl::ObjectWord(const std::uint8_t* object, std::uint32_t offset) const
{
    return u16At(object + offset);
}

bool CBRANOXBIOSVoltageControl::ObjectUsable(const std::uint8_t* object) const
{
    // The object lies inside the device's image, with its fixed fields and its entries inside its size.
    const std::uint8_t* image = m_pDevice ? m_pDevice->GetVBIOSImage() : nullptr;
    if (!image || !object)
        return false;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(image), at = reinterpret_cast<std::uintptr_t>(object);
    const std::uint64_t size = m_pDevice->GetVBIOSImageSize();
    if (at < start || at - start >= size)
        return false;
    const std::uint64_t available = size - (at - start);
    if (available < kObjFirstEntry)
        return false;
    const std::uint64_t objectSize = std::min<std::uint64_t>(object[kObjSize], available);
    return kObjFirstEntry + std::uint64_t(object[kObjEntries]) <= objectSize;
}

bool CBRANOXBIOSVoltageControl::ToMillivolts(double volts, std::uint16_t* millivolts)
{
    const double scaled = (volts + 0.0005) * 1000.0;
    if (!(volts >= 0.0) || !(scaled < 65536.0)) {
        CToolLog::Instance().Error << "CBRANOXBIOSVoltageControl - voltage " << volts
                                   << " V cannot be set: outside 0 to 65.535 V" << std::endl;
        return false;
    }
    *millivolts = static_cast<std::uint16_t>(scaled);
    return true;
}

double CBRANOXBIOSVoltageControl::GetVoltageSetting(const std::uint8_t* object, int* position, std::uint8_t mask)
{
    auto& log = CToolLog::Instance();
    if (!ObjectUsable(object))
        return 0.0;
    const std::uint32_t base = ObjectWord(object, kObjBaseLevel), step = ObjectWord(object, kObjStep);
    const std::uint32_t entries = ObjectByte(object, kObjEntries);
    const int baseCode = static_cast<int>(ObjectByte(object, kObjBaseCode));
    const std::uint8_t* entry = object + kObjFirstEntry;
    if (ObjectByte(object, kObjKind) == kGpioKind) {
        log.Debug << "CBRANOXBIOSVoltageControl::GetVoltageSetting() - getting VDDC via GPIO" << std::endl;
        const std::uint32_t reg = m_pDevice->MMRegRead32(ObjectWord(object, kObjGpioRegister));
        log.Debug << "CBRANOXBIOSVoltageControl::GetVoltageSetting() - GPIO_REG = 0x" << std::hex << reg << std::dec
                  << std::endl;
        std::uint32_t code = 0;
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint32_t shift = ObjectByte(object, kObjGpioBits + i);
            if (shift == 0xFF)
                break;
            code |= ((reg >> (shift % 32)) & 1u) << i;
            log.Debug << "CBRANOXBIOSVoltageControl::GetVoltageSetting() - i = " << i << ", bitshift = " << shift
                      << ", vid = 0x" << std::hex << code << std::dec << std::endl;
        }
        if (entries == 0)
            return ((static_cast<int>(code) - baseCode) * static_cast<double>(step) + base) * 0.001;
        for (std::uint32_t p = 0; p < entries; ++p) {
            const double volts = (base + p * step) * 0.001;
            log.Debug << "CBRANOXBIOSVoltageControl::GetVoltageSetting() - i = " << p << ", vid = 0x" << std::hex
                      << unsigned(entry[p]) << std::dec << std::endl;
            log.Debug << "CBRANOXBIOSVoltageControl::GetVoltageSetting() - voltage = " << volts << std::endl;
            if (entry[p] == code)
                return volts;
        }
        return 0.0;
    }
    std::uint32_t line = 0;
    if (!TranslateDDCLine(static_cast<std::uint8_t>(ObjectByte(object, kObjLine)), &line))
        return 0.0;
    CI2CControl* i2c = m_pDevice->GetI2CControl();
    if (!i2c)
        return 0.0;
    i2c->SetDDCLine(static_cast<std::int32_t>(line));
    const std::uint8_t address = static_cast<std::uint8_t>(ObjectByte(object, kObjAddress));
    const std::uint8_t request[2] = {address, static_cast<std::uint8_t>(ObjectByte(object, kObjRegister))};
    std::uint32_t status = 0;
    std::uint8_t code = 0xFF;
    i2c->SetData(2, request, 2, &status);
    i2c->CheckStatus(&status);
    if (!i2c->GetData(static_cast<std::uint8_t>(address | 1), 1, &code, 1, &status))
        code = 0xFF;
    i2c->CheckStatus(&status);
    if (code == 0xFF)
        return 0.0;
    if (entries > 0) {
        for (std::uint32_t i = 0; i < entries; ++i)
            if (((code ^ entry[i]) & mask) == 0) {
                if (position)
                    *position = static_cast<int>(i);
                return (base + i * step) * 0.001;
            }
        return 0.0;
    }
    log.Debug << "VDDC supported " << (m_bVDDCSupported ? 1 : 0) << std::endl;
    log.Debug << "Voltage Control address = 0x" << std::hex << (address >> 4) << (address & 0xF) << std::endl;
    log.Debug << "Voltage Control offset = 0x" << (request[1] >> 4) << (request[1] & 0xF) << std::dec << std::endl;
    log.Debug << "VDDC val = " << unsigned(code) << std::endl;
    log.Debug << "VDDC VoltageBaseLevel = " << base << std::endl;
    log.Debug << "VDDC Num Voltage Entries = " << entries << std::endl;
    log.Debug << "VDDC VoltageStep = " << step << std::endl;
    log.Debug << "VDDC BaseVID = " << baseCode << std::endl;
    const double effectiveStep = ObjectByte(object, kObjHalfStep) ? step * 0.5 : static_cast<double>(step);
    return ((static_cast<int>(code) - baseCode) * effectiveStep + base) * 0.001;
}

bool CBRANOXBIOSVoltageControl::SetVoltageFromObject(const std::uint8_t* object, int* position,
                                                     std::uint8_t voltageType, double volts)
{
    std::uint16_t millivolts = 0;
    if (!ObjectUsable(object) || !position || !ToMillivolts(volts, &millivolts))
        return false;
    const std::uint32_t base = ObjectWord(object, kObjBaseLevel), step = ObjectWord(object, kObjStep);
    const std::uint32_t entries = ObjectByte(object, kObjEntries);
    if (entries > 0) {
        int target = kNoPosition;
        for (std::uint32_t i = 0; i < entries; ++i)
            if ((base + i * step) * 0.001 <= volts && volts < (base + (i + 1) * step) * 0.001)
                target = static_cast<int>(i);
        if (target == kNoPosition) {
            *position = kNoPosition;
            return false;
        }
        // Already at the entry the voltage falls in: nothing to run.
        if (target == *position)
            return (base + target * step) * 0.001 != 0.0;
        *position = target;
    }
    return BRANOXBIOS_SetVoltage(m_pDevice, voltageType, millivolts);
}

double CBRANOXBIOSVoltageControl::ReadInfoRail(int rail)
{
    const std::uint8_t* table = m_pInfoTable[rail];
    CI2CControl* i2c = m_pDevice->GetI2CControl();
    std::uint32_t line = 0;
    if (!table || !i2c || !TranslateDDCLine(table[kInfoLine], &line))
        return 0.0;
    i2c->SetDDCLine(static_cast<std::int32_t>(line));
    const std::uint8_t request[2] = {table[kInfoAddress], table[kInfoRegister]};
    std::uint32_t status = 0;
    std::uint8_t code = 0xFF;
    i2c->SetData(2, request, 2, &status);
    if (!i2c->GetData(static_cast<std::uint8_t>(table[kInfoAddress] | 1), 1, &code, 1, &status))
        code = 0xFF;
    const std::uint32_t entries = table[kInfoEntries], bytes = table[kInfoEntryBytes];
    const std::uint8_t* entry = table + kInfoFirstEntry;
    if (bytes == 0)
        return 0.0;
    if (rail == VDDC) {
        code |= 0x20;
        if (code == 0xFF)
            return 0.0;
        for (std::uint32_t i = 0; i < entries; ++i)
            if ((entry[i * bytes] | 0x20) == code) {
                m_nPosition[rail] = static_cast<int>(i * bytes);
                return InfoVoltage(rail, i * bytes);
            }
        return 0.0;
    }
    if (code == 0xFF)
        return 0.0;
    for (std::uint32_t p = 0; p < entries * bytes; p += bytes)
        if (entry[p] == code) {
            m_nPosition[rail] = static_cast<int>(p);
            return InfoVoltage(rail, p);
        }
    return 0.0;
}

double CBRANOXBIOSVoltageControl::GetVDDC()
{
    if (m_bUseBranoxVoltageObjectTable)
        return m_pObject[VDDC] ? GetVoltageSetting(m_pObject[VDDC], &m_nPosition[VDDC], 0xFF) : 0.0;
    return m_bVDDCSupported ? ReadInfoRail(VDDC) : 0.0;
}

double CBRANOXBIOSVoltageControl::GetMVDDC()
{
    if (m_bUseBranoxVoltageObjectTable)
        return m_pObject[MVDDC] ? GetVoltageSetting(m_pObject[MVDDC], &m_nPosition[MVDDC], 0xFF) : 0.0;
    return m_bMVDDCSupported ? ReadInfoRail(MVDDC) : 0.0;
}

double CBRANOXBIOSVoltageControl::GetMVDDQ()
{
    if (m_bUseBranoxVoltageObjectTable)
        return m_pObject[MVDDQ] ? GetVoltageSetting(m_pObject[MVDDQ], &m_nPosition[MVDDQ], 0xFF) : 0.0;
    return m_bMVDDQSupported ? ReadInfoRail(MVDDQ) : 0.0;
}

double CBRANOXBIOSVoltageControl::GetVDDCI()
{
    if (m_bUseBranoxVoltageObjectTable)
        return m_pObject[VDDCI] ? GetVoltageSetting(m_pObject[VDDCI], &m_nPosition[VDDCI], 0xFF) : 0.0;
    return m_bVDDCISupported ? ReadInfoRail(VDDCI) : 0.0;
}

bool CBRANOXBIOSVoltageControl::SetRail(int rail, double volts, const char* name)
{
    auto& log = CToolLog::Instance();
    const std::uint8_t type = static_cast<std::uint8_t>(rail + 1);
    if (m_bUseBranoxVoltageObjectTable)
        return m_pObject[rail] ? SetVoltageFromObject(m_pObject[rail], &m_nPosition[rail], type, volts) : false;
    if (!Supported(rail) || !m_pInfoTable[rail])
        return false;
    const std::uint8_t* image = m_pDevice->GetVBIOSImage();
    const std::uint8_t* header = image ? BRANOXBIOS_GetRomHeader(image, m_pDevice->GetVBIOSImageSize()) : nullptr;
    if (!header) {
        if (rail == VDDC || rail == VDDCI)
            log.Error << "BRANOXBIOSVoltageControl::" << name << "() - valid VBIOS ROM image does not exist."
                      << std::endl;
        return false;
    }
    std::uint16_t millivolts = 0;
    if (!ToMillivolts(volts, &millivolts))
        return false;
    const std::uint8_t* table = m_pInfoTable[rail];
    const std::uint32_t entries = table[kInfoEntries], bytes = table[kInfoEntryBytes];
    if (bytes == 0)
        return false;
    // The entry the voltage falls in, found before anything else.
    int target = kNoPosition;
    for (std::uint32_t i = 0; i < entries; ++i)
        if (InfoVoltage(rail, i * bytes) <= volts && volts < InfoVoltage(rail, (i + 1) * bytes))
            target = static_cast<int>(i * bytes);
    if (target == kNoPosition) {
        m_nPosition[rail] = kNoPosition;
        return false;
    }
    if (target == m_nPosition[rail])
        return InfoVoltage(rail, static_cast<std::uint32_t>(target)) != 0.0;
    m_nPosition[rail] = target;
    switch (header[3]) {
    case 2:
        return BRANOXBIOS_SetVoltage(m_pDevice, type, millivolts);
    case 1:
        return BRANOXBIOS_SetVoltageByIndex(m_pDevice, type, static_cast<std::uint8_t>(target / bytes));
    default:
        log.Error << "BRANOXBIOSVoltageControl::" << name << "() - no voltage command for ROM header content revision "
                  << unsigned(header[3]) << std::endl;
        return false;
    }
}

bool CBRANOXBIOSVoltageControl::SetVDDC(double volts)
{
    return SetRail(VDDC, volts, "SetVDDC");
}

bool CBRANOXBIOSVoltageControl::SetMVDDC(double volts)
{
    return SetRail(MVDDC, volts, "SetMVDDC");
}

bool CBRANOXBIOSVoltageControl::SetMVDDQ(double volts)
{
    return SetRail(MVDDQ, volts, "SetMVDDQ");
}

bool CBRANOXBIOSVoltageControl::SetVDDCI(double volts)
{
    return SetRail(VDDCI, volts, "SetVDDCI");
}
