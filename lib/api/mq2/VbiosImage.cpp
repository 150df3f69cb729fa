// The video BIOS image family of the second-generation interface: the image copied after a reload from a
// chosen source, written to a file, and the name of the file it was read from.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <shared_mutex>
#include <string>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"
#include "device/Device.h"
#include "device/Tool.h"

namespace {

CGraphicsDevice* graphicsFromHandle(std::uint32_t handle)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    return device && device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS ? dynamic_cast<CGraphicsDevice*>(device)
                                                                               : nullptr;
}

} // namespace

namespace hvx::api {

std::int32_t retrieveVBIOSImage(std::uint32_t handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* size,
                                std::int32_t source)
{
    auto& log = CToolLog::Instance();
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (!graphics)
        return 1;
    if (buffer == nullptr)
        return 1;
    if (length <= 0xFFFF) {
        log.Error << "VESTREL_RetrieveVBIOSImage - buffer size for VBIOS image too small = 0x" << std::hex << length
                  << std::dec << std::endl;
        return 1;
    }
    const char* failure = nullptr;
    switch (source) {
    case 1:
        break;
    case 2:
        if (!graphics->ReadVBIOSFromFile(0xF))
            failure = "VESTREL_RetrieveVBIOSImage - failed to read VBIOS image from a file";
        break;
    case 3:
        if (!graphics->ReadVBIOSFromC000(0x10F))
            failure = "VESTREL_RetrieveVBIOSImage - failed to read VBIOS image from C0000 shadow area.";
        break;
    case 4:
        if (!graphics->ReadVBIOSFromROM(0x87))
            failure = "VESTREL_RetrieveVBIOSImage - failed to read VBIOS image from ROM device.";
        break;
    case 5:
        return 1;
    default:
        log.Error << "VESTREL_RetrieveVBIOSImage - vbios_source not supported = " << source << std::endl;
        return 3;
    }
    if (failure) {
        log.Error << failure << std::endl;
        if (!graphics->ReadROM(0x1F, 0xF))
            log.Error << "VESTREL_RetrieveVBIOSImage - failed to recover VBIOS image with default sequence."
                      << std::endl;
        return 1;
    }
    const std::uint8_t* image = graphics->GetVBIOSImage();
    if (!image)
        return 1;
    // The device's buffer is larger than the image it holds; only the bytes it holds are copied and the
    // rest of the 64 KiB is zero-filled, so nothing beyond the device's buffer is ever read.
    const std::uint32_t held = std::min<std::uint32_t>(graphics->GetVBIOSImageSize(), MQ2_VBIOS_IMAGE_SIZE);
    std::memcpy(buffer, image, held);
    std::memset(buffer + held, 0, MQ2_VBIOS_IMAGE_SIZE - held);
    if (size)
        *size = MQ2_VBIOS_IMAGE_SIZE;
    return 0;
}

} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t MQ2_RetrieveVBIOSImage(uint32_t handle, uint8_t* buffer, uint32_t length, uint32_t* size, int32_t source)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return retrieveVBIOSImage(handle, buffer, length, size, source);
}

int32_t MQ2_DumpVBIOSImage(uint32_t handle, char* buffer, uint32_t length)
{
    return hvx::api::mq2::entryPoint("MQ2_DumpVBIOSImage", [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CGraphicsDevice* graphics = graphicsFromHandle(handle);
        if (!graphics || buffer == nullptr || length == 0)
            return 1;
        // The caller's text ends at its NUL or at the buffer's end, whichever comes first.
        const std::string given(buffer, strnlen(buffer, length));
        std::string name = given;
        if (name.empty()) {
            char generated[32];
            std::snprintf(generated, sizeof generated, "branox%04x.bin", graphics->GetDeviceID());
            name = generated;
        }
        // The image is read on the first request.
        graphics->GetVBIOSImage();
        if (!graphics->DumpROMImage(name)) {
            CToolLog::Instance().Error << "VESTREL_DumpVBIOSImage() - failed to dump VBIOS image to a file : " << given
                                       << std::endl;
            return 1;
        }
        if (given.empty())
            copyText(buffer, length, name);
        return 0;
    });
}

int32_t MQ2_RetrieveVBIOSFilename(uint32_t handle, char* buffer, uint32_t length)
{
    return hvx::api::mq2::entryPoint("MQ2_RetrieveVBIOSFilename", [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CGraphicsDevice* graphics = graphicsFromHandle(handle);
        if (!graphics || !graphics->IsVBIOSImageFromFile())
            return 1;
        return copyText(buffer, length, graphics->GetVBIOSImageFileName()) ? 0 : 1;
    });
}

int32_t VESTREL_DumpVBIOSImage(DeviceData* device, char* buffer, uint32_t length)
{
    return hvx::api::mq2::entryPoint("VESTREL_DumpVBIOSImage", [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return 1;
        return MQ2_DumpVBIOSImage(handle, buffer, length);
    });
}

int32_t VESTREL_RetrieveVBIOSFilename(DeviceData* device, char* buffer, uint32_t length)
{
    return hvx::api::mq2::entryPoint("VESTREL_RetrieveVBIOSFilename", [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return 1;
        return MQ2_RetrieveVBIOSFilename(handle, buffer, length);
    });
}

} // extern "C"
