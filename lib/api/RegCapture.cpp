// The register-capture entry points of the first-generation flat interface: each finds the device by its
// record, asks it for its register-capture control and runs one operation of it.
#include <exception>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "controls/mc/McControl.h"
#include "device/Device.h"
#include "device/RegCaptureControl.h"

namespace {

using hvx::api::FairSharedMutex;

std::string textOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Runs body(control) for a listed device: 1 for a bad handle, 3 (with its last-error text) without a
// register-capture control, 1 with an Error line when body throws.
template <class Body> std::int32_t withCapture(DeviceData* handle, const char* name, Body&& body)
{
    std::shared_lock<FairSharedMutex> guard(hvx::api::deviceGuard());
    CGraphicsDevice* device = hvx::api::resolveVestrel(handle, name);
    if (device == nullptr)
        return 1;
    try {
        CRegCaptureControl* control = device->GetRegCaptureControl();
        if (control == nullptr) {
            hvx::api::setLastError("Register capture not supported on this device");
            return 3;
        }
        return body(*control, *device);
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << name << "() - exception: " << e.what() << std::endl;
    } catch (...) {
        CToolLog::Instance().Error << name << "() - unexpected exception occurred" << std::endl;
    }
    return 1;
}

// The memory description of a capture from the memory-controller configuration: type (id 24), size in
// MB (id 2) and the DRAM vendor (bits 3..0 of id 29). Failed queries print "UNKNOWN" and size 0.
void setMemoryInfo(CRegCaptureControl& control, CGraphicsDevice& device)
{
    std::uint32_t vendor = 0xFFFFFFFF, type = 0xFFFFFFFF, size = 0;
    if (CMcControl* mc = device.GetMcControl()) {
        std::uint32_t value = 0;
        if (mc->GetConfig(24, &value))
            type = value;
        value = 0;
        if (mc->GetConfig(2, &value))
            size = value;
        value = 0;
        if (mc->GetConfig(29, &value))
            vendor = value & 0xF;
    }
    control.RegCaptureSetMemoryInfo(vendor, type, size);
}

} // namespace

int32_t VESTREL_RegCaptureLoadInputFile(DeviceData* device, const char* fileName, uint32_t options)
{
    return withCapture(device, "VESTREL_RegCaptureLoadInputFile", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        std::string error;
        const bool loaded = control.RegCaptureOpenInputFile(textOf(fileName), options, error);
        hvx::api::setLastError(error);
        return loaded ? 0 : 1;
    });
}

int32_t VESTREL_RegCaptureOutput(DeviceData* device, const char* fileName)
{
    return withCapture(device, "VESTREL_RegCaptureOutput", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        control.RegCaptureSetLogFileName(textOf(fileName));
        return 0;
    });
}

int32_t VESTREL_RegCaptureSetConfig(DeviceData* device, uint32_t item, const char* text)
{
    return withCapture(device, "VESTREL_RegCaptureSetConfig", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        if (item != 1)
            return 1;
        control.RegCaptureConfigAppVersion(textOf(text));
        return 0;
    });
}

int32_t VESTREL_RegCaptureControl(DeviceData* device, uint32_t command)
{
    return withCapture(device, "VESTREL_RegCaptureControl",
                       [&](CRegCaptureControl& control, CGraphicsDevice& graphics) {
                           switch (command) {
                           case 1:
                               setMemoryInfo(control, graphics);
                               return control.RegCaptureReset() ? 0 : 1;
                           case 2: return control.RegCaptureFlushLog() ? 0 : 1;
                           case 3: return control.RegCaptureTakeSample() ? 0 : 1;
                           case 4: return control.RegCaptureCloseLog() ? 0 : 1;
                           default: return 1;
                           }
                       });
}

int32_t VESTREL_RegCaptureLoadGoldenFile(DeviceData* device, const char* fileName)
{
    return withCapture(device, "VESTREL_RegCaptureLoadGoldenFile", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        std::string error;
        const bool loaded = control.RegCaptureOpenGoldenFile(textOf(fileName), error);
        hvx::api::setLastError(error);
        return loaded ? 0 : 1;
    });
}

int32_t VESTREL_RegCaptureGenerateReport(DeviceData* device, const char* logFileName, const char* reportFileName)
{
    return withCapture(device, "VESTREL_RegCaptureGenerateReport", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        std::string error;
        if (!control.RegCaptureGenerateReport(textOf(logFileName), error)) {
            hvx::api::setLastError(error);
            return 1;
        }
        if (!control.RegCaptureSaveReport(textOf(reportFileName), error)) {
            std::string text = "Cannot open file : ";
            text += textOf(reportFileName);
            hvx::api::setLastError(text);
            return 1;
        }
        hvx::api::setLastError(error);
        return 0;
    });
}

int32_t VESTREL_RegCaptureDumpLogFile(DeviceData* device, const char* logFileName, const char* outputFileName)
{
    return withCapture(device, "VESTREL_RegCaptureDumpLogFile", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        std::string error;
        if (!control.RegCaptureDumpLogFile(textOf(logFileName), textOf(outputFileName), &error)) {
            hvx::api::setLastError(error);
            return 1;
        }
        return 0;
    });
}

int32_t VESTREL_RetrieveRegisterDetails(DeviceData* device, const char* name, uint32_t* space, uint32_t* offset,
                                        uint32_t* firstBit, uint32_t* lastBit)
{
    return withCapture(device, "VESTREL_RetrieveRegisterDetails", [&](CRegCaptureControl& control, CGraphicsDevice&) {
        std::uint32_t s = 0, o = 0, first = 0, last = 0;
        if (!control.RetrieveRegisterDetails(textOf(name), s, o, first, last))
            return 1;
        if (space)
            *space = s;
        if (offset)
            *offset = o;
        if (firstBit)
            *firstBit = first;
        if (lastBit)
            *lastBit = last;
        return 0;
    });
}

int32_t VESTREL_EvaluateRegisterExpression(DeviceData* device, const char* expression, uint32_t* offset,
                                           uint32_t* value, char* valueName, uint32_t nameLength, int32_t* read)
{
    return withCapture(device, "VESTREL_EvaluateRegisterExpression",
                       [&](CRegCaptureControl& control, CGraphicsDevice&) {
                           std::uint32_t o = 0, v = 0;
                           std::string name;
                           bool wasRead = false;
                           if (!control.EvaluateRegisterExpression(textOf(expression), o, v, name, wasRead))
                               return 1;
                           if (offset)
                               *offset = o;
                           if (value)
                               *value = v;
                           if (valueName && nameLength)
                               hvx::api::copyText(valueName, nameLength, name);
                           if (read)
                               *read = wasRead ? 1 : 0;
                           return 0;
                       });
}
