// The fuse family of the second-generation interface: entry count and text, dumps by bit range, commands.
#include <mutex>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/EfuseControl.h"

namespace hvx::api::mq2 {
namespace {

// 1 without a device or fuse control, 3 for a device of another kind.
template <class Body> std::int32_t withFuses(const char* name, std::uint32_t handle, Body&& body)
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
        CEfuseControl* control = graphics->GetEfuseControl();
        if (!control)
            return 1;
        return body(*control);
    });
}

// Serialises the dumps: one control fills one text at a time.
std::mutex g_dumpMutex;

// The dump handed to the caller: one per thread, so a text a thread holds is only ever replaced by that
// thread's next call.
std::string& dumpText()
{
    thread_local std::string text;
    return text;
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api::mq2;

extern "C" {

int32_t MQ2_EFUSE_GetFuseCount(uint32_t handle, uint32_t* count)
{
    if (count)
        *count = 0;
    return withFuses("MQ2_EFUSE_GetFuseCount", handle, [&](CEfuseControl& control) -> std::int32_t {
        std::int32_t entries = 0;
        if (!count || !control.GetFuseCount(entries) || entries < 0)
            return 1;
        *count = static_cast<std::uint32_t>(entries);
        return 0;
    });
}

int32_t MQ2_EFUSE_GetFuseInfo(uint32_t handle, uint32_t index, char* text, uint32_t length, uint32_t* word,
                              uint32_t* flag)
{
    if (text && length > 0)
        text[0] = '\0';
    if (word)
        *word = 0;
    if (flag)
        *flag = 1;
    return withFuses("MQ2_EFUSE_GetFuseInfo", handle, [&](CEfuseControl& control) -> std::int32_t {
        if (!text || length == 0 || !word)
            return 1;
        return control.GetFuseInfo(index, text, length, *word) ? 0 : 1;
    });
}

int32_t MQ2_EFUSE_ReadFuseByIndex(uint32_t handle, uint8_t mode, uint32_t dieType, uint32_t dieIndex, uint32_t firstBit,
                                  uint32_t lastBit, const char** text, uint32_t* length)
{
    if (length)
        *length = 0;
    return withFuses("MQ2_EFUSE_ReadFuseByIndex", handle, [&](CEfuseControl& control) -> std::int32_t {
        if (!text || !length)
            return 1;
        std::string dump;
        {
            std::lock_guard<std::mutex> lock(g_dumpMutex);
            if (!control.ReadDieFuseByIndex(mode, dieType, dieIndex, firstBit, lastBit, dump) || dump.empty())
                return 1;
        }
        std::string& kept = dumpText();
        kept = std::move(dump);
        *text = kept.c_str();
        *length = static_cast<std::uint32_t>(kept.size());
        return 0;
    });
}

int32_t MQ2_EFUSE_SendFuseCommand(uint32_t handle, uint32_t first, uint32_t second)
{
    return withFuses("MQ2_EFUSE_SendFuseCommand", handle,
                     [&](CEfuseControl& control) -> std::int32_t { return control.SendFuseCommand(first, second) ? 0 : 1; });
}

} // extern "C"
