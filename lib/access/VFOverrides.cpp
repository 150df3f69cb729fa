// The SR-IOV capability search and the walk that makes enabled virtual functions read like ordinary ones.
#include "access/VFOverrides.h"

#include "access/PciAccess.h"
#include "access/PciMmio.h"
#include "access/ToolLog.h"

#include <mutex>
#include <set>

namespace {

constexpr std::uint16_t kMakerGraphicsVendor = 0x1002;
constexpr std::uint16_t kMakerProcessorVendor = 0x1022;
constexpr std::uint16_t kSriovCapId = 0x0010;

std::mutex g_fixupMutex;
std::set<std::uint32_t> g_fixedBuses; // segment << 8 | bus

} // namespace

namespace hvx::access {

bool FixupHostBridgeRegister(PCI& pci, std::uint16_t segment, std::uint8_t bus)
{
    std::lock_guard<std::mutex> lock(g_fixupMutex);
    std::uint32_t key = static_cast<std::uint32_t>(segment) << 8 | bus;
    if (g_fixedBuses.count(key) != 0)
        return false;
    std::uint16_t vendor = 0xFFFF, value = 0xFFFF;
    std::uint32_t classReg = 0xFFFFFFFF;
    if (!pci.readWordEx(segment, bus, 0, 0, 0x00, &vendor) || !pci.readDWordEx(segment, bus, 0, 0, 0x0C, &classReg) ||
        !pci.readWordEx(segment, bus, 0, 0, 0x62, &value))
        return false; // not decided: a later visit may read it
    g_fixedBuses.insert(key);
    if (value == 0xFFFF || (vendor != kMakerGraphicsVendor && vendor != kMakerProcessorVendor) ||
        ((classReg >> 16) & 0x7F) != 0)
        return false;
    std::uint16_t target = static_cast<std::uint16_t>(~value & 7);
    if (value == target)
        return false;
    return pci.writeWordEx(segment, bus, 0, 0, 0x62, target);
}

void ResetHostBridgeFixupForTests()
{
    std::lock_guard<std::mutex> lock(g_fixupMutex);
    g_fixedBuses.clear();
}

} // namespace hvx::access

std::uint16_t pci_mmio::FindSRIOVBase(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                      std::uint16_t segment)
{
    auto& debug = CToolLog::Instance().Debug;
    auto& error = CToolLog::Instance().Error;
    debug << "pci_mmio::FindSRIOVBase : PCI:" << std::hex << unsigned(bus) << ":" << unsigned(device) << "."
          << unsigned(function) << std::dec << std::endl;
    std::uint32_t reg = 0;
    if (!readDWordEx(segment, bus, device, function, 0x04, &reg) || (reg & (1u << 20)) == 0)
        return 0;
    if (!readDWordEx(segment, bus, device, function, 0x0C, &reg) || ((reg >> 16) & 0x7F) != 0)
        return 0;

    std::uint8_t pointer = 0;
    readByteEx(segment, bus, device, function, 0x34, &pointer);
    std::uint8_t lastId = 0xFF;
    bool express = false;
    for (int visited = 0;; ++visited) {
        if (lastId == 0 || pointer == 0)
            break;
        if (visited == 48) {
            error << "pci_mmio::FindSRIOVBase : Exceed PCIE cap max loop limit" << std::endl;
            break;
        }
        std::uint8_t next = 0;
        readByteEx(segment, bus, device, function, pointer, &lastId);
        readByteEx(segment, bus, device, function, static_cast<std::uint16_t>(pointer + 1), &next);
        pointer = next;
        if (next >= 1 && next <= 0x3F) {
            error << "pci_mmio::FindSRIOVBase : PCIE cap next pointer out of bound " << std::hex << unsigned(next)
                  << std::dec << std::endl;
            break;
        }
        if (lastId == 0x07 || lastId == 0x10) {
            express = true;
            break;
        }
    }
    if (!express) {
        debug << "pci_mmio::FindSRIOVBase : cannot find pcie or pcix cap" << std::endl;
        return 0;
    }

    std::uint16_t offset = 0x100, previous = 0x100;
    std::uint16_t id = 0;
    for (int header = 1;; ++header) {
        std::uint32_t value = 0xFFFFFFFF;
        readDWordEx(segment, bus, device, function, offset, &value);
        if (value == 0xFFFFFFFF) {
            offset = previous;
            break;
        }
        id = static_cast<std::uint16_t>(value & 0xFFFF);
        std::uint16_t next = static_cast<std::uint16_t>(value >> 20);
        if (id == kSriovCapId)
            return offset;
        if (next == 0 || next == offset || id == 0 || id == 0xFFFF)
            break;
        if (header == 960) {
            error << "pci_mmio::FindSRIOVBase : Exceed PCIE ext cap max loop limit" << std::endl;
            break;
        }
        previous = offset;
        offset = next;
    }
    if (id == kSriovCapId)
        return offset;
    debug << "pci_mmio::FindSRIOVBase : cannot find SRIOV cap" << std::endl;
    return 0;
}

void pci_mmio::BuildVFOverrides(const std::set<std::uint32_t>& devices)
{
    CSysPciParser parser;
    for (std::uint32_t key : devices) {
        std::uint16_t segment = static_cast<std::uint16_t>(key >> 16);
        std::uint8_t bus = static_cast<std::uint8_t>(key >> 8);
        std::uint8_t device = static_cast<std::uint8_t>(key & 0xFF);
        if (segment == 0 && bus == 0)
            continue;
        if (device > 31) {
            hvx::access::FixupHostBridgeRegister(*this, segment, bus);
            continue;
        }
        for (std::uint8_t function = 0; function < 8; ++function) {
            std::uint16_t vendor = 0xFFFF;
            readWordEx(segment, bus, device, function, 0x00, &vendor);
            if (vendor == 0 || vendor == 0xFFFF) {
                if (function == 0)
                    break; // without function 0 the device has no other functions
                continue;
            }
            std::uint32_t headerReg = 0xFFFFFFFF;
            readDWordEx(segment, bus, device, function, 0x0C, &headerReg);
            bool multiFunction = (headerReg & (1u << 23)) != 0;
            bool lastFunction = function == 0 && !multiFunction;
            auto next = [&] { return !lastFunction; };
            if (((headerReg >> 16) & 0x7F) != 0) {
                if (!next())
                    break;
                continue;
            }
            std::uint16_t cap = FindSRIOVBase(bus, device, function, segment);
            std::uint16_t control = 0;
            if (cap == 0 ||
                !readWordEx(segment, bus, device, function, static_cast<std::uint16_t>(cap + 0x08), &control) ||
                (control & 1) == 0) {
                if (!next())
                    break;
                continue;
            }
            std::uint16_t pfVendor = 0, numVFs = 0, firstOffset = 0, stride = 0, vfDevice = 0;
            std::uint32_t romBase = 0;
            readWordEx(segment, bus, device, function, 0x00, &pfVendor);
            readWordEx(segment, bus, device, function, static_cast<std::uint16_t>(cap + 0x10), &numVFs);
            readWordEx(segment, bus, device, function, static_cast<std::uint16_t>(cap + 0x14), &firstOffset);
            readWordEx(segment, bus, device, function, static_cast<std::uint16_t>(cap + 0x16), &stride);
            readWordEx(segment, bus, device, function, static_cast<std::uint16_t>(cap + 0x1A), &vfDevice);
            readDWordEx(segment, bus, device, function, 0x30, &romBase);
            std::uint32_t identity = static_cast<std::uint32_t>(vfDevice) << 16 | pfVendor;
            if (numVFs != 0) {
                std::uint16_t devfn = static_cast<std::uint16_t>(device << 3 | function);
                auto routing = [&](std::uint32_t k, std::uint8_t& vfBus, std::uint8_t& vfDev, std::uint8_t& vfFn) {
                    std::uint16_t r = static_cast<std::uint16_t>(devfn + firstOffset + k * stride);
                    vfBus = static_cast<std::uint8_t>(bus + (r >> 8));
                    vfDev = static_cast<std::uint8_t>((r & 0xFF) >> 3);
                    vfFn = static_cast<std::uint8_t>(r & 7);
                };
                std::uint8_t location[4] = {static_cast<std::uint8_t>(segment), 0, 0, 0};
                routing(0, location[1], location[2], location[3]);
                std::uint64_t barAddress[3] = {0, 0, 0}, barSize[3] = {0, 0, 0};
                const int bars[3] = {0, 2, 5};
                for (int i = 0; i < 3; ++i)
                    if (!parser.GetBarInfo(location, bars[i], &barAddress[i], &barSize[i]))
                        barAddress[i] = barSize[i] = 0;
                for (std::uint32_t k = 0; k < numVFs; ++k) {
                    std::uint8_t vfBus = 0, vfDev = 0, vfFn = 0;
                    routing(k, vfBus, vfDev, vfFn);
                    // A 64-bit BAR's high dword follows its low dword: both halves come from the same sum.
                    std::uint64_t bar0 = barAddress[0] + k * barSize[0];
                    std::uint64_t bar2 = barAddress[1] + k * barSize[1];
                    std::uint64_t bar5 = barAddress[2] + k * barSize[2];
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x00, 4, 0xFFFFFFFF, 0xFFFFFFFF, identity);
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x00, 2, 0xFFFF, 0xFFFF, pfVendor);
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x02, 2, 0xFFFF, 0xFFFF, vfDevice);
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x10, 4, 0xFFFFFFFF, 0, static_cast<std::uint32_t>(bar0));
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x14, 4, 0xFFFFFFFF, 0,
                                       static_cast<std::uint32_t>(bar0 >> 32));
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x18, 4, 0xFFFFFFFF, 0, static_cast<std::uint32_t>(bar2));
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x1C, 4, 0xFFFFFFFF, 0,
                                       static_cast<std::uint32_t>(bar2 >> 32));
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x24, 4, 0xFFFFFFFF, 0, static_cast<std::uint32_t>(bar5));
                    m_Filter.AddFilter(vfBus, vfDev, vfFn, 0x30, 4, 0xFFFFFFFF, 0, romBase);
                }
            }
            if (!next())
                break;
        }
        hvx::access::FixupHostBridgeRegister(*this, segment, bus);
    }
}
