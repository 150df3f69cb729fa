// The firmware-debug family of the second-generation interface: the SMU test-message catalogue and its
// sending, raw mailbox messages, firmware tables from a file, and the AVFS lists.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/SMUDebugControl.h"
#include "controls/SmcControl.h"

namespace hvx::api::mq2 {
namespace {

// A catalogue message has at most this many argument words.
constexpr std::uint32_t kMaxArguments = 5;
// No mailbox takes more argument words than this.
constexpr std::uint32_t kMaxMailboxWords = 64;

// The SMU debug control of a CPU-tree or graphics device: 1 without a device, 3 for another kind or
// without a control (noControl).
template <class Body>
std::int32_t withDebug(const char* name, std::uint32_t handle, std::int32_t noControl, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device)
            return 1;
        CSMUDebugControl* control = nullptr;
        if (auto* graphics = device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS
                                 ? dynamic_cast<CGraphicsDevice*>(device)
                                 : nullptr)
            control = graphics->GetSMUDebugControl();
        else if (auto* cpu = CDevice::IsCPUNodeType(device->GetDeviceType()) ? dynamic_cast<CCPUDevice*>(device)
                                                                                : nullptr)
            control = cpu->GetSMUDebugControl();
        else
            return 3;
        if (!control)
            return noControl;
        return body(*control);
    });
}

// The same for the mailbox control.
template <class Body> std::int32_t withSmc(const char* name, std::uint32_t handle, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device)
            return 1;
        CSmcControl* control = nullptr;
        if (auto* graphics = device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS
                                 ? dynamic_cast<CGraphicsDevice*>(device)
                                 : nullptr)
            control = graphics->GetSmcControl();
        else if (auto* cpu = CDevice::IsCPUNodeType(device->GetDeviceType()) ? dynamic_cast<CCPUDevice*>(device)
                                                                                : nullptr)
            control = cpu->GetSmcControl();
        else
            return 3;
        if (!control)
            return 3;
        return body(*control);
    });
}

// The graphics device's mailbox control (tables and AVFS lists): 1 without a device, 3 for another kind
// or without a control.
template <class Body> std::int32_t withGpuSmc(const char* name, std::uint32_t handle, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device)
            return 1;
        auto* graphics = device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS
                             ? dynamic_cast<CGraphicsDevice*>(device)
                             : nullptr;
        if (!graphics)
            return 3;
        CGpuSmcControl* control = graphics->GetSmcControl();
        if (!control)
            return 3;
        return body(*control);
    });
}

std::int32_t result(bool ok)
{
    return ok ? 0 : 1;
}

std::int32_t copyResult(bool ok, char* buffer, std::uint32_t length, const std::string& text)
{
    if (!ok)
        return 1;
    return copyText(buffer, length, text) ? 0 : 1;
}

void clearText(char* buffer, std::uint32_t length)
{
    if (buffer && length > 0)
        buffer[0] = '\0';
}

// The argument words of a message: the caller's first min(count, catalogue count) words, zero-filled to
// the catalogue's count; false for null words with a count above 0.
bool argumentWords(const std::uint32_t* words, std::uint32_t count, std::uint32_t wanted,
                   std::array<std::uint32_t, kMaxArguments>& out)
{
    out.fill(0);
    if (count > 0 && !words)
        return false;
    std::copy_n(words, std::min({count, wanted, kMaxArguments}), out.begin());
    return true;
}

// The argument count the catalogue gives a message id; the caller's count for an id it does not list.
std::uint32_t catalogueArguments(CSMUDebugControl& control, std::uint32_t id, std::uint32_t fallback)
{
    const std::uint32_t rows = control.GetMessageCount();
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::uint32_t rowId = 0;
        std::uint32_t count = 0;
        if (control.GetMessageId(row, &rowId) && rowId == id && control.GetArgumentCount(row, &count))
            return std::min(count, kMaxArguments);
    }
    return std::min(fallback, kMaxArguments);
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api::mq2;

extern "C" {

int32_t MQ2_SMUDEBUG_GetMessageCount(uint32_t handle, uint32_t* count)
{
    if (count)
        *count = 0;
    return withDebug("MQ2_SMUDEBUG_GetMessageCount", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = control.GetMessageCount();
        return 0;
    });
}

int32_t MQ2_SMUDEBUG_GetMessageId(uint32_t handle, uint32_t index, uint32_t* id)
{
    if (id)
        *id = 0;
    return withDebug("MQ2_SMUDEBUG_GetMessageId", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        if (index >= control.GetMessageCount())
            return 3;
        return result(id && control.GetMessageId(index, id));
    });
}

int32_t MQ2_SMUDEBUG_GetMessageName(uint32_t handle, uint32_t index, char* text, uint32_t length)
{
    clearText(text, length);
    return withDebug("MQ2_SMUDEBUG_GetMessageName", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        if (index >= control.GetMessageCount())
            return 3;
        std::string name;
        return copyResult(control.GetMessageName(index, name), text, length, name);
    });
}

int32_t MQ2_SMUDEBUG_GetMessageDescription(uint32_t handle, uint32_t index, char* text, uint32_t length)
{
    clearText(text, length);
    return withDebug("MQ2_SMUDEBUG_GetMessageDescription", handle, 1,
                     [&](CSMUDebugControl& control) -> std::int32_t {
                         if (index >= control.GetMessageCount())
                             return 1;
                         std::string description;
                         return copyResult(control.GetMessageDescription(index, description), text, length,
                                           description);
                     });
}

int32_t MQ2_SMUDEBUG_GetArgumentCount(uint32_t handle, uint32_t index, uint32_t* count)
{
    if (count)
        *count = 0;
    return withDebug("MQ2_SMUDEBUG_GetArgumentCount", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        if (index >= control.GetMessageCount())
            return 3;
        return result(count && control.GetArgumentCount(index, count));
    });
}

int32_t MQ2_SMUDEBUG_GetArgumentInfo(uint32_t handle, uint32_t index, uint32_t argument, uint32_t* kind,
                                     uint32_t* valueList, uint32_t* minimum, uint32_t* maximum, uint32_t* hexadecimal,
                                     uint32_t* shift)
{
    uint32_t* const outs[] = {kind, valueList, minimum, maximum, hexadecimal, shift};
    for (uint32_t* out : outs)
        if (out)
            *out = 0;
    return withDebug("MQ2_SMUDEBUG_GetArgumentInfo", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        if (index >= control.GetMessageCount())
            return 3;
        for (uint32_t* out : outs)
            if (!out)
                return 1;
        SMUDebugArgumentDesc info;
        if (!control.GetArgumentInfo(index, argument, &info))
            return 1;
        *kind = info.kind;
        *valueList = info.valueListId;
        *minimum = info.minimum;
        *maximum = info.maximum;
        *hexadecimal = info.hexadecimal ? 1 : 0;
        *shift = info.shift;
        return 0;
    });
}

int32_t MQ2_SMUDEBUG_HasOutput(uint32_t handle, uint32_t index, uint32_t* flag)
{
    if (flag)
        *flag = 0;
    return withDebug("MQ2_SMUDEBUG_HasOutput", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        if (index >= control.GetMessageCount())
            return 3;
        bool hasOutput = false;
        if (!flag || !control.HasOutput(index, &hasOutput))
            return 1;
        *flag = yesNo(hasOutput);
        return 0;
    });
}

int32_t MQ2_SMUDEBUG_SendMessage(uint32_t handle, uint32_t id, uint32_t count, const uint32_t* words,
                                 uint32_t /*size*/, uint32_t* responseLength)
{
    if (responseLength)
        *responseLength = 0;
    return withDebug("MQ2_SMUDEBUG_SendMessage", handle, 3, [&](CSMUDebugControl& control) -> std::int32_t {
        const std::uint32_t wanted = catalogueArguments(control, id, count);
        std::array<std::uint32_t, kMaxArguments> arguments{};
        if (!argumentWords(words, count, wanted, arguments))
            return 1;
        std::uint32_t output = 0;
        return result(control.SendMessage(id, arguments.data(), wanted, &output, responseLength));
    });
}

int32_t MQ2_SMUDEBUG_GetMessageResponseText(uint32_t handle, uint32_t id, char* text, uint32_t length)
{
    clearText(text, length);
    return withDebug("MQ2_SMUDEBUG_GetMessageResponseText", handle, 3,
                     [&](CSMUDebugControl& control) -> std::int32_t {
                         std::string response;
                         return copyResult(control.GetResponseText(id, response), text, length, response);
                     });
}

int32_t MQ2_SMC_SendMessage(uint32_t handle, uint32_t kind, uint32_t id, uint32_t count, const uint32_t* words,
                            uint32_t resultCount, uint32_t* results)
{
    if (results && resultCount > 0)
        results[0] = 0;
    return withSmc("MQ2_SMC_SendMessage", handle, [&](CSmcControl& control) -> std::int32_t {
        if ((count > 0 && !words) || count > kMaxMailboxWords || (resultCount > 0 && !results) || kind > 4)
            return 1;
        // The mailbox operations take writable argument words; the caller's stay untouched.
        std::vector<std::uint32_t> arguments(words, words + count);
        std::uint32_t status = 0;
        switch (kind) {
        case 0:
            return result(control.send_ppcmd_return_value(id, count, arguments.data(), resultCount, results, &status));
        case 1:
            return result(control.send_bioscmd_return_value(id, count, arguments.data(), resultCount, results, &status));
        case 2:
            return result(control.send_cmd_return_value(id, count, arguments.data(), resultCount, results, &status));
        case 3:
            return result(control.send_npucmd_return_value(id, count, arguments.data(), resultCount, results, &status));
        default:
            return result(control.send_mp2cmd_return_value(id, count, arguments.data(), resultCount, results, &status));
        }
    });
}

int32_t MQ2_SMC_TableSend(uint32_t handle, const char* path, uint32_t value)
{
    return withGpuSmc("MQ2_SMC_TableSend", handle, [&](CGpuSmcControl& control) -> std::int32_t {
        // The named file is opened as given: sending that file is the job.
        if (!path)
            return 1;
        return result(control.Smc_Table_Send(path, value));
    });
}

int32_t MQ2_AVFS_GetItemCount(uint32_t handle, uint32_t list, uint32_t* count)
{
    if (list == 3)
        return MQ2_EFUSE_GetFuseCount(handle, count);
    if (count)
        *count = 0;
    return withGpuSmc("MQ2_AVFS_GetItemCount", handle, [&](CGpuSmcControl& control) -> std::int32_t {
        if (list > 3 || !count)
            return 1;
        *count = control.GetAVFSItemCount();
        return *count > 0 ? 0 : 1;
    });
}

int32_t MQ2_AVFS_GetItemInfo(uint32_t handle, uint32_t list, uint32_t index, char* text, uint32_t length,
                             uint32_t* value, uint32_t* flag)
{
    if (list == 3)
        return MQ2_EFUSE_GetFuseInfo(handle, index, text, length, value, flag);
    clearText(text, length);
    if (value)
        *value = 0;
    if (flag)
        *flag = 1;
    return withGpuSmc("MQ2_AVFS_GetItemInfo", handle, [&](CGpuSmcControl& control) -> std::int32_t {
        if (list > 3 || !value || !flag)
            return 1;
        return result(control.GetAVFSItemInfo(index, value, flag));
    });
}

} // extern "C"
