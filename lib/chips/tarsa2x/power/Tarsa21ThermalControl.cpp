// The Tarsa2x thermal control: construction (LM63-class probe, firmware fan query, TMON fuses, floor plan,
// temperature scale) and the temperature readings by sensor type.
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21DataAgentControl.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "controls/DataAgentControl.h"
#include "controls/EfuseControl.h"
#include "controls/GavrelTable.h"
#include "controls/I2CControl.h"
#include "controls/SMUPMControl.h"
#include "controls/i2c/ExternalThermControl.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

#include <cmath>
#include <mutex>

namespace {

int chipOf(CGraphicsDevice* device)
{
    if (device == nullptr)
        return -1;
    const DeviceIdentity id = device->GetDeviceIdentity();
    if (IsTarsa21Device(id))
        return 0;
    if (IsTarsa22Device(id))
        return 1;
    if (IsTarsa23Device(id))
        return 2;
    if (IsTarsa24Device(id))
        return 3;
    return -1;
}

constexpr std::uint32_t kPauseBit = 1u << 10;

} // namespace

CTarsa21ThermalControl::CTarsa21ThermalControl(CGraphicsDevice* device) : CI2CThermalControl(device, false)
{
    auto& log = CToolLog::Instance();
    ProbeLM63();
    CheckTDiodeConnection();
    ThermalDetectionDone = true;
    Kind9DeviceDetected = true;
    ReferenceClock = m_pDevice != nullptr ? m_pDevice->GetReferenceClock() : 0;
    ThermalControlSupported = true;

    if (!FanControlSupported) {
        TempMinMaxSupported = true;
        FanControlSupported = false;
        ManualRPMControl = false;
        if (FirmwareFeatureHigh(0)) {
            FanControlSupported = true;
            TSSFanControlSupported = true;
        }
    } else {
        TempMinMaxSupported = false;
    }
    CGpuSmcControl* smc = m_pDevice != nullptr ? m_pDevice->GetSmcControl() : nullptr;
    if (smc != nullptr) {
        if (smc->is_smc_active() && FirmwareFeatureHigh(0))
            m_bFirmwareFanControlSupported = true;
        log.Debug << "CTarsa21ThermalControl() - m_bFirmwareFanControlSupported = " << m_bFirmwareFanControlSupported
                  << std::endl;
    }
    FirmwareFanControlSupported = m_bFirmwareFanControlSupported;
    log.Debug << "CTarsa21ThermalControl() - CG core clock (XCLK) = " << ReferenceClock << std::endl;
    log.Debug << "CTarsa21ThermalControl() - FirmwareFanControlSupported = " << m_bFirmwareFanControlSupported
              << std::endl;
    log.Debug << "CTarsa21ThermalControl() - TSSFanControlSupported = " << TSSFanControlSupported << std::endl;
    log.Debug << "CTarsa21ThermalControl() - ThermalControlSupported = " << ThermalControlSupported << std::endl;

    TMONOk[0] = TMONOk[1] = true;
    if (IsTMONNotFused() == 0) {
        TMONOk[0] = (Read(REG_TMON_FUSE) & 0x10) == 0;
        log.Debug << "CTarsa21ThermalControl() - TMON fused. TMON0_OK = " << TMONOk[0] << std::endl;
        log.Debug << "CTarsa21ThermalControl() - TMON fused. TMON1_OK = " << TMONOk[1] << std::endl;
    }
    // The fan is the thermal block's from here on, whatever the log line above said.
    TSSFanControlSupported = true;
    I2CFanControlSupported = false;
    SensorLocationMap = hvx::chips::tarsa2x::ThermalFloorPlan(chipOf(m_pDevice));
    IsTMONNotFused();
    TempScale = (Read(REG_SCALE) & (1u << 10)) != 0;
    log.Debug << "CTarsa21ThermalControl() - Temp Scale:" << TempScale << std::endl;
    InitTdiodes();
    InitExternalThermalSensors();
    ResetTMONTrees();
}

CTarsa21ThermalControl::~CTarsa21ThermalControl()
{
    TDiodeSensor.reset();
    ExternalSensors.clear();
    MemVRSensor0.reset();
    MemVRSensor1.reset();
}

std::uint32_t CTarsa21ThermalControl::Read(std::uint32_t index)
{
    return m_pDevice->MMRegRead32(index);
}

void CTarsa21ThermalControl::Write(std::uint32_t index, std::uint32_t value)
{
    m_pDevice->MMRegWrite32(index, value);
}

bool CTarsa21ThermalControl::ProbeLM63()
{
    CI2CControl* i2c = m_pDevice != nullptr ? m_pDevice->GetI2CControl() : nullptr;
    if (i2c == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    std::lock_guard<std::recursive_mutex> transaction(i2c->TransactionMutex());
    const std::vector<std::int32_t> lines = i2c->m_vI2CLines;
    for (std::int32_t line : lines) {
        log.Debug << "CI2CThermalControl::CI2CThermalControl() - Detecting LM63 on DDC line " << line << std::endl;
        std::uint8_t bytes[2] = {0x98, 0xFE};
        std::uint32_t status = 0;
        i2c->SetDDCLine(line);
        i2c->SetData(2, bytes, 2, &status);
        i2c->GetData(0x99, 1, bytes, 1, &status);
        i2c->FreeBus(&status);
        if (bytes[0] != 0x01)
            continue;
        LM6xDetected = true;
        DDCLine = line;
        LM6xAddress = 0x98;
        // The base's register transfers use these.
        m_I2CLine = static_cast<std::uint32_t>(line);
        I2CAddress = 0x98;
        log.Debug << "CI2CThermalControl::CI2CThermalControl() - Detected LM6x or compatible on DDC line  " << std::hex
                  << line << std::dec << std::endl;
        return true;
    }
    return false;
}

bool CTarsa21ThermalControl::SendFirmware(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result)
{
    auto* smc = dynamic_cast<CTarsa21SMCControl*>(m_pDevice != nullptr ? m_pDevice->GetSmcControl() : nullptr);
    std::uint32_t status = 0;
    return smc != nullptr && smc->send_cmd_return_value(message, argument, result, &status);
}

bool CTarsa21ThermalControl::FirmwareFeatureHigh(std::uint32_t bit)
{
    std::uint32_t value = 0;
    return SendFirmware(MSG_RUNNING_FEATURES_HIGH, nullptr, &value) && (value >> bit & 1u) != 0;
}

std::uint32_t CTarsa21ThermalControl::IsTMONNotFused()
{
    if (!TMONNotFusedValid) {
        TMONNotFusedCache = (Read(REG_FUSED) & (1u << 22)) == 0 ? 1u : 0u;
        TMONNotFusedValid = true;
    }
    return TMONNotFusedCache;
}

bool CTarsa21ThermalControl::IsRDIExposeExternalSupported()
{
    if (!RDIExposeExternal)
        RDIExposeExternal = chipOf(m_pDevice) == 2;
    return *RDIExposeExternal;
}

bool CTarsa21ThermalControl::ConvertTemperatureCode(std::uint32_t code, double* celsius)
{
    *celsius = ConvertTemperatureCode(code);
    return true;
}

double CTarsa21ThermalControl::ConvertTemperatureCode(std::uint32_t code) const
{
    code &= 0xFFF;
    if (TempScale)
        return (code <= 0x7FF ? static_cast<double>(code) : static_cast<double>(code) - 4096.0) * 0.25;
    if (code > 0x7FF)
        code = 0x7FF;
    return code * 0.125 - 49.0;
}

bool CTarsa21ThermalControl::GetThermalSensorReadingDirect(THERMAL_SENSOR_TYPE sensor, double* value)
{
    auto& log = CToolLog::Instance();
    if (Read(REG_PAUSE) & kPauseBit) {
        log.Warning << "CTarsa21ThermalControl::GetThermalSensorReadingDirect() is Paused " << std::endl;
        return false;
    }
    std::uint32_t reg = 0;
    if (sensor >= 51 && sensor <= 82)
        reg = REG_TMON0_RDI + static_cast<std::uint32_t>(sensor - 51);
    else if (sensor >= 83 && sensor <= 114)
        reg = REG_TMON1_RDI + static_cast<std::uint32_t>(sensor - 83);
    else if (sensor == 48)
        reg = REG_TMON0_INTERNAL;
    else if (sensor == 49)
        reg = REG_TMON1_INTERNAL;
    else {
        log.Error << "CTarsa21ThermalControl::GetThermalSensorReadingDirect() - thermal sensor ID = "
                  << static_cast<std::int32_t>(sensor) << " not recognized." << std::endl;
        return false;
    }
    *value = ConvertTemperatureCode((Read(reg) >> 12) & 0xFFF);
    return true;
}

bool CTarsa21ThermalControl::GetCTFRDISensor(THERMAL_SENSOR_TYPE* sensor)
{
    const std::uint32_t index = (Read(REG_CTF) >> 20) & 0xFF;
    if (index > 64)
        return false;
    *sensor = static_cast<THERMAL_SENSOR_TYPE>(51 + index);
    if (index < 32)
        return TMONOk[0];
    if (index < 64)
        return TMONOk[1];
    return false;
}

bool CTarsa21ThermalControl::ThermalSensorSupported(THERMAL_SENSOR_TYPE sensor)
{
    switch (static_cast<std::int32_t>(sensor)) {
    case 35:
    case 36:
    case 37:
    case 38:
    case 147:
    case 148:
    case 150:
    case 158:
        return true;
    case 39:
        return TDiodeSensor != nullptr;
    case 149:
        return false;
    case 151:
    case 152:
    case 153:
    case 154:
        return false;
    case 155:
        return MemVRSensor0 != nullptr;
    case 156:
        return MemVRSensor1 != nullptr;
    case 157:
        return !ExternalSensors.empty();
    default:
        break;
    }
    if (SensorLocationMap.count(sensor) == 0)
        return false;
    if (DataAgentMode)
        if (CDataAgentControl* agent = m_pDevice->GetDataAgentControl())
            agent->EnableItem(sensor - 37, true);
    return true;
}

bool CTarsa21ThermalControl::ThermalSensorValid(THERMAL_SENSOR_TYPE sensor)
{
    const std::int32_t type = sensor;
    if ((type >= 35 && type <= 39) || type == 147 || type == 148)
        return true;
    if (type == 155)
        return MemVRSensor0 != nullptr;
    if (type == 156)
        return MemVRSensor1 != nullptr;
    if (type == 150) {
        THERMAL_SENSOR_TYPE ctf = sensor;
        if (!GetCTFRDISensor(&ctf))
            return false;
        return ThermalSensorValid(ctf);
    }
    if (type >= 51 && type <= 82)
        return TMONOk[0];
    if (type >= 83 && type <= 114)
        return TMONOk[1];
    return false;
}

bool CTarsa21ThermalControl::Gradient(THERMAL_SENSOR_TYPE sensor, double* value)
{
    std::int32_t first = 0;
    if (ThermalSensorValid(static_cast<THERMAL_SENSOR_TYPE>(51)))
        first = 51;
    else if (ThermalSensorValid(static_cast<THERMAL_SENSOR_TYPE>(83)))
        first = 83;
    else
        return false;
    // Tarsa24 lacks the RDIL12..15 and RDIR12..15 inputs of TMON0.
    const bool skipMissing = chipOf(m_pDevice) == 3 && first == 51;
    double maximum = -4096.0, minimum = 4096.0;
    bool maxHit = false, minHit = false;
    for (std::int32_t type = first; type < first + 32; ++type) {
        if (skipMissing && ((type >= 63 && type <= 66) || (type >= 79 && type <= 82)))
            continue;
        double reading = 0.0;
        if (!GetThermalSensorReadingDirect(static_cast<THERMAL_SENSOR_TYPE>(type), &reading))
            continue;
        if (reading > maximum)
            maximum = reading, maxHit = true;
        if (reading < minimum)
            minimum = reading, minHit = true;
    }
    if (sensor == 147) {
        double firstReading = 0.0;
        if (!maxHit || !GetThermalSensorReadingDirect(static_cast<THERMAL_SENSOR_TYPE>(first), &firstReading))
            return false;
        *value = maximum - firstReading;
        return true;
    }
    if (!maxHit || !minHit)
        return false;
    *value = maximum - minimum;
    return true;
}

bool CTarsa21ThermalControl::MemVRTemperature(THERMAL_SENSOR_TYPE sensor, double* value)
{
    auto& log = CToolLog::Instance();
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    if (smc != nullptr) {
        const bool enabled = smc->is_smc_active() && FirmwareFeatureHigh(1);
        log.Debug << "CTarsa21ThermalControl() - smuThermalEnabled = " << enabled << std::endl;
        if (enabled) {
            CSMUPMControl* pm = m_pDevice->GetSMUPMControl();
            if (pm == nullptr)
                return false;
            // The PM table's layout is chosen and its interface started on first use.
            char error[256] = {};
            if ((!pm->IsConfigured() && !pm->ParseConfigFile(nullptr, error)) ||
                (!pm->IsPMDataInterfaceStarted() && !pm->StartPMDataInterface(1)))
                return false;
            const std::int32_t index = pm->GetVariableIndex(sensor == 155 ? "T_vr_mem0" : "T_vr_mem1", 0);
            float reading = 0.0f;
            if (index < 0 || !pm->GetVariableValue(index, &reading))
                return false;
            *value = reading;
            return true;
        }
    }
    CExternalThermControl* source = sensor == 155 ? MemVRSensor0.get() : MemVRSensor1.get();
    return source != nullptr && source->GetTemperature(*value);
}

bool CTarsa21ThermalControl::GetThermalSensorReading(THERMAL_SENSOR_TYPE sensor, double* value)
{
    auto& log = CToolLog::Instance();
    const std::int32_t type = sensor;
    switch (type) {
    case 35:
        *value = Read(REG_BLOCK_TEMPS) & 0x1FF;
        return true;
    case 36:
        *value = (Read(REG_BLOCK_TEMPS) >> 9) & 0x1FF;
        return true;
    case 37: {
        CGavrelTable* table = m_pDevice->GetGavrelTable();
        std::uint32_t shutdown = 0;
        if (table == nullptr || !table->GetSoftwareShutdownTemp(&shutdown))
            return false;
        *value = static_cast<std::int32_t>(shutdown);
        return true;
    }
    case 38:
        *value = static_cast<std::int32_t>((Read(REG_OFFSET_TEMP) >> 6) & 0xFF) - 49;
        return true;
    case 39:
        return TDiodeSensor != nullptr && TDiodeSensor->GetTemperature(*value);
    case 147:
    case 148:
        return Gradient(sensor, value);
    case 149:
        // The family's firmware offers no temperature query.
        return false;
    case 151:
    case 152:
    case 153:
    case 154:
        return false;
    case 155:
    case 156:
        return MemVRTemperature(sensor, value);
    default:
        break;
    }
    if (type == 150) {
        if (!GetCTFRDISensor(&sensor)) {
            log.Error << "CTarsa21ThermalControl()::GetThermalSensorReading() - id " << static_cast<std::int32_t>(sensor)
                      << " not recognized for CTF_RDI" << std::endl;
            return false;
        }
    }
    if (DataAgentMode) {
        CDataAgentControl* agent = m_pDevice->GetDataAgentControl();
        double mean = 0.0;
        if (agent == nullptr || !agent->GetItemValue(sensor - 37, &mean))
            return false;
        // A mean of exactly 0.0 is no sample yet: the register answers.
        if (mean != 0.0) {
            *value = mean;
            return true;
        }
    }
    return GetThermalSensorReadingDirect(sensor, value);
}

bool CTarsa21ThermalControl::GetExtSensorReading(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, double* celsius)
{
    if (sensor == 157)
        return number < ExternalSensors.size() && ExternalSensors[number] != nullptr &&
               ExternalSensors[number]->GetTemperature(*celsius);
    if (sensor == 158)
        return CalibratedTemperature(celsius);
    return false;
}

bool CTarsa21ThermalControl::GetExtSensorName(THERMAL_SENSOR_TYPE, std::uint32_t number, std::string* name)
{
    return number < ExternalSensors.size() && ExternalSensors[number] != nullptr && name != nullptr &&
           ExternalSensors[number]->GetSensorName(*name);
}

// The calibrated on-die sensor: the monitors paused while SMN index 0xBB is read, the pause bit put back as
// it was, the raw code calibrated with the fused gain, curvature and offsets.
bool CTarsa21ThermalControl::CalibratedTemperature(double* value)
{
    const std::uint32_t pause = Read(REG_PAUSE);
    Write(REG_PAUSE, pause | kPauseBit);
    m_pDevice->MicroSecondDelay(2000);
    const std::uint32_t savedIndex = m_pDevice->ReadSMNReg32(0x59C00);
    m_pDevice->WriteSMNReg32(0x59C00, 0xBB);
    const std::uint32_t raw = m_pDevice->ReadSMNReg32(0x59C08);
    m_pDevice->WriteSMNReg32(0x59C00, savedIndex);
    const std::uint32_t now = Read(REG_PAUSE);
    Write(REG_PAUSE, (now & ~kPauseBit) | (pause & kPauseBit));
    const std::uint32_t j = raw & 0x7FF;
    CEfuseControl* efuse = m_pDevice->GetEfuseControl();
    // Without fuses the code has no known unit: no reading.
    if (efuse == nullptr)
        return false;
    auto fuse = [&](std::uint32_t first, std::uint32_t last, std::uint32_t* out) {
        std::uint64_t v = 0;
        if (!efuse->ReadByIndex(first, last, v))
            return false;
        *out = static_cast<std::uint32_t>(v);
        return true;
    };
    std::uint32_t present = 0, l = 0, n = 0, o1 = 0, u = 0, o2 = 0, unused = 0;
    if (!fuse(0x9407, 0x9407, &present) || present == 0)
        return false;
    const bool all = fuse(0x9408, 0x9413, &l) & fuse(0x9415, 0x941A, &n) & fuse(0x941B, 0x9425, &o1) &
                     fuse(0x9426, 0x9430, &u) & fuse(0x9431, 0x943B, &o2);
    if (!fuse(0x843C, 0x8442, &unused) || !all)
        return false;
    const float diff = static_cast<float>(static_cast<std::int32_t>(j) - static_cast<std::int32_t>(u));
    const float t = static_cast<float>(j) * static_cast<float>(l) * std::ldexp(1.0f, -11) -
                    static_cast<float>(n) * diff * diff * std::ldexp(1.0f, -16) - static_cast<float>(o1 + o2);
    *value = static_cast<double>(t) * 0.25;
    return true;
}

void CTarsa21ThermalControl::ResetTempMinMax()
{
    const std::uint32_t value = Read(REG_CTF);
    Write(REG_CTF, value & ~(1u << 9));
    Write(REG_CTF, value | (1u << 9));
    Write(REG_CTF, value & ~(1u << 9));
}

double CTarsa21ThermalControl::GetTempMin()
{
    return (Read(REG_MIN_MAX) >> 16) & 0x1FF;
}

double CTarsa21ThermalControl::GetTempMax()
{
    return Read(REG_MIN_MAX) & 0x1FF;
}

bool CTarsa21ThermalControl::GetChipDimension(double* xMin, double* yMin, double* xMax, double* yMax)
{
    static const double kDims[4][4] = {{-9000.0, -14000.0, 9000.0, 14000.0},
                                       {-8930.1961, -9381.99, 8930.1961, 9381.99},
                                       {-8930.1961, -9381.99, 8930.1961, 9381.99},
                                       {-4430.1961, -6381.99, 4430.1961, 6381.99}};
    const int chip = chipOf(m_pDevice);
    if (chip >= 0) {
        *xMin = kDims[chip][0], *yMin = kDims[chip][1], *xMax = kDims[chip][2], *yMax = kDims[chip][3];
    }
    return true;
}

bool CTarsa21ThermalControl::GetSensorLocation(std::uint32_t sensor, double* x, double* y)
{
    *x = 0.0, *y = 0.0;
    const auto found = SensorLocationMap.find(static_cast<std::int32_t>(sensor));
    if (found == SensorLocationMap.end() || !found->second)
        return false;
    *x = found->second->first, *y = found->second->second;
    return true;
}

bool CTarsa21ThermalControl::SetDataAgentMode(bool on)
{
    DataAgentMode = on;
    if (auto* agent = dynamic_cast<CTarsa21DataAgentControl*>(m_pDevice->GetDataAgentControl()))
        agent->SetAveragedMode(on);
    return true;
}
