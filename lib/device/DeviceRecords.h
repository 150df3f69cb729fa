// Records behind first-generation device handles: handed out once, retired on release, never freed.
#pragma once

struct DeviceData;

// A new record (index 0) that no device has ever used. Records live until the process ends, so the
// address of a record is never the address of another device's record: a handle kept past a stop can
// never name a device found by a later start.
DeviceData* NewDeviceRecord();

// Marks a released device's record: its index is set to kRetiredDeviceIndex, which names no list entry.
void RetireDeviceRecord(DeviceData* record);
