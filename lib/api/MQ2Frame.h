// The common frame of the feature families of the second-generation interface: device guard, handle to
// device, device kind, feature control, the call and the catch at the C boundary.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "device/Device.h"
#include "device/Tool.h"

namespace hvx::api::mq2 {

// What an entry point does with an exception that reaches its boundary. Nothing ever leaves it.
enum class Catch {
    // "<name>() - unexpected error : " and the text on the Error stream (no text for a non-standard one).
    Logged,
    // The exception's text alone on the Error stream; a non-standard exception gives no line.
    TextOnly,
    // No line at all.
    Silent,
    // "<name>() - unexpected error : " and the text for a standard exception, "<name>() - unexpected error"
    // for any other: the form of every family that has no catch of its own.
    Unexpected,
};

// One entry point: the name its error lines carry, its catch form and its status without a control.
struct Site {
    const char* name;
    Catch policy = Catch::Logged;
    std::int32_t noControl = 3;
};

// Runs body, turning any exception into status 1 and the line of the site's catch form.
template <class Body> std::int32_t guarded(const Site& site, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        if (site.policy == Catch::Logged || site.policy == Catch::Unexpected)
            CToolLog::Instance().Error << site.name << "() - unexpected error : " << e.what() << std::endl;
        else if (site.policy == Catch::TextOnly)
            CToolLog::Instance().Error << e.what() << std::endl;
    } catch (...) {
        if (site.policy == Catch::Logged)
            CToolLog::Instance().Error << site.name << "() - unexpected error : " << std::endl;
        else if (site.policy == Catch::Unexpected)
            CToolLog::Instance().Error << site.name << "() - unexpected error" << std::endl;
    }
    return 1;
}

// The wrapper of an entry point: runs body and turns any exception that reaches it into status 1 with the
// Error line "<name>() - unexpected error : <text>" (a non-standard exception: "<name>() - unexpected
// error"). Entry points with their own catch keep it; the wrapper takes what they let through.
template <class Body> std::int32_t entryPoint(const char* name, Body&& body)
{
    return guarded(Site{name, Catch::Unexpected}, std::forward<Body>(body));
}

// The device kind whose getters a family uses: graphics devices (1) or CPU dies (256).
template <class Device> struct KindOf;
template <> struct KindOf<CGraphicsDevice> {
    static constexpr CDevice::CDEVICE_TYPE value = CDevice::CDEVICE_TYPE_GRAPHICS;
};
template <> struct KindOf<CCPUDevice> {
    static constexpr CDevice::CDEVICE_TYPE value = CDevice::CDEVICE_TYPE_DIE;
};

// The device of the handle when it is of the family's kind; null otherwise.
template <class Device> Device* deviceOf(std::uint32_t handle)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device || device->GetDeviceType() != KindOf<Device>::value)
        return nullptr;
    return dynamic_cast<Device*>(device);
}

// The feature control of the handle's device through the getter; null for an unknown handle, a device
// of another kind or a device without the feature.
template <class Device, class Control> Control* controlOf(std::uint32_t handle, Control* (Device::*getter)())
{
    Device* device = deviceOf<Device>(handle);
    return device ? (device->*getter)() : nullptr;
}

// The frame without the guard, for calls from inside another entry point that already holds it.
template <class Device, class Control, class Body>
std::int32_t invoke(const Site& site, std::uint32_t handle, Control* (Device::*getter)(), Body&& body)
{
    return guarded(site, [&]() -> std::int32_t {
        Control* control = controlOf(handle, getter);
        if (!control)
            return site.noControl;
        return body(*control);
    });
}

// The whole frame: the device guard held shared for the call, then invoke.
template <class Device, class Control, class Body>
std::int32_t call(const Site& site, std::uint32_t handle, Control* (Device::*getter)(), Body&& body)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return invoke(site, handle, getter, std::forward<Body>(body));
}

// The frame for families that serve graphics devices and CPU dies alike, each through its own getter.
template <class GraphicsControl, class DieControl, class Body>
std::int32_t callEither(const Site& site, std::uint32_t handle, GraphicsControl* (CGraphicsDevice::*graphicsGetter)(),
                        DieControl* (CCPUDevice::*dieGetter)(), Body&& body)
{
    static_assert(std::is_same_v<GraphicsControl, DieControl>, "one control type for both kinds");
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return guarded(site, [&]() -> std::int32_t {
        GraphicsControl* control = controlOf(handle, graphicsGetter);
        if (!control)
            control = controlOf(handle, dieGetter);
        if (!control)
            return site.noControl;
        return body(*control);
    });
}

// A caller's address passed as a 64-bit number, as a pointer; null for address 0.
template <class T> T* fromAddress(std::uint64_t address)
{
    static_assert(sizeof(void*) == sizeof(std::uint64_t), "addresses are 64 bits");
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}

// A yes/no answer as the interface writes it: 1 or 0.
inline std::uint32_t yesNo(bool value)
{
    return value ? 1u : 0u;
}

// Functions whose buffer has no length write at most this many bytes, the NUL included.
inline constexpr std::size_t kUnsizedBufferBytes = 256;

// Copies text and its NUL into a buffer of kUnsizedBufferBytes, cutting a longer text; false for a null
// buffer.
inline bool copyUnsized(char* buffer, const std::string& text)
{
    if (!buffer)
        return false;
    const std::size_t n = std::min(text.size(), kUnsizedBufferBytes - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

} // namespace hvx::api::mq2

namespace hvx::api::mq2 {

// Power-gating instance status and state of a public id, for families that consult power gating while
// they hold the guard; the same results as the entry points of those names.
std::int32_t powerGatingInstanceStatus(std::uint32_t handle, std::int32_t id, std::uint32_t instance,
                                       std::uint32_t* status);
std::int32_t powerGatingInstanceState(std::uint32_t handle, std::int32_t id, std::uint32_t instance,
                                      std::uint32_t* state);

} // namespace hvx::api::mq2
