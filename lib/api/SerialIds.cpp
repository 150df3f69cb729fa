// Serial ids of a GPU or CPU die: the decoded identity fields, the raw serial-id bytes, the SLT value and
// the die counts and serial numbers of multi-die chips.
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/SIDControl.h"

namespace {

using hvx::api::mq2::Site;

// The frame of the family: status 1 for an unknown handle, another device kind or no control. An index
// past the control's counts makes the control throw; that ends as status 1 with the logged line.
template <class Body> std::int32_t sid(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::callEither(Site{name, hvx::api::mq2::Catch::Logged, 1}, handle,
                                     &CGraphicsDevice::GetSIDControl, &CCPUDevice::GetSIDControl,
                                     std::forward<Body>(body));
}

// The die functions: a null output gives 1 without looking at the device; a handle that names a device
// without a control (or of another kind) stores 0 and gives 1; an unknown handle gives 1.
template <class Out, class Body> std::int32_t die(const char* name, std::uint32_t handle, Out* out, Body&& body)
{
    if (!out)
        return 1;
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    return hvx::api::mq2::guarded(Site{name}, [&]() -> std::int32_t {
        if (!CTool::Instance().GetDeviceFromHandle(handle))
            return 1;
        CSIDControl* control = hvx::api::mq2::controlOf(handle, &CGraphicsDevice::GetSIDControl);
        if (!control)
            control = hvx::api::mq2::controlOf(handle, &CCPUDevice::GetSIDControl);
        if (!control) {
            *out = 0;
            return 1;
        }
        return body(*control);
    });
}

// A serial text as an unsigned 64-bit hexadecimal number: leading blanks and "0x" skipped, the digits up to
// the first character that is not one (a larger number keeps the largest value).
std::uint64_t hexValue(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        at += 2;
    std::uint64_t value = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        const std::uint64_t digit = c <= '9' ? static_cast<std::uint64_t>(c - '0') : static_cast<std::uint64_t>(c - 'a' + 10);
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 16)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * 16 + digit;
    }
    return value;
}

std::int32_t count(const char* name, std::uint32_t handle, std::uint32_t* out, std::uint32_t (CSIDControl::*get)())
{
    return die(name, handle, out, [&](CSIDControl& control) -> std::int32_t {
        *out = (control.*get)() & 0xFFu;
        return 0;
    });
}

std::int32_t serial(const char* name, std::uint32_t handle, std::uint32_t index, std::uint64_t* out,
                    std::string (CSIDControl::*get)(std::uint32_t))
{
    return die(name, handle, out, [&](CSIDControl& control) -> std::int32_t {
        const std::string text = (control.*get)(index);
        if (text.find("Error:") != std::string::npos)
            return 1;
        *out = hexValue(text);
        return 0;
    });
}

} // namespace

extern "C" {

int32_t MQ2_SID_GetNoOfFields(uint32_t handle, uint32_t* count)
{
    return sid("MQ2_SID_GetNoOfFields", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = control.IsFieldSupported() ? control.GetFieldCount() : 0;
        return 0;
    });
}

int32_t MQ2_SID_QuerySupport(uint32_t handle)
{
    return sid("MQ2_SID_QuerySupport", handle,
               [&](CSIDControl& control) -> std::int32_t { return control.IsFieldSupported() ? 0 : 3; });
}

int32_t MQ2_SID_GetFieldName(uint32_t handle, uint32_t index, char* buffer, uint32_t length)
{
    return sid("MQ2_SID_GetFieldName", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!buffer || length == 0)
            return 1;
        control.RefreshSerialID(false);
        return hvx::api::copyText(buffer, length, control.GetFieldName(index)) ? 0 : 1;
    });
}

int32_t MQ2_SID_GetFieldValue(uint32_t handle, uint32_t index, char* buffer, uint32_t length)
{
    return sid("MQ2_SID_GetFieldValue", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!buffer || length == 0)
            return 1;
        control.RefreshSerialID(false);
        return hvx::api::copyText(buffer, length, control.GetFieldValue(index)) ? 0 : 1;
    });
}

int32_t MQ2_SID_GetSerialIdDataSizeInBytes(uint32_t handle, uint32_t* size)
{
    return sid("MQ2_SID_GetSerialIdDataSizeInBytes", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!size)
            return 1;
        control.RefreshSerialID(false);
        *size = control.GetDataSize();
        return 0;
    });
}

int32_t MQ2_SID_GetSerialIDData(uint32_t handle, uint32_t index, uint8_t* byte)
{
    return sid("MQ2_SID_GetSerialIDData", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!byte)
            return 1;
        control.RefreshSerialID(false);
        *byte = control.GetDataValue(index);
        return 0;
    });
}

int32_t MQ2_SID_ReadSerialIDData(uint32_t handle, uint32_t index, uint8_t* byte)
{
    return sid("MQ2_SID_ReadSerialIDData", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!byte)
            return 1;
        if (!control.RefreshRawData(true))
            return 3;
        *byte = control.GetDataValue(index);
        return 0;
    });
}

int32_t MQ2_SID_GetSLTValue(uint32_t handle, char* buffer, uint32_t length)
{
    return sid("MQ2_SID_GetSLTValue", handle, [&](CSIDControl& control) -> std::int32_t {
        if (!buffer || length == 0)
            return 1;
        control.RefreshSerialID(false);
        std::string text;
        if (!control.GetSLTValue(text))
            return 1;
        return hvx::api::copyText(buffer, length, text) ? 0 : 1;
    });
}

int32_t MQ2_SID_GetAIDCount(uint32_t handle, uint32_t* out)
{
    return count("MQ2_SID_GetAIDCount", handle, out, &CSIDControl::GetAIDCount);
}

int32_t MQ2_SID_GetGfxDieCount(uint32_t handle, uint32_t* out)
{
    return count("MQ2_SID_GetGfxDieCount", handle, out, &CSIDControl::GetGraphicsDieCount);
}

int32_t MQ2_SID_GetXCDCount(uint32_t handle, uint32_t* out)
{
    return count("MQ2_SID_GetXCDCount", handle, out, &CSIDControl::GetXCDCount);
}

int32_t MQ2_SID_GetCCDCount(uint32_t handle, uint32_t* out)
{
    return count("MQ2_SID_GetCCDCount", handle, out, &CSIDControl::GetCCDCount);
}

int32_t MQ2_SID_GetMCDCount(uint32_t handle, uint32_t* out)
{
    return count("MQ2_SID_GetMCDCount", handle, out, &CSIDControl::GetMCDCount);
}

int32_t MQ2_SID_GetAIDSerialNumber(uint32_t handle, uint32_t index, uint64_t* out)
{
    return serial("MQ2_SID_GetAIDSerialNumber", handle, index, out, &CSIDControl::GetAIDSerialNumber);
}

int32_t MQ2_SID_GetGfxDieSerialNumber(uint32_t handle, uint32_t index, uint64_t* out)
{
    return serial("MQ2_SID_GetGfxDieSerialNumber", handle, index, out, &CSIDControl::GetGraphicsSerialNumber);
}

int32_t MQ2_SID_GetXCDSerialNumber(uint32_t handle, uint32_t index, uint64_t* out)
{
    return serial("MQ2_SID_GetXCDSerialNumber", handle, index, out, &CSIDControl::GetXCDSerialNumber);
}

int32_t MQ2_SID_GetCCDSerialNumber(uint32_t handle, uint32_t index, uint64_t* out)
{
    return serial("MQ2_SID_GetCCDSerialNumber", handle, index, out, &CSIDControl::GetCCDSerialNumber);
}

int32_t MQ2_SID_GetMCDSerialNumber(uint32_t handle, uint32_t index, uint64_t* out)
{
    return serial("MQ2_SID_GetMCDSerialNumber", handle, index, out, &CSIDControl::GetMCDSerialNumber);
}

} // extern "C"
