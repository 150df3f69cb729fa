// The hardware voltage control: the voltage object table walk, regulator creation and the four rails.
#include "controls/HardwareVoltageControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "controls/I2CVoltageControl.h"
#include "controls/VbiosTables.h"

#include <cmath>
#include <ios>
#include <vector>

std::uint32_t CHardwareVoltageControl::CDevRegAccess::Read(std::uint32_t reg)
{
    return hvx::controls::MMRead32(m_pDevice, reg);
}

void CHardwareVoltageControl::CDevRegAccess::Write(std::uint32_t reg, std::uint32_t value)
{
    hvx::controls::MMWrite32(m_pDevice, reg, value);
}

CHardwareVoltageControl::CHardwareVoltageControl(CGraphicsDevice* device)
    : CGraphicsVoltageControl(device), m_RegAccess(device)
{
}

CHardwareVoltageControl::CHardwareVoltageControl(const CHardwareVoltageControl& other) = default;

// The drivers are shared with every clone; the last owner deletes them.
CHardwareVoltageControl::~CHardwareVoltageControl() = default;

CHardwareVoltageControl* CHardwareVoltageControl::Clone()
{
    return new CHardwareVoltageControl(*this);
}

std::int32_t CHardwareVoltageControl::TranslateDDCLine(std::uint8_t code)
{
    static const std::int32_t kLines[8] = {1, 2, 3, 4, 5, 7, 8, 6};
    return code >= 0x90 && code <= 0x97 ? kLines[code - 0x90] : -1;
}

void CHardwareVoltageControl::ParseVoltageObjectTable()
{
    if (m_bParsed)
        return;
    auto& log = CToolLog::Instance();
    const std::uint8_t* image = hvx::controls::VBIOSImage(m_pDevice);
    const std::uint32_t imageSize = hvx::controls::VBIOSImageSize(m_pDevice);
    if (image == nullptr) {
        m_bParsed = true;
        return;
    }
    if (const std::uint8_t* header = hvx::controls::RomHeader(image, imageSize)) {
        log.Debug << "branox_rom_header->sHeader.ucTableContentRevision = " << unsigned(header[3]) << std::endl;
        log.Debug << "branox_rom_header->sHeader.ucTableFormatRevision = " << unsigned(header[2]) << std::endl;
    }
    const hvx::controls::DataTable table =
        hvx::controls::FindDataTable(image, imageSize, hvx::controls::kVoltageObjectInfoEntry);
    if (!table || table.available < 4) {
        m_bParsed = true;
        return;
    }
    m_pVoltageObjectTable = table.data;
    const std::uint8_t* t = table.data;
    const std::uint32_t structureSize = t[0] | (t[1] << 8);
    log.Debug << "voltage_object_info_ptr->sHeader.ucTableContentRevision = " << unsigned(t[3]) << std::endl;
    log.Debug << "voltage_object_info_ptr->sHeader.ucTableFormatRevision = " << unsigned(t[2]) << std::endl;
    log.Debug << "voltage_object_info_ptr = " << static_cast<const void*>(t) << std::endl;
    log.Debug << "VoltageObjectInfoSize = " << structureSize << std::endl;
    if (structureSize != 0) {
        m_bObjectTableUsed = false;
        log.Debug << "Object Info Table being used, pVoltageObjectInfo = 0x" << std::hex
                  << reinterpret_cast<std::uintptr_t>(t) << std::dec << std::endl;
        // The walk stays inside both the table's declared size and the image; an object that does not fit
        // whole ends it.
        const std::uint32_t limit = structureSize < table.available ? structureSize : table.available;
        std::uint32_t offset = 4;
        while (offset < limit) {
            if (offset + 7 > limit)
                break;
            const std::uint8_t* object = t + offset;
            const std::uint8_t type = object[0];
            const std::uint8_t mode = object[1];
            const std::uint32_t objectSize = object[2] | (object[3] << 8);
            log.Debug << "ucVoltageType = " << unsigned(type) << std::endl;
            log.Debug << "ucVoltageMode  = 0x" << std::hex << unsigned(mode) << std::dec << std::endl;
            if (mode == 3) {
                m_bObjectTableUsed = true;
                switch (type) {
                case 1:
                    m_pVDDCObject = object;
                    m_bVDDCSupported = true;
                    break;
                case 2:
                    m_pMVDDCObject = object;
                    m_bMVDDCSupported = true;
                    break;
                case 3:
                    m_pMVDDQObject = object;
                    m_bMVDDQSupported = true;
                    break;
                case 4:
                    m_pVDDCIObject = object;
                    m_bVDDCISupported = true;
                    break;
                default:
                    break;
                }
            }
            if (objectSize == 0)
                break;
            offset += objectSize;
        }
    }
    if (m_bObjectTableUsed) {
        if (m_bVDDCSupported && m_pVDDCObject) {
            m_nVDDCKind = m_pVDDCObject[4];
            m_pVDDCRegulator = CreateRegulator(m_pVDDCObject, 1);
        }
        if (m_bVDDCISupported && m_pVDDCIObject) {
            m_nVDDCIKind = m_pVDDCIObject[4];
            m_pVDDCIRegulator = CreateRegulator(m_pVDDCIObject, m_nVDDCKind == 14 ? 2 : 1);
        }
        if (m_bMVDDCSupported && m_pMVDDCObject) {
            m_nMVDDCKind = m_pMVDDCObject[4];
            m_pMVDDCRegulator = CreateRegulator(m_pMVDDCObject, 1);
        }
        if (m_bMVDDQSupported && m_pMVDDQObject) {
            m_nMVDDQKind = m_pMVDDQObject[4];
            m_pMVDDQRegulator = CreateRegulator(m_pMVDDQObject, 1);
        }
    }
    m_bParsed = true;
}

std::shared_ptr<CI2CVoltageControl> CHardwareVoltageControl::CreateRegulator(const std::uint8_t* object,
                                                                             std::uint32_t loop)
{
    const std::int32_t line = TranslateDDCLine(object[5]);
    if (line < 0) {
        CToolLog::Instance().Error
            << "BRANOXBIOSVoltageControl::TranslateDDCLine() - cannot decode value of ucVoltageControlI2cLine"
            << std::endl;
        return nullptr;
    }
    RegulatorSpec spec;
    spec.device = m_pDevice;
    spec.i2c = hvx::controls::I2CControlOf(m_pDevice);
    spec.line = static_cast<std::uint32_t>(line);
    spec.address = object[6];
    spec.loop = loop;
    std::unique_ptr<CI2CVoltageControl> driver = hvx::controls::CreateRegulator(object[4], spec);
    if (!driver || !driver->Detect())
        return nullptr;
    return std::shared_ptr<CI2CVoltageControl>(std::move(driver));
}

bool CHardwareVoltageControl::Detect()
{
    ParseVoltageObjectTable();
    m_bVDDCSupported = m_pVDDCRegulator != nullptr;
    m_bVDDCISupported = m_pVDDCIRegulator != nullptr;
    m_bMVDDCSupported = m_pMVDDCRegulator != nullptr;
    m_bMVDDQSupported = m_pMVDDQRegulator != nullptr;
    if (m_pVDDCRegulator || m_pVDDCIRegulator || m_pMVDDCRegulator || m_pMVDDQRegulator)
        m_bDetected = true;
    CToolLog::Instance().Debug << "CHardwareVoltageControl::Detect() = " << m_bDetected << std::endl;
    return m_bDetected;
}

double CHardwareVoltageControl::ReadDriver(CI2CVoltageControl* driver)
{
    if (driver == nullptr)
        return 0.0;
    double volts = 0.0;
    return driver->GetVolt(&volts) ? volts : 0.0;
}

bool CHardwareVoltageControl::CheckRequest(CI2CVoltageControl* driver, double volts, const char* operation)
{
    bool ok = !std::isnan(volts) && volts >= 0.0;
    if (ok) {
        std::vector<std::int32_t> list(1024);
        std::int32_t count = 0;
        if (driver->GetVoltageList(list.data(), static_cast<std::uint32_t>(list.size()), &count) && count > 0) {
            std::int32_t low = list[0], high = list[0];
            for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(list.size()); ++i) {
                low = std::min(low, list[i]);
                high = std::max(high, list[i]);
            }
            const double millivolts = volts * 1000.0;
            ok = millivolts >= low - 0.5 && millivolts <= high + 0.5;
        }
    }
    if (!ok)
        CToolLog::Instance().Error << "CHardwareVoltageControl::" << operation
                                   << "() - voltage out of range : " << volts << std::endl;
    return ok;
}

bool CHardwareVoltageControl::SetDriver(CI2CVoltageControl* driver, double volts, const char* operation)
{
    if (driver == nullptr || !CheckRequest(driver, volts, operation))
        return false;
    return driver->SetVolt(volts);
}

double CHardwareVoltageControl::GetVDDC()
{
    if (!m_pVDDCRegulator)
        return 0.0;
    double volts = 0.0;
    const bool ok = m_pVDDCRegulator->GetVolt(&volts);
    CToolLog::Instance().Debug << "CHardwareVoltageControl::GetVDDC(), this = " << static_cast<const void*>(this)
                               << ", volt = " << volts << ", status = " << ok << ", device = ("
                               << hvx::controls::BusNumber(m_pDevice) << "," << hvx::controls::DevFn(m_pDevice) << ")"
                               << std::endl;
    return ok ? volts : 0.0;
}

bool CHardwareVoltageControl::SetVDDC(double volts)
{
    if (!m_pVDDCRegulator)
        return false;
    const bool ok = SetDriver(m_pVDDCRegulator.get(), volts, "SetVDDC");
    CToolLog::Instance().Debug << "CHardwareVoltageControl::SetVDDC(), this = " << static_cast<const void*>(this)
                               << ", volt = " << volts << ", status = " << ok << std::endl;
    return ok;
}

double CHardwareVoltageControl::GetVDDCI()
{
    CToolLog::Instance().Debug << "CHardwareVoltageControl::GetVDDCI(), this = " << static_cast<const void*>(this)
                               << std::endl;
    return ReadDriver(m_pVDDCIRegulator.get());
}

bool CHardwareVoltageControl::SetVDDCI(double volts)
{
    return SetDriver(m_pVDDCIRegulator.get(), volts, "SetVDDCI");
}
double CHardwareVoltageControl::GetMVDDC()
{
    return ReadDriver(m_pMVDDCRegulator.get());
}
bool CHardwareVoltageControl::SetMVDDC(double volts)
{
    return SetDriver(m_pMVDDCRegulator.get(), volts, "SetMVDDC");
}
double CHardwareVoltageControl::GetMVDDQ()
{
    return ReadDriver(m_pMVDDQRegulator.get());
}
bool CHardwareVoltageControl::SetMVDDQ(double volts)
{
    return SetDriver(m_pMVDDQRegulator.get(), volts, "SetMVDDQ");
}

bool CHardwareVoltageControl::GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count,
                                             std::int32_t rail)
{
    CI2CVoltageControl* driver = nullptr;
    switch (rail) {
    case 0:
        CToolLog::Instance().Debug << "CHardwareVoltageControl::GetVoltageLisst VDDC " << std::endl;
        driver = m_pVDDCRegulator.get();
        break;
    case 1:
        CToolLog::Instance().Debug << "CHardwareVoltageControl::GetVoltagelist VDDCI " << std::endl;
        driver = m_pVDDCIRegulator.get();
        break;
    case 2:
        driver = m_pMVDDCRegulator.get();
        break;
    case 3:
        driver = m_pMVDDQRegulator.get();
        break;
    default:
        return false;
    }
    return driver != nullptr && driver->GetVoltageList(values, capacity, count);
}

bool CHardwareVoltageControl::GetVDDCRegulatorKind(std::uint8_t* kind)
{
    ParseVoltageObjectTable();
    if (!m_bVDDCSupported || !m_bObjectTableUsed)
        return false;
    if (kind)
        *kind = m_nVDDCKind;
    return true;
}
