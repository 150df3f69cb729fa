// The thermal family of the second-generation interface: thermal monitors and their force switch, the
// configuration word, the tuning parameters of the power-state table and the external sensors.
#include <cstring>
#include <ostream>
#include <string>

#include "access/ToolLog.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/ThermalControl.h"

namespace hvx::api::mq2 {
namespace {

// The graphics device of a handle, or null with the "dev = ... invalid." line.
CGraphicsDevice* deviceOrLine(const char* name, std::uint32_t handle)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        CToolLog::Instance().Debug << name << "() - dev = " << handle << " invalid." << std::endl;
        return nullptr;
    }
    return device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS ? dynamic_cast<CGraphicsDevice*>(device)
                                                                       : nullptr;
}

// The thermal control of a handle (null for another kind or none); found says whether a device was named.
CThermalControl* thermalOf(const char* name, std::uint32_t handle, bool& found)
{
    found = CTool::Instance().GetDeviceFromHandle(handle) != nullptr;
    CGraphicsDevice* device = deviceOrLine(name, handle);
    return device ? device->GetThermalControl() : nullptr;
}

template <class Body> std::int32_t guardedCall(const char* name, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        return body();
    });
}

// The sensor type of an external-sensor kind: 1 and 2 the two groups, 3 the single sensor.
bool sensorType(std::uint32_t kind, bool allowSingle, CThermalControl::THERMAL_SENSOR_TYPE& type)
{
    switch (kind) {
    case 1:
        type = static_cast<CThermalControl::THERMAL_SENSOR_TYPE>(157);
        return true;
    case 2:
        type = static_cast<CThermalControl::THERMAL_SENSOR_TYPE>(158);
        return true;
    case 3:
        type = static_cast<CThermalControl::THERMAL_SENSOR_TYPE>(39);
        return allowSingle;
    default:
        return false;
    }
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api::mq2;

extern "C" {

int32_t MQ2_VCTF_GetTMONCapabilities(uint32_t handle, uint32_t tmon, uint32_t* capabilities)
{
    return guardedCall("MQ2_VCTF_GetTMONCapabilities", [&]() -> std::int32_t {
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_GetTMONCapabilities", handle, found);
        if (!found)
            return 1;
        std::int32_t word = 0;
        if (!control || !capabilities ||
            !control->GetTMonControlCapabilities(static_cast<std::int32_t>(tmon), &word)) {
            CToolLog::Instance().Debug << "MQ2_VCTF_GetTMONCapabilities() - dev = " << handle << " Not Supported"
                                       << std::endl;
            return 1;
        }
        *capabilities = static_cast<std::uint32_t>(word) & 3u;
        return 0;
    });
}

int32_t MQ2_VCTF_GetTMONStatus(uint32_t handle, uint32_t tmon, uint32_t controlId, uint8_t* value)
{
    return guardedCall("MQ2_VCTF_GetTMONStatus", [&]() -> std::int32_t {
        auto& log = CToolLog::Instance();
        if (controlId != 1) {
            log.Debug << "MQ2_VCTF_GetTMONStatus() invalid Control ID." << std::endl;
            return 1;
        }
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_GetTMONStatus", handle, found);
        bool state = false;
        if (!control || !value || !control->GetTMonControlStatus(static_cast<std::int32_t>(tmon), 1, &state)) {
            log.Debug << "MQ2_VCTF_GetTMONStatus() Failed " << std::endl;
            return 1;
        }
        *value = state ? 1 : 0;
        return 0;
    });
}

int32_t MQ2_VCTF_SetTMONStatus(uint32_t handle, uint32_t tmon, uint32_t controlId, uint32_t value)
{
    return guardedCall("MQ2_VCTF_SetTMONStatus", [&]() -> std::int32_t {
        auto& log = CToolLog::Instance();
        if (controlId != 1) {
            log.Debug << "MQ2_VCTF_SetTMONStatus() invalid Control ID." << std::endl;
            return 1;
        }
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_SetTMONStatus", handle, found);
        if (!control ||
            !control->SetTMonControlStatus(static_cast<std::int32_t>(tmon), 1, static_cast<std::uint8_t>(value) != 0)) {
            log.Debug << "MQ2_VCTF_SetTMONStatus() Failed " << std::endl;
            return 1;
        }
        return 0;
    });
}

int32_t MQ2_VCTF_ConfigThermalParameters(uint32_t handle, uint32_t parameter, int32_t value)
{
    return guardedCall("MQ2_VCTF_ConfigThermalParameters", [&]() -> std::int32_t {
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_ConfigThermalParameters", handle, found);
        if (!control || parameter != 1) {
            CToolLog::Instance().Debug << "MQ2_VCTF_ConfigThermalParameters() Failed " << std::endl;
            return 1;
        }
        control->SetConfigurationWord(value);
        return 0;
    });
}

int32_t MQ2_VCTF_GetThermalTuneParamFromPPTable(uint32_t handle, int32_t parameter, uint32_t* value)
{
    return guardedCall("MQ2_VCTF_GetThermalTuneParamFromPPTable", [&]() -> std::int32_t {
        auto& log = CToolLog::Instance();
        log.Debug << "MQ2_VCTF_GetThermalTuneParamFromPPTable" << std::endl;
        if (!CTool::Instance().GetDeviceFromHandle(handle)) {
            log.Debug << "MQ2_VCTF_GetThermalTuneParamFromPPTable() failed - invalid device." << std::endl;
            return 1;
        }
        try {
            bool found = false;
            CThermalControl* control = thermalOf("MQ2_VCTF_GetThermalTuneParamFromPPTable", handle, found);
            if (!control)
                return 3;
            if (!value)
                return 1;
            std::int32_t read = static_cast<std::int32_t>(*value);
            const bool ok = control->GetThermalTuneParam(parameter, &read);
            *value = static_cast<std::uint32_t>(read);
            (ok ? log.Debug : log.Error) << "MQ2_VCTF_GetThermalTuneParamFromPPTable() " << (ok ? "Success" : "Failed")
                                         << " for ID=" << parameter << " value=" << *value << std::endl;
            return ok ? 0 : 1;
        } catch (...) {
            return 1;
        }
    });
}

int32_t MQ2_VCTF_SetThermalTuneParam(uint32_t handle, int32_t parameter, uint32_t value)
{
    return guardedCall("MQ2_VCTF_SetThermalTuneParam", [&]() -> std::int32_t {
        auto& log = CToolLog::Instance();
        log.Debug << "MQ2_VCTF_SetThermalTuneParam" << std::endl;
        if (!CTool::Instance().GetDeviceFromHandle(handle)) {
            log.Debug << "MQ2_VCTF_SetThermalTuneParam() failed - invalid device." << std::endl;
            return 1;
        }
        try {
            bool found = false;
            CThermalControl* control = thermalOf("MQ2_VCTF_SetThermalTuneParam", handle, found);
            if (!control)
                return 3;
            const bool ok = control->SetThermalTuneParam(parameter, static_cast<std::int32_t>(value));
            (ok ? log.Debug : log.Error) << "MQ2_VCTF_SetThermalTuneParam() SetThermalTuneParam "
                                         << (ok ? "Success" : "Failed") << " for ID=" << parameter
                                         << " value=" << value << std::endl;
            return ok ? 0 : 1;
        } catch (...) {
            return 1;
        }
    });
}

int32_t MQ2_VCTF_GetExtSensorName(uint32_t handle, uint32_t kind, uint32_t index, char* text, uint32_t length)
{
    return guardedCall("MQ2_VCTF_GetExtSensorName", [&]() -> std::int32_t {
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_GetExtSensorName", handle, found);
        CThermalControl::THERMAL_SENSOR_TYPE type{};
        if (!found || !sensorType(kind, false, type))
            return 1;
        try {
            if (!control || !control->ThermalSensorSupported(type))
                return 3;
            std::string name;
            if (!control->GetExtSensorName(type, index, &name))
                return 1;
            // A length of 0 copies nothing.
            if (text && length > 0)
                hvx::api::copyText(text, length, name);
            return 0;
        } catch (const std::exception& e) {
            CToolLog::Instance().Error << "MQ2_VCTF_GetExtSensorName() - " << e.what() << std::endl;
            return 1;
        }
    });
}

int32_t MQ2_VCTF_GetExtSensorTemperature(uint32_t handle, uint32_t kind, uint32_t index, float* temperature)
{
    return guardedCall("MQ2_VCTF_GetExtSensorTemperature", [&]() -> std::int32_t {
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_GetExtSensorTemperature", handle, found);
        CThermalControl::THERMAL_SENSOR_TYPE type{};
        if (!found || !sensorType(kind, true, type))
            return 1;
        try {
            if (!control || !control->ThermalSensorSupported(type))
                return 3;
            if (!temperature)
                return 1;
            double celsius = 0.0;
            const bool ok = kind == 3 ? control->GetThermalSensorReading(type, &celsius)
                                      : control->GetExtSensorReading(type, index, &celsius);
            if (!ok)
                return 1;
            *temperature = static_cast<float>(celsius);
            return 0;
        } catch (const std::exception& e) {
            CToolLog::Instance().Error << "MQ2_VCTF_GetExtSensorTemperature() - " << e.what() << std::endl;
            return 1;
        }
    });
}

int32_t MQ2_VCTF_GetExtTempSensorCount(uint32_t handle, uint32_t kind, uint32_t* count)
{
    return guardedCall("MQ2_VCTF_GetExtTempSensorCount", [&]() -> std::int32_t {
        bool found = false;
        CThermalControl* control = thermalOf("MQ2_VCTF_GetExtTempSensorCount", handle, found);
        CThermalControl::THERMAL_SENSOR_TYPE type{};
        if (!found || !sensorType(kind, false, type))
            return 1;
        try {
            if (!control)
                return 3;
            if (!count)
                return 1;
            *count = control->GetExtSensorCount();
            return 0;
        } catch (...) {
            return 1;
        }
    });
}

} // extern "C"
