// The graphics-device list and per-device register access that pages build on the flat interface.
#include "api/ELNDG_DeviceList.h"

#include <ostream>

#include "access/ToolLog.h"
#include "platform/Platform.h"

CELNDG_DeviceList::CELNDG_DeviceList()
{
    if (VESTREL_Initialize(nullptr) != 0)
        return;
    m_bStarted = true;
    DeviceData* handle = nullptr;
    while (VESTREL_EnumerateDevices(&handle) == 0) {
        std::uint32_t id = 0, vendor = 0, revision = 0, bus = 0, device = 0, function = 0, busType = 0;
        if (VESTREL_GetDeviceInfo(handle, 1, &id) != 0 || VESTREL_GetDeviceInfo(handle, 2, &vendor) != 0 ||
            VESTREL_GetDeviceInfo(handle, 9, &revision) != 0 || VESTREL_GetDeviceInfo(handle, 6, &bus) != 0 ||
            VESTREL_GetDeviceInfo(handle, 7, &device) != 0 || VESTREL_GetDeviceInfo(handle, 8, &function) != 0 ||
            VESTREL_GetDeviceInfo(handle, 5, &busType) != 0)
            continue;
        DeviceRecord record;
        record.bus = static_cast<std::uint8_t>(bus);
        record.devFn = static_cast<std::uint8_t>(device * 8 + (function & 7));
        record.device = static_cast<std::uint8_t>(device);
        record.function = static_cast<std::uint8_t>(function);
        record.deviceId = static_cast<std::uint16_t>(id);
        record.vendorId = static_cast<std::uint16_t>(vendor);
        record.revisionId = static_cast<std::uint16_t>(revision);
        record.pciExpress = busType == 0x10;
        record.handle = handle;
        m_records.push_back(record);
    }
}

CELNDG_DeviceList::~CELNDG_DeviceList()
{
    // Only a start that succeeded is matched by a stop.
    if (m_bStarted)
        VESTREL_DeInitialize();
}

bool CELNDG_DeviceList::GetDevice(std::uint32_t index, DeviceRecord** record)
{
    if (index >= m_records.size())
        return false;
    if (record)
        *record = &m_records[index];
    return true;
}

std::uint32_t CELNDG_ResourceAccess::MMRegRead32(std::uint32_t address)
{
    std::uint32_t value = 0;
    return VESTREL_MMRegRead32(m_record.handle, address >> 2, &value) == 0 ? value : 0;
}

std::uint32_t CELNDG_ResourceAccess::MMRegWrite32(std::uint32_t address, std::uint32_t value)
{
    return static_cast<std::uint32_t>(VESTREL_MMRegWrite32(m_record.handle, address >> 2, value));
}

std::uint32_t CELNDG_ResourceAccess::PCIERegRead32(std::uint32_t index)
{
    std::uint32_t value = 0;
    return VESTREL_PCIERegRead32(m_record.handle, index, &value) == 0 ? value : 0;
}

std::uint32_t CELNDG_ResourceAccess::PCIERegWrite32(std::uint32_t index, std::uint32_t value)
{
    return static_cast<std::uint32_t>(VESTREL_PCIERegWrite32(m_record.handle, index, value));
}

std::uint32_t CELNDG_ResourceAccess::SMNRegRead32(std::uint32_t address)
{
    std::uint32_t value = 0;
    return VESTREL_SMNRegRead32(m_record.handle, address, &value) == 0 ? value : 0;
}

std::uint32_t CELNDG_ResourceAccess::SMNRegWrite32(std::uint32_t address, std::uint32_t value)
{
    return static_cast<std::uint32_t>(VESTREL_SMNRegWrite32(m_record.handle, address, value));
}

std::uint32_t CELNDG_ResourceAccess::PCIEPortRegRead32(std::uint32_t index)
{
    std::uint32_t value = 0;
    return VESTREL_PCIEPortRegRead32(m_record.handle, index, &value) == 0 ? value : 0;
}

std::uint32_t CELNDG_ResourceAccess::PCIEPortRegWrite32(std::uint32_t index, std::uint32_t value)
{
    return static_cast<std::uint32_t>(VESTREL_PCIEPortRegWrite32(m_record.handle, index, value));
}

std::uint32_t CELNDG_ResourceAccess::WXF_PCIEregpr32(std::uint32_t index)
{
    const std::uint32_t value = PCIEPortRegRead32(index);
    CToolLog::Instance().Debug << "CELNDG_ResourceAccess::WXF_PCIEregpr32 : Index = 0x" << std::hex << index
                               << ", Data = 0x" << value << std::dec << std::endl;
    return value;
}

std::uint32_t CELNDG_ResourceAccess::WXF_PCIEregpw32(std::uint32_t index, std::uint32_t value)
{
    CToolLog::Instance().Debug << "CELNDG_ResourceAccess::WXF_PCIEregpw32 : Index = 0x" << std::hex << index
                               << ", Data = 0x" << value << std::dec << std::endl;
    return PCIEPortRegWrite32(index, value);
}

std::uint32_t CELNDG_ResourceAccess::WXF_regir(std::uint32_t indexAddress, std::uint32_t index, std::uint32_t bit)
{
    const std::uint32_t oldIndex = MMRegRead32(indexAddress);
    MMRegWrite32(indexAddress, index);
    const std::uint32_t value = MMRegRead32(indexAddress + 4);
    MMRegWrite32(indexAddress, oldIndex);
    return (value >> (bit & 31)) & 1u;
}

void CELNDG_ResourceAccess::WXF_regiw(std::uint32_t indexAddress, std::uint32_t index, std::uint32_t data,
                                      std::uint32_t first, std::uint32_t last)
{
    const std::uint32_t oldIndex = MMRegRead32(indexAddress);
    MMRegWrite32(indexAddress, index);
    const std::uint32_t oldData = MMRegRead32(indexAddress + 4);
    // 2^(last - first + 1) - 1 with shift counts taken modulo 32 (a full-width field is all ones).
    const std::uint32_t width = (last - first + 1) & 31;
    const std::uint32_t mask = width == 0 ? 0xFFFFFFFFu : (1u << width) - 1;
    if (data > mask) {
        CToolLog::Instance().Debug << "Error:CELNDG_ResourceAccess::WXF_regiw : Data exceede the valid length."
                                   << std::endl;
        MMRegWrite32(indexAddress, oldIndex);
        return;
    }
    const std::uint32_t shift = first & 31;
    MMRegWrite32(indexAddress, index);
    MMRegWrite32(indexAddress + 4, (oldData & ~(mask << shift)) | (data << shift));
    MMRegWrite32(indexAddress, oldIndex);
}

void CELNDG_ResourceAccess::WaitWhileGfxBusy()
{
    // At most 200 polls 5 ms apart: a status that never turns idle must not hang the caller.
    for (int poll = 0; poll < 200; ++poll) {
        std::uint32_t busy = 0;
        if (VESTREL_DEVICE_GetStatus(m_record.handle, MQJ_DEVICE_STATUS_ID_GFX_BUSY, &busy) != 0) {
            CToolLog::Instance().Error << "VESTREL_DEVICE_GetStatus() - MQJ_DEVICE_STATUS_ID_GFX_BUSY : call failed."
                                       << std::endl;
            return;
        }
        if (busy == 0)
            return;
        hvx::platform::Platform::current().clock().sleepMilliseconds(5);
    }
    CToolLog::Instance().Error << "CELNDG_ResourceAccess::WaitWhileGfxBusy() : MQJ_DEVICE_STATUS_ID_GFX_BUSY wait timed out"
                               << std::endl;
}
