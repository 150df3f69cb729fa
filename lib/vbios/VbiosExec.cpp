// BRANOXBIOS_ExecCMD and the per-table wrappers.
#include "vbios/VbiosExec.h"

#include <cstring>

#include "access/DevicePorts.h"
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "vbios/Interpreter.h"
#include "vbios/VbiosImage.h"

namespace {

// Holds the device's "SMC indirect space" lock for a scope.
class RunLock {
public:
    explicit RunLock(ResourceLockId id) : m_id(id)
    {
        try {
            m_manager = CHWService::GetInstance().m_pResourceManager;
            m_held = m_manager == nullptr || m_manager->Lock(m_id);
        } catch (const std::exception&) {
            m_manager = nullptr;
            m_held = false;
        }
    }
    ~RunLock()
    {
        if (m_held && m_manager)
            m_manager->Unlock(m_id);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    bool held() const { return m_held; }

private:
    ResourceLockId m_id;
    CResourceManager* m_manager = nullptr;
    bool m_held = false;
};

// A zero-filled parameter space of a wrapper.
template <std::size_t Bytes> struct Space {
    std::uint32_t words[Bytes / 4] = {};
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(words); }
    void put32(std::size_t at, std::uint32_t v) { std::memcpy(bytes() + at, &v, 4); }
    std::uint32_t get32(std::size_t at) { std::uint32_t v; std::memcpy(&v, bytes() + at, 4); return v; }
};

template <std::size_t Bytes> bool run(BranoxDevice* device, Space<Bytes>& space, std::uint32_t index)
{
    BranoxExecParams exec{};
    exec.parameterSpace = space.words;
    exec.parameterBytes = Bytes;
    return BRANOXBIOS_ExecCMD(device, &exec, index);
}

bool runWithout(BranoxDevice* device, std::uint32_t index)
{
    BranoxExecParams exec{};
    return BRANOXBIOS_ExecCMD(device, &exec, index);
}

bool runInPlace(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes, std::uint32_t index)
{
    BranoxExecParams exec{};
    exec.parameterSpace = parameters;
    exec.parameterBytes = parameters ? bytes : 0;
    return BRANOXBIOS_ExecCMD(device, &exec, index);
}

bool runByte(BranoxDevice* device, std::uint32_t index, std::uint8_t byte)
{
    Space<24> space;
    space.bytes()[0] = byte;
    return run(device, space, index);
}

} // namespace

bool BRANOXBIOS_ExecCMD(BranoxDevice* device, BranoxExecParams* exec, std::uint32_t index)
{
    return BranoxExecOnDevice(device, exec, index, "BRANOXBIOS_ExecCMD()", "");
}

bool BranoxExecOnDevice(BranoxDevice* device, BranoxExecParams* exec, std::uint32_t index, const char* prefix,
                        const char* startSuffix)
{
    auto& log = CToolLog::Instance();
    if (index > 255) {
        log.Error << prefix << ", tblIndex = " << index << " is not a command table index (0-255)."
                  << std::endl;
        return false;
    }
    if (device == nullptr || exec == nullptr) {
        log.Error << prefix << ", tblIndex = " << index << ", no device." << std::endl;
        return false;
    }
    exec->device = device;
    exec->marker = 0;
    RunLock lock(RESOURCE_LOCK_SMU_INDEX + static_cast<ResourceLockId>(device->GetGraphicsIndex()));
    if (!lock.held()) {
        log.Error << "BRANOXBIOS_ExecCMD - cannot obtain resource lock on SMC indirect space access." << std::endl;
        return false;
    }
    const std::uint8_t* image = device->GetVBIOSImage();
    const std::uint32_t size = device->GetVBIOSImageSize();
    if (image == nullptr || size == 0) {
        log.Error << "BRANOXBIOS_ExecCMD(), cannot find valid VBIOS ROM image for the target device." << std::endl;
        return false;
    }
    exec->image = image;
    exec->imageSize = size;
    log.Debug << prefix << ", tblIndex = " << std::dec << index << startSuffix << std::endl;
    std::uint16_t entry = 0;
    if (BranoxImage{image, size}.masterCommandEntry(index, entry) && entry == 0)
        log.Warning << prefix << ", command table " << index << " is not in the image; nothing run."
                    << std::endl;
    const std::int32_t result = RunCommandTable(exec, static_cast<std::uint8_t>(index));
    log.Debug << prefix << ", tblIndex = " << std::dec << index << ", result = 0x" << std::hex << result << std::dec
              << std::endl;
    return result == 0;
}

bool BRANOXBIOS_ASIC_Init(BranoxDevice* device, std::uint32_t engineClock, std::uint32_t memoryClock,
                          std::uint8_t engineFlags, std::uint8_t memoryFlags)
{
    Space<72> space;
    space.put32(0, (engineClock & 0xFFFFFFu) | static_cast<std::uint32_t>(engineFlags) << 24);
    space.put32(4, (memoryClock & 0xFFFFFFu) | static_cast<std::uint32_t>(memoryFlags) << 24);
    return run(device, space, 0);
}

bool BRANOXBIOS_ASIC_RegistersInit(BranoxDevice* device)
{
    return runWithout(device, 2);
}

bool BRANOXBIOS_SpeedFanControlTable(BranoxDevice* device)
{
    Space<24> space;
    return run(device, space, 57);
}

bool BRANOXBIOS_SetVoltageByIndex(BranoxDevice* device, std::uint8_t voltageType, std::uint8_t level)
{
    Space<24> space;
    space.bytes()[0] = voltageType;
    space.bytes()[1] = 6;
    space.bytes()[2] = level;
    return run(device, space, 67);
}

bool BRANOXBIOS_SetVoltage(BranoxDevice* device, std::uint8_t voltageType, std::uint16_t millivolts)
{
    Space<24> space;
    space.bytes()[0] = voltageType;
    space.bytes()[1] = 0;
    space.bytes()[2] = static_cast<std::uint8_t>(millivolts);
    space.bytes()[3] = static_cast<std::uint8_t>(millivolts >> 8);
    return run(device, space, 67);
}

bool BRANOXBIOS_SetEngineClock(BranoxDevice* device, std::uint32_t clock)
{
    Space<64> space;
    space.put32(0, clock);
    return run(device, space, 10);
}

bool BRANOXBIOS_SetMemoryClock(BranoxDevice* device, std::uint32_t clock)
{
    Space<40> space;
    space.put32(0, clock);
    return run(device, space, 11);
}

bool BRANOXBIOS_GetEngineClock(BranoxDevice* device, std::uint32_t* clock)
{
    Space<16> space;
    if (!run(device, space, 48))
        return false;
    if (clock)
        *clock = space.get32(0);
    return true;
}

bool BRANOXBIOS_GetMemoryClock(BranoxDevice* device, std::uint32_t* clock)
{
    Space<16> space;
    if (!run(device, space, 47))
        return false;
    if (clock)
        *clock = space.get32(0);
    return true;
}

bool BRANOXBIOS_ExecTable58(BranoxDevice* device)
{
    Space<24> space;
    const bool ok = run(device, space, 58);
    return ok && space.bytes()[0] != 1;
}

bool BRANOXBIOS_ExecTable60(BranoxDevice* device, const std::uint32_t* value, std::uint8_t byte)
{
    Space<24> space;
    space.put32(0, value ? *value : 0);
    space.bytes()[4] = byte;
    return run(device, space, 60);
}

bool BRANOXBIOS_ExecTable34(BranoxDevice* device, std::uint8_t a, std::uint8_t b)
{
    Space<24> space;
    space.bytes()[0] = a;
    space.bytes()[1] = b;
    return run(device, space, 34);
}

bool BRANOXBIOS_ExecTable35(BranoxDevice* device, std::uint8_t a, std::uint8_t b)
{
    Space<24> space;
    space.bytes()[0] = a;
    space.bytes()[1] = b;
    return run(device, space, 35);
}

#define BRANOX_BYTE_WRAPPER(n)                                                                                         \
    bool BRANOXBIOS_ExecTable##n(BranoxDevice* device, std::uint8_t byte) { return runByte(device, n, byte); }
#define BRANOX_INPLACE_WRAPPER(n)                                                                                      \
    bool BRANOXBIOS_ExecTable##n(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes)               \
    {                                                                                                                  \
        return runInPlace(device, parameters, bytes, n);                                                               \
    }
#define BRANOX_BARE_WRAPPER(n)                                                                                         \
    bool BRANOXBIOS_ExecTable##n(BranoxDevice* device) { return runWithout(device, n); }

BRANOX_BYTE_WRAPPER(23)
BRANOX_BYTE_WRAPPER(68)
BRANOX_BYTE_WRAPPER(69)
BRANOX_BYTE_WRAPPER(66)
BRANOX_BYTE_WRAPPER(51)
BRANOX_BYTE_WRAPPER(26)
BRANOX_BYTE_WRAPPER(19)
BRANOX_INPLACE_WRAPPER(12)
BRANOX_INPLACE_WRAPPER(39)
BRANOX_INPLACE_WRAPPER(42)
BRANOX_INPLACE_WRAPPER(40)
BRANOX_INPLACE_WRAPPER(24)
BRANOX_INPLACE_WRAPPER(25)
BRANOX_INPLACE_WRAPPER(31)
BRANOX_INPLACE_WRAPPER(30)
BRANOX_INPLACE_WRAPPER(22)
BRANOX_INPLACE_WRAPPER(8)
BRANOX_INPLACE_WRAPPER(29)
BRANOX_BARE_WRAPPER(14)
BRANOX_BARE_WRAPPER(59)
BRANOX_BARE_WRAPPER(61)
BRANOX_BARE_WRAPPER(15)
BRANOX_BARE_WRAPPER(72)

bool BRANOXBIOS_ExecTable80(BranoxDevice* device, std::uint8_t channel, std::uint32_t value, std::uint16_t* out)
{
    Space<16> space;
    space.bytes()[0] = 1;
    space.bytes()[1] = 9;
    space.bytes()[2] = static_cast<std::uint8_t>(channel + 1);
    space.bytes()[3] = 0xFF;
    space.put32(4, value);
    if (!run(device, space, 80))
        return false;
    if (out)
        *out = static_cast<std::uint16_t>(space.bytes()[6] | space.bytes()[7] << 8);
    return true;
}

bool BRANOXBIOS_GetMemoryClockTableRevision(BranoxDevice* device, std::uint8_t* format, std::uint8_t* content)
{
    if (device == nullptr)
        return false;
    const BranoxImage image{device->GetVBIOSImage(), device->GetVBIOSImageSize()};
    std::uint16_t entry = 0;
    std::uint8_t f = 0, c = 0;
    if (!image.masterCommandEntry(11, entry) || entry == 0 || !image.read8(entry + 2u, f) ||
        !image.read8(entry + 3u, c))
        return false;
    if (format)
        *format = f & 0x3F;
    if (content)
        *content = c & 0x3F;
    return true;
}
