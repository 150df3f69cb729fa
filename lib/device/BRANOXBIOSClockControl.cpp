// The video BIOS clock control.
#include "device/BRANOXBIOSClockControl.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

#include "access/ToolLog.h"
#include "device/Device.h"
#include "vbios/VbiosExec.h"
#include "vbios/VbiosImage.h"

namespace {
constexpr std::size_t kTextLimit = 2047;

// The firmware-information table of the device's image, 0 without one.
std::uint32_t firmwareInfo(CGraphicsDevice* device, BranoxImage& image)
{
    image = BranoxImage{device->GetVBIOSImage(), device->GetVBIOSImageSize()};
    return image.data ? image.dataTable(4) : 0;
}

std::string mhz(double value)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << value * 0.01;
    return out.str();
}
} // namespace

CBRANOXBIOSClockControl::CBRANOXBIOSClockControl(CGraphicsDevice* device)
    : CGraphicsClockControl(device), m_pDevice(device)
{
}

bool CBRANOXBIOSClockControl::SetClocks(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory,
                                        std::uint32_t* newMemory, std::uint32_t, ClockOptions options)
{
    auto& log = CToolLog::Instance();
    std::uint8_t format = 0, content = 0;
    if (BRANOXBIOS_GetMemoryClockTableRevision(m_pDevice, &format, &content) && format == 0 && content == 0)
        return false;
    if (options.RestoreClocks)
        GetDefaultClocks(&engine, &memory);
    if (options.MemoryClockFlag04)
        memory += 0x04000000u;
    if (options.MemoryClockFlag10)
        memory += 0x10000000u;
    bool result = true;
    if (engine != 0) {
        log.Debug << "CBRANOXBIOSClockControl::SetClocks() - Setting Engine clock to " << engine << std::endl;
        if (!BRANOXBIOS_SetEngineClock(m_pDevice, engine)) {
            log.Error << "CBRANOXBIOSClockControl::SetClocks() - failed to set Engine clock via BRANOXBIOS" << std::endl;
            result = false;
        }
    }
    if (memory != 0) {
        log.Debug << "CBRANOXBIOSClockControl::SetClocks() - Setting Memory clock to " << (memory & 0xFFFFFFu)
                  << std::endl;
        log.Debug << "CBRANOXBIOSClockControl::SetClocks() - Memory clock change flags = 0x" << std::hex
                  << (memory & 0xFF000000u) << std::dec << std::endl;
        if (!m_pDevice->PreMemoryClockChange()) {
            log.Error << "CBRANOXBIOSClockControl::SetClocks() - failed to perform pre-memory clock change routine"
                      << std::endl;
            result = false;
        }
        if (!options.SkipMemoryClockHooks)
            m_pDevice->BeforeMemoryClockChange();
        bool run = true;
        if (CGraphicsDevice::m_bSkipMCUcodeLoading) {
            log.Debug << "CBRANOXBIOSClockControl::SetClocks() - skipping MC ucode loading and checks." << std::endl;
        } else if (!m_pDevice->IsGavrelDisabled()) {
            log.Error << "CBRANOXBIOSClockControl::SetClocks() - failed to load PPLIB MC ucode" << std::endl;
            result = false;
            run = false;
        }
        if (run && !BRANOXBIOS_SetMemoryClock(m_pDevice, memory)) {
            log.Error << "CBRANOXBIOSClockControl::SetClocks() - failed to set Memory clock via BRANOXBIOS" << std::endl;
            result = false;
        }
        if (!options.SkipMemoryClockHooks)
            m_pDevice->AfterMemoryClockChange();
        if (!m_pDevice->PostMemoryClockChange()) {
            log.Error << "CBRANOXBIOSClockControl::SetClocks() - failed to perform post-memory clock change routine"
                      << std::endl;
            result = false;
        }
    }
    std::uint32_t e = 0, m = 0;
    BRANOXBIOS_GetEngineClock(m_pDevice, &e);
    BRANOXBIOS_GetMemoryClock(m_pDevice, &m);
    if (newEngine)
        *newEngine = e;
    if (newMemory)
        *newMemory = m;
    log.Debug << "CBRANOXBIOSClockControl::SetClocks() - New Engine clock = " << e << std::endl;
    log.Debug << "CBRANOXBIOSClockControl::SetClocks() - New Memory clock = " << m << std::endl;
    return result;
}

bool CBRANOXBIOSClockControl::GetClocks(std::uint32_t* engine, std::uint32_t* memory, ClockReadFlags, bool)
{
    auto& log = CToolLog::Instance();
    const bool engineOk = BRANOXBIOS_GetEngineClock(m_pDevice, engine);
    if (!engineOk)
        log.Error << "CBRANOXBIOSClockControl::GetClocks() - failed to retrieve current engine clock. Check if VBIOS "
                     "is available."
                  << std::endl;
    const bool memoryOk = BRANOXBIOS_GetMemoryClock(m_pDevice, memory);
    if (!memoryOk)
        log.Error << "CBRANOXBIOSClockControl::GetClocks() - failed to retrieve current memory clock. Check if VBIOS "
                     "is available."
                  << std::endl;
    return engineOk && memoryOk;
}

bool CBRANOXBIOSClockControl::GetDefaultClocks(std::uint32_t* engine, std::uint32_t* memory)
{
    auto& log = CToolLog::Instance();
    BranoxImage image;
    if (!m_pDevice->GetVBIOSImage()) {
        log.Warning << "CBRANOXBIOSClockControl::GetDefaultClocks() - cannot find valid ROM image" << std::endl;
        return false;
    }
    const std::uint32_t table = firmwareInfo(m_pDevice, image);
    std::uint64_t e = 0, m = 0;
    if (table == 0 || !image.read64(table + 12u, e) || !image.read64(table + 20u, m)) {
        log.Error << "CBRANOXBIOSClockControl::GetDefaultClocks() - firmware information table missing or cut short."
                  << std::endl;
        return false;
    }
    log.Debug << "CBRANOXBIOSClockControl::GetDefaultClocks() - branox_firmware_ptr = "
              << static_cast<const void*>(image.data + table) << std::endl;
    if (engine)
        *engine = static_cast<std::uint32_t>(e);
    if (memory)
        *memory = static_cast<std::uint32_t>(m);
    log.Debug << "CBRANOXBIOSClockControl::GetDefaultClocks() - engclock = " << static_cast<std::uint32_t>(e)
              << std::endl;
    log.Debug << "CBRANOXBIOSClockControl::GetDefaultClocks() - memclock = " << static_cast<std::uint32_t>(m)
              << std::endl;
    return true;
}

bool CBRANOXBIOSClockControl::GetGPUPLLFreq(std::uint32_t* frequency)
{
    auto& log = CToolLog::Instance();
    if (!m_pDevice->GetVBIOSImage()) {
        log.Warning << "CBRANOXBIOSClockControl::GetGPUPLLFreq() - Failed. Requires valid ROM image." << std::endl;
        return false;
    }
    BranoxImage image;
    const std::uint32_t table = firmwareInfo(m_pDevice, image);
    std::uint8_t format = 0, content = 0;
    std::uint32_t value = 0;
    if (table != 0 && image.read8(table + 2u, format) && image.read8(table + 3u, content) && format > 1 &&
        !(format == 2 && (content == 0 || content == 1)) && image.read32(table + 36u, value)) {
        if (frequency)
            *frequency = value;
        return true;
    }
    log.Error << "CBRANOXBIOSClockControl::GetGPUPLLFreq() - BRANOX_FIRMWARE_INFO revision too old." << std::endl;
    return false;
}

const char* CBRANOXBIOSClockControl::GetAdapterInfo()
{
    char text[2048];
    std::snprintf(text, sizeof text,
                  "ASIC DeviceID\t= 0x%04X\nMemory Aperture\t= 0x%lX\nRegister Aperture\t= 0x%lX\nIO Base Address  \t= "
                  "0x%08X\nROM Segment\t= %p\n",
                  static_cast<unsigned>(m_pDevice->GetDeviceID() & 0xFFFF),
                  static_cast<unsigned long>(m_pDevice->GetMemoryBase()),
                  static_cast<unsigned long>(m_pDevice->GetRegisterBase()), static_cast<unsigned>(m_pDevice->GetIOBase()),
                  static_cast<const void*>(m_pDevice->GetVBIOSImage()));
    m_sAdapterInfo = text;
    return m_sAdapterInfo.c_str();
}

const char* CBRANOXBIOSClockControl::GetClockInfo()
{
    if (!m_pDevice->GetVBIOSImage()) {
        CToolLog::Instance().Warning << "CBRANOXBIOSClockControl::GetClockInfo() - cannot find valid ROM image"
                                     << std::endl;
        m_sClockInfo = "VBIOS ROM not available";
        return m_sClockInfo.c_str();
    }
    BranoxImage image;
    const std::uint32_t table = firmwareInfo(m_pDevice, image);
    std::uint32_t defaultEngine = 0, defaultMemory = 0;
    GetDefaultClocks(&defaultEngine, &defaultMemory);
    std::uint64_t maxMemory = 0;
    std::uint16_t minEngine = 0, minMemory = 0, reference = 0;
    if (table) {
        image.read64(table + 52u, maxMemory);
        image.read16(table + 116u, minEngine);
        image.read16(table + 122u, minMemory);
        image.read16(table + 134u, reference);
    }
    std::uint32_t engine = 0, memory = 0;
    GetClocks(&engine, &memory, ClockReadFlags{}, false);
    std::ostringstream out;
    out << "General Clock info :\n";
    out << "\tMemory Clock Setting\t:  " << defaultMemory / 100 << "." << std::setw(2) << std::setfill('0')
        << defaultMemory % 100 << std::setfill(' ') << " MHz"
        << "\t\tCurrently set to :   " << mhz(static_cast<float>(memory)) << " MHz\t\n";
    out << "\tEngine Clock Setting\t:  " << mhz(defaultEngine) << " MHz \n";
    out << "\t\tCurrently set to :   " << mhz(engine) << " MHz\t\n";
    out << "\n";
    out << "Memory Clock info :\n";
    const std::string referenceLines = "\tReference frequency\t:  " + mhz(reference) +
                                       " MHz\n\tReference divider\t\t:  0001\n\tFeedback divider\t\t:  0001\n";
    out << referenceLines;
    out << "\tMaximum frequency \t:  " << mhz(static_cast<double>(maxMemory)) << " MHz\n";
    out << "\tMinimum frequency\t\t:  " << mhz(minMemory) << " MHz\n";
    out << "\n";
    out << "Engine Clock info :\n";
    out << referenceLines;
    // The table holds no engine maximum: the default engine clock is the highest the board is set up for.
    out << "\tMaximum frequency \t:  " << mhz(defaultEngine) << " MHz\n";
    out << "\tMinimum frequency\t\t:  " << mhz(minEngine) << " MHz\n";
    m_sClockInfo = out.str().substr(0, kTextLimit);
    return m_sClockInfo.c_str();
}
