// Records behind first-generation device handles: handed out once, retired on release, never freed.
#include "device/DeviceRecords.h"

#include <deque>
#include <mutex>

#include "device/Device.h"

namespace {
std::mutex g_recordMutex;

// A deque keeps every element at its address as it grows. Reached through a pointer that is never
// deleted, so the records outlive every static object that may still hold a device at exit.
std::deque<DeviceData>& records()
{
    static auto* store = new std::deque<DeviceData>();
    return *store;
}
} // namespace

DeviceData* NewDeviceRecord()
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return &records().emplace_back();
}

void RetireDeviceRecord(DeviceData* record)
{
    if (record)
        record->index = kRetiredDeviceIndex;
}
