// Shared state and helpers of the flat interfaces (library side only).
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

class CDevice;
class CGraphicsDevice;
class CTool;
struct DeviceData;

namespace hvx::api {

// The library version text: four decimal numbers joined by points.
extern const char* const kVersionText;

// A shared mutex that lets a waiting exclusive owner in before new shared owners, so a stop is never
// starved by worker threads that keep calling in.
class FairSharedMutex {
public:
    void lock()
    {
        std::lock_guard<std::mutex> gate(m_gate);
        m_rw.lock();
    }
    void unlock() { m_rw.unlock(); }
    void lock_shared()
    {
        {
            std::lock_guard<std::mutex> gate(m_gate);
        }
        m_rw.lock_shared();
    }
    void unlock_shared() { m_rw.unlock_shared(); }

private:
    std::mutex m_gate;
    std::shared_mutex m_rw;
};

// Device lifetime guard: entry points that use a device hold it shared for the whole call; starts and
// stops hold it exclusively, so no device is released while a call uses it.
FairSharedMutex& deviceGuard();

// The start count shared by both interfaces, the first-generation cursor and last-error text.
std::int32_t startCount();
void resetForTests();

// Copies text into buffer with at most length - 1 characters, pads with NULs and ends in a NUL.
// False (nothing written) for a null buffer or a length below 1.
bool copyText(char* buffer, std::int64_t length, const std::string& text);

// The interface's own last-error text (first generation).
void setLastError(const std::string& text);
std::string lastError();

// Resolves a first-generation handle to a listed device without reading through it. Logs
// name + " : pDeviceData invalid." or the index line and answers null for a bad handle.
CGraphicsDevice* resolveVestrel(DeviceData* handle, const char* name);

// The bodies behind the public entry points; callers hold the device guard.
std::int32_t startLocked(const char* name, bool clearFlags, std::string* failure);
std::int32_t stopLocked(const char* name);
std::int32_t deviceInfo(std::uint32_t handle, std::uint32_t item, std::uint32_t* value);
std::int32_t mmRegRead32(std::uint32_t handle, std::uint32_t index, std::uint32_t* value);
std::int32_t mmRegWrite32(std::uint32_t handle, std::uint32_t index, std::uint32_t value);
std::int32_t pcieRead(std::uint32_t handle, std::uint32_t index, std::uint32_t* value, bool port);
std::int32_t pcieWrite(std::uint32_t handle, std::uint32_t index, std::uint32_t value, bool port);
std::int32_t smnRead32(std::uint32_t handle, std::uint32_t address, std::uint32_t* value);
std::int32_t smnWrite32(std::uint32_t handle, std::uint32_t address, std::uint32_t value);
std::int32_t smuIndRead32(std::uint32_t handle, std::uint32_t index, std::uint32_t* value);
std::int32_t smuIndWrite32(std::uint32_t handle, std::uint32_t index, std::uint32_t value);
std::int32_t vbiosInfo(std::uint32_t handle, std::uint32_t item, char* buffer, std::uint32_t length);
std::int32_t retrieveVBIOSImage(std::uint32_t handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* size,
                                std::int32_t source);
std::int32_t queryRegistryEntry(std::uint32_t handle, const char* name, std::uint32_t* value);
std::int32_t queryRegistryPath(std::uint32_t handle, char* buffer, std::uint32_t length);
// The interface's CPU tables (device information items 12, 13 and 16): internal detail to interface
// value; false for an internal value without an entry.
bool mapCpuRevision(std::uint32_t internal, std::uint32_t& value);
bool mapCpuFamily(std::uint32_t internal, std::uint32_t& value);
bool mapCpuPackageType(std::uint32_t internal, std::uint32_t& value);
std::int32_t setLogLevel(std::uint32_t level);
void setEndOfBusNo(std::uint32_t busCount);

} // namespace hvx::api
