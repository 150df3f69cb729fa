// The Tarsa2x thermal-monitor data interface: the layout of the chip, the sensor-name map, and every variable
// read live from the sensor its labels name.
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/power/Tarsa21ThermalLayouts.h"
#include "controls/i2c/ExternalThermControl.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

constexpr std::int32_t kExternalSensorType = 157;

// The version a layout text declares, 0 when its first lines carry none.
std::uint32_t layoutVersion(const char* const* text)
{
    for (std::size_t i = 0; text[i] != nullptr; ++i) {
        char line[1024];
        std::snprintf(line, sizeof line, "%s", text[i]);
        if (std::strlen(line) <= 2)
            return 0;
        CThermalControl::TrimTrailingBlanks(line);
        const char* marker = std::strstr(line, "//$$");
        if (marker == nullptr || std::strstr(marker, "VERSION =") == nullptr)
            continue;
        const char* equals = std::strchr(marker, '=');
        return static_cast<std::uint32_t>(std::strtoul(equals + 1, nullptr, 16));
    }
    return 0;
}

} // namespace

CThermalControl::THERMAL_SENSOR_TYPE CTarsa21ThermalControl::LookupSensorType(const std::string& group,
                                                                            const std::string& parameter)
{
    static const std::map<std::string, THERMAL_SENSOR_TYPE> kMap = [] {
        std::map<std::string, THERMAL_SENSOR_TYPE> map;
        for (int m = 0; m <= 2; ++m) {
            for (int n = 0; n < 16; ++n)
                map.emplace("TMON" + std::to_string(m) + "_RDIL" + std::to_string(n),
                            static_cast<THERMAL_SENSOR_TYPE>(51 + 32 * m + n));
            for (int n = 0; n < 16; ++n)
                map.emplace("TMON" + std::to_string(m) + "_RDIR" + std::to_string(n),
                            static_cast<THERMAL_SENSOR_TYPE>(67 + 32 * m + n));
        }
        map.emplace("TDIODE_LM96163", static_cast<THERMAL_SENSOR_TYPE>(39));
        map.emplace("TDIODE_EMC1412", static_cast<THERMAL_SENSOR_TYPE>(39));
        for (const char* name : {"EMC1412_F8", "EMC1412_B8", "TMP102A_90", "TMP102A_92", "MAX31875_90", "MAX31875_92",
                                 "MAX31875_94"})
            map.emplace(std::string("EXT_SEN_") + name, static_cast<THERMAL_SENSOR_TYPE>(kExternalSensorType));
        return map;
    }();
    const auto found = kMap.find(group + "_" + parameter);
    return found != kMap.end() ? found->second : THERMAL_SENSOR_NONE;
}

bool CTarsa21ThermalControl::StartTMONDataInterface()
{
    if (m_pDevice == nullptr)
        CToolLog::Instance().Error << "CTarsa21ThermalControl::StartTMONDataInterface() - Invalid device." << std::endl;
    return false;
}

bool CTarsa21ThermalControl::GetConfigStructure(char* errorBuffer)
{
    auto& log = CToolLog::Instance();
    if (errorBuffer != nullptr)
        errorBuffer[0] = '\0';
    m_nTableVersion = 0;
    std::uint32_t expected = 0;
    if (m_pDevice != nullptr) {
        const DeviceIdentity id = m_pDevice->GetDeviceIdentity();
        expected = IsTarsa21Device(id) ? 0x21 : IsTarsa22Device(id) ? 0x22 : IsTarsa23Device(id) ? 0x23
                 : IsTarsa24Device(id) ? 0x24 : 0;
    }
    try {
        for (std::size_t i = 0; tarsa2x_thermal_data_struct_list[i] != nullptr; ++i) {
            if (expected != 0 && layoutVersion(tarsa2x_thermal_data_struct_list[i]) == expected) {
                ChooseText(tarsa2x_thermal_data_struct_list[i], tarsa2x_thermal_data_map_list[i],
                           kTarsa2xThermalMapPairs, static_cast<std::int32_t>(expected));
                return true;
            }
        }
    } catch (const std::exception&) {
        const char* text = "Error: can not detect valid TMON data table version in the system.\n";
        if (errorBuffer != nullptr)
            std::strcpy(errorBuffer, text);
        log.Error << "CTarsa21ThermalControl::GetConfigStructure() - " << text << std::endl;
        m_pLayoutText = nullptr;
        return false;
    }
    log.Debug << "CTarsa21ThermalControl::GetConfigStructure() - tmon data structure not found." << std::endl;
    m_pLayoutText = nullptr;
    return false;
}

// A board-sensor variable reads the detected sensor its label names (part and address); others by type.
bool CTarsa21ThermalControl::ReadVariable(const VariableDescriptor& descriptor, double* reading)
{
    const THERMAL_SENSOR_TYPE type = LookupSensorType(descriptor.GroupLabel, descriptor.ParameterLabel);
    if (type == kExternalSensorType) {
        for (std::size_t i = 0; i < ExternalSensorLabels.size() && i < ExternalSensors.size(); ++i)
            if (ExternalSensorLabels[i] == descriptor.ParameterLabel)
                return ThermalSensorSupported(type) && GetExtSensorReading(type, static_cast<std::uint32_t>(i), reading);
        return false;
    }
    return ThermalSensorSupported(type) && GetThermalSensorReading(type, reading);
}

bool CTarsa21ThermalControl::GetVariableValue(std::int32_t index, float* value)
{
    auto& log = CToolLog::Instance();
    if (value == nullptr) {
        log.Error << "CTarsa21ThermalControl::GetVariableValue() - Output buffer not specified." << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        log.Error << "CTarsa21ThermalControl::GetVariableValue() - Variable index " << index << " is out of range (0 - "
                  << GetVariableCount() << ") or list is empty." << std::endl;
        return false;
    }
    if (m_VariableBuffer.empty()) {
        log.Error << "CTarsa21ThermalControl::GetVariableValue() : Max size variable buffer is not allocated !"
                  << std::endl;
        return false;
    }
    VariableDescriptor descriptor{};
    double reading = -99.0;
    if (!GetParamConfigByIndex(index, &descriptor) || !ReadVariable(descriptor, &reading))
        return false;
    *value = static_cast<float>(reading);
    return true;
}

bool CTarsa21ThermalControl::GetVariableValueString(std::int32_t index, char* buffer, std::size_t capacity)
{
    auto& log = CToolLog::Instance();
    if (m_pDevice == nullptr) {
        log.Error << "CTarsa21ThermalControl::GetVariableValueString() - invalid device!" << std::endl;
        return false;
    }
    if (buffer == nullptr || capacity == 0) {
        log.Error << "CTarsa21ThermalControl::GetVariableValueString() - Output buffer not specified." << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        log.Error << "CTarsa21ThermalControl::GetVariableValueString() - Variable index " << index
                  << " is out of range (0 - " << GetVariableCount() << ") or list is empty." << std::endl;
        return false;
    }
    if (m_VariableBuffer.empty()) {
        log.Error << "CTarsa21ThermalControl::GetVariableValueString() : Max size variable buffer is not allocated !"
                  << std::endl;
        return false;
    }
    auto* thermal = dynamic_cast<CTarsa21ThermalControl*>(m_pDevice->GetThermalControl());
    if (thermal == nullptr) {
        log.Error << "CTarsa21ThermalControl::GetVariableValueString() - Failed to get thermal control" << std::endl;
        return false;
    }
    VariableDescriptor descriptor{};
    double reading = -99.0;
    if (!GetParamConfigByIndex(index, &descriptor) || !thermal->ReadVariable(descriptor, &reading))
        return false;
    int written = 0;
    if (descriptor.Type == 0)
        written = std::snprintf(buffer, capacity, "%.*f", descriptor.Precision, static_cast<double>(static_cast<float>(reading)));
    else if (descriptor.Type == 1)
        written = std::snprintf(buffer, capacity, "%.*f", descriptor.Precision, reading);
    else {
        log.Error << "CTarsa21ThermalControl::GetVariableValueString() : Unsupported variable type" << descriptor.Type
                  << std::endl;
        return false;
    }
    // A text that does not fit the caller's buffer is no value.
    return written >= 0 && static_cast<std::size_t>(written) < capacity;
}
