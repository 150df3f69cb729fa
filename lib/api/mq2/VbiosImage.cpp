// The video BIOS image family of the second-generation interface: the image copied after a reload from a
// chosen source.
#include <algorithm>
#include <cstring>
#include <ostream>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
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

} // extern "C"
