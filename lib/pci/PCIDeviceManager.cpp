// The PCI device manager: detection, virtual functions, tree building, lookups and iteration.
#include "pci/PCIDeviceManager.h"

#include "access/HWService.h"
#include "access/PciMmio.h"
#include "access/ToolLog.h"
#include "access/VFOverrides.h"
#include "pci/ConfigSnapshot.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"
#include "pci/PlatformService.h"

#include <exception>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

namespace vestrel {

std::uint16_t CPCIDeviceManager::m_nBuses = 256;
int CPCIDeviceManager::m_nDumpDepth = 0;

namespace {

std::string Hex(std::uint32_t value, int width)
{
    std::ostringstream text;
    text << std::hex << std::setfill('0') << std::setw(width) << value;
    return text.str();
}

bool IsHostBridgeClass(CPCIDevice* device)
{
    return device->GetBaseClass() == 0x06 && device->GetClassCode() == 0x00 &&
           device->GetProgrammingInterface() == 0x00;
}

bool IsRootAddress(const CPCIDevice* device)
{
    return device->m_nBus == 0 && device->m_nDevice == 0 && device->m_nFunction == 0;
}

std::mutex g_detectMutex;

CPCIDeviceManagerVestRel& TheManager()
{
    static CPCIDeviceManagerVestRel manager;
    return manager;
}

} // namespace

CPCIDeviceManager& CPCIDeviceManager::Instance()
{
    CPCIDeviceManagerVestRel& manager = TheManager();
    std::lock_guard<std::mutex> lock(g_detectMutex);
    if (!manager.m_pRoot)
        manager.DetectDevices();
    return manager;
}

void CPCIDeviceManager::ResetForTests()
{
    std::lock_guard<std::mutex> lock(g_detectMutex);
    CPCIDeviceManagerVestRel& manager = TheManager();
    manager.Release();
    // A failed detection leaves objects only when it found none, but clear whatever is left.
    for (CPCIDevice* device : manager.m_Devices)
        delete device;
    manager.m_Devices.clear();
    manager.m_itDevice = manager.m_itCXLDevice = 0;
    manager.m_nISABridgeIOBase = 0xFFFF;
    m_nBuses = 256;
    m_nDumpDepth = 0;
}

CPCIDevice* CPCIDeviceManager::CreateDevice(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return nullptr;
}
CPCIDevice* CPCIDeviceManager::CreateVFDevice(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t)
{
    return nullptr;
}

CPCIDeviceManager::~CPCIDeviceManager()
{
    Release();
}

void CPCIDeviceManager::Release()
{
    if (!m_bDetected)
        return;
    for (CPCIDevice* device : m_Devices)
        delete device;
    m_Devices.clear();
    for (CPCIDevice* device : m_CXLDevices)
        delete device;
    m_CXLDevices.clear();
    m_bDetected = false;
    m_pRoot = nullptr;
    m_pISABridge = nullptr;
}

void CPCIDeviceManager::DetectDevices()
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CPCIDeviceManager::DetectDevices - scanning bus ranges from 0 to " << std::dec << m_nBuses
              << std::endl;
    if (!m_Devices.empty())
        return;

    // One pass: every function's configuration space is read once, in a block where the access path
    // allows, and the scan, the capability walks and the tree are decoded from that snapshot.
    CConfigSnapshotPass pass;
    CPlatformServiceHWService& service = CPlatformServiceHWService::Instance();
    std::uint32_t probe = 0;
    if (!service.PCIConfigRead32(0, 0, 0, 0, 0, probe))
        log.Error << "CPCIDeviceManager::DetectDevices - failed. Cannot access PCI config space successfully."
                  << std::endl;

    std::set<std::uint32_t> keys;
    try {
        CPCIESegments().GetDevices(keys);
    } catch (const std::exception& error) {
        log.Error << "CPCIDeviceManager::DetectDevices - cannot list the present devices: " << error.what()
                  << std::endl;
    }

    bool skipFixup = true;
    PCI* pci = nullptr;
    try {
        CHWService& hw = CHWService::GetInstance();
        skipFixup = hw.SkipHostBridgeFixup();
        pci = hw.m_pPCI;
    } catch (const std::exception&) {
        // Without a service every access fails and has been reported by the platform service.
    }

    // An ARI chain that continues in another device number names the function to start that device at;
    // every other device starts at function 0.
    std::map<std::uint32_t, std::uint16_t> ariStart;
    std::vector<std::unique_ptr<CPCIEESRIOVCaps>> pending;

    for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(*it)) {
        const std::uint32_t key = *it;
        const std::uint16_t s = static_cast<std::uint16_t>(key >> 16);
        const std::uint8_t b = static_cast<std::uint8_t>(key >> 8);
        std::uint16_t d = static_cast<std::uint16_t>(key & 0xFF);
        if (b >= m_nBuses)
            continue;

        std::uint16_t fn = 0;
        if (auto start = ariStart.find(key); start != ariStart.end())
            fn = start->second;

        while (fn < m_nMaxFunctions) {
            const std::uint8_t dn = static_cast<std::uint8_t>(d);
            const std::uint8_t f = static_cast<std::uint8_t>(fn);
            std::uint32_t ids = 0;
            if (!service.PCIConfigRead32(s, b, dn, f, 0x00, ids)) {
                ++fn;
                continue;
            }
            const std::uint32_t vendor = ids & 0xFFFF;
            if (vendor == 0xFFFF || vendor == 0) {
                if (b == 0 && d == 0 && fn == 0) {
                    if (CPCIDevice* bridge = CreateDevice(0, 0, 0, 0))
                        m_Devices.push_back(bridge);
                    log.Debug << "CPCIDeviceManager::FAKE HOST BRIDGE at PCI:00:00.0" << std::endl;
                    fn = m_nMaxFunctions;
                } else if (fn != 0) {
                    ++fn;
                } else {
                    fn = m_nMaxFunctions;
                }
                continue;
            }
            std::uint32_t classReg = 0, headerReg = 0;
            service.PCIConfigRead32(s, b, dn, f, 0x08, classReg);
            service.PCIConfigRead32(s, b, dn, f, 0x0C, headerReg);
            const std::uint32_t headerType = (headerReg >> 16) & 0x7F;
            if (headerType > 2) {
                log.Warning << "CPCIDeviceManager::INVALID PCI DEVICE = 0x" << Hex(ids >> 16, 8) << ", ven = 0x"
                            << Hex(vendor, 8) << ", bn = 0x" << Hex(b, 2) << ", dn = 0x" << Hex(dn, 2) << ", fn = 0x"
                            << Hex(f, 2) << std::endl;
                fn = m_nMaxFunctions;
                continue;
            }
            CPCIDevice* device = CreateDevice(s, b, dn, f);
            if (!device) {
                ++fn;
                continue;
            }
            m_Devices.push_back(device);

            bool nextKey = false;
            bool ari = false;
            if (headerType == 0) {
                auto sriov = std::make_unique<CPCIEESRIOVCaps>(device);
                if (sriov->m_bFound) {
                    pending.push_back(std::move(sriov));
                    log.Debug << "CPCIDeviceManager::Device SRIOV capable" << std::endl;
                }
                CPCIEEARICaps ariCaps(device);
                if (ariCaps.m_bFound) {
                    ari = true;
                    const std::uint8_t n = ariCaps.GetNextFunctionNumber();
                    log.Debug << "CPCIDeviceManager::Device ARI capable" << std::endl;
                    if (n == 0) {
                        log.Debug << "CPCIDeviceManager::ARI NextFnNum=0 - move to next bus" << std::endl;
                        fn = m_nMaxFunctions;
                    } else if ((n >> 3) == d) {
                        log.Debug << "CPCIDeviceManager::ARI NextFnNum=0x" << Hex(n, 2)
                                  << " - is within the same dev_no " << std::endl;
                        // A chain that does not move forward would scan the same functions for ever.
                        fn = (n & 7) > f ? (n & 7) : m_nMaxFunctions;
                    } else {
                        log.Debug << "CPCIDeviceManager::ARI NextFnNum=0x" << Hex(n, 2) << " - move to next dev"
                                  << std::endl;
                        // The chain continues at device n >> 3 of this bus: that device starts there, and it is
                        // scanned even when the device list did not name it.
                        const std::uint32_t target = (key & 0xFFFF00u) | (n >> 3);
                        if (target > key) {
                            ariStart[target] = n & 7;
                            keys.insert(target);
                        }
                        fn = m_nMaxFunctions;
                        nextKey = true;
                    }
                }
            }
            if (!ari) {
                if (device->IsMultiFunction())
                    ++fn;
                else
                    fn = fn == 0 ? m_nMaxFunctions : fn + 1;
            }
            if (nextKey)
                break;

            if (device->GetBaseClass() == 0x06 && device->GetClassCode() == 0x01 &&
                device->GetProgrammingInterface() == 0) {
                const std::uint16_t ioBase = static_cast<std::uint16_t>(device->ReadPCIReg32(0x40));
                if (ioBase & 1)
                    m_nISABridgeIOBase = ioBase & 0xFFFE;
                m_pISABridge = device;
            }

            // CXL marking of the function just created.
            CPCIEECXLCaps cxl(device);
            if (cxl.m_bFound && cxl.IsCXLDevice()) {
                if (CPCIDevice* copy = CreateDevice(s, b, dn, f))
                    m_CXLDevices.push_back(copy);
                log.Debug << "CPCIDeviceManager::Device CXL capable" << std::endl;
            }
        }

        if (b != 0 && !skipFixup && pci) {
            // The fix-up may write the bus's function 0 directly, past the snapshot.
            if (hvx::access::FixupHostBridgeRegister(*pci, s, b))
                pass.Forget(s, b, 0, 0);
        }

        for (auto& sriov : pending) {
            CPCIDevice* pf = sriov->m_pDevice;
            const std::uint16_t first = sriov->GetFirstVFOffset();
            const std::uint16_t stride = sriov->GetVFStride();
            const std::uint16_t count = sriov->GetNumVFs();
            if (!sriov->IsVFEnabled() || count == 0)
                continue;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint16_t rid = static_cast<std::uint16_t>(
                    (pf->m_nBus << 8 | pf->m_nDevice << 3 | pf->m_nFunction) + first + i * stride);
                const std::uint8_t vb = static_cast<std::uint8_t>(rid >> 8);
                const std::uint8_t vd = static_cast<std::uint8_t>((rid >> 3) & 0x1F);
                const std::uint8_t vf = static_cast<std::uint8_t>(rid & 7);
                std::uint32_t vfIds = 0;
                service.PCIConfigRead32(pf->m_nSegment, vb, vd, vf, 0x00, vfIds);
                if (vfIds == 0 || vfIds == 0xFFFFFFFFu) {
                    log.Error << "CPCIDeviceManager::Invalid VF at: BN = 0x" << Hex(vb, 2) << ", DN = 0x" << Hex(vd, 2)
                              << ", FN = 0x" << Hex(vf, 2) << std::endl;
                    continue;
                }
                auto* vfDevice = static_cast<CPCIVFDevice*>(CreateVFDevice(vb, vd, vf, pf->m_nSegment));
                if (!vfDevice)
                    continue;
                vfDevice->SetPhysicalFunction(pf);
                vfDevice->m_nVFIndex = i;
                m_Devices.push_back(vfDevice);
                const std::uint32_t vfKey = static_cast<std::uint32_t>(pf->m_nSegment) << 16 | vb << 8 | vd;
                if (vfKey != key)
                    keys.erase(vfKey);
            }
        }
        pending.clear();
    }
    log.Debug << "CPCIDeviceManager::DetectDevices - detection loop complete" << std::endl;

    if (m_Devices.empty()) {
        m_pRoot = nullptr;
        log.Error << "CPCIDeviceManager::DetectDevices - failed to detect a valid PCI device instance. Perhaps PCI "
                     "subsystem does not exist?"
                  << std::endl;
        return;
    }

    m_pRoot = m_Devices.front();
    BuildDeviceTree(m_pRoot);
    AttachDevicesNoParent();
    log.Debug << "== Current Device Tree ==" << std::endl;
    DumpDeviceTree(m_pRoot);
    for (CPCIDevice* device : m_Devices) {
        if (device->IsMultiFunction())
            device->m_pNextFunction = LinkNextFunction(device);
    }
    log.Debug << "== Current Device Tree Dump Completed ==" << std::endl;

    for (CPCIDevice* device : m_Devices) {
        if (IsRootAddress(device) || device->m_pParent || IsHostBridgeClass(device))
            continue;
        log.Warning << "CPCIDeviceManager::DetectDevices - missing parent of device: BN = 0x" << Hex(device->m_nBus, 2)
                    << ", DN = 0x" << Hex(device->m_nDevice, 2) << ", FN = 0x" << Hex(device->m_nFunction, 2)
                    << ", VENDOR = 0x" << Hex(device->GetVendorID(), 4) << ", DEVICE = 0x"
                    << Hex(device->GetDeviceID(), 4) << std::endl;
    }
    m_bDetected = true;
}

CPCIDevice* CPCIDeviceManager::GetDevice(std::uint8_t segment, std::uint8_t bus, std::uint8_t device,
                                         std::uint8_t function)
{
    for (CPCIDevice* candidate : m_Devices) {
        if (candidate->m_nSegment == segment && candidate->m_nBus == bus && candidate->m_nDevice == device &&
            candidate->m_nFunction == function)
            return candidate;
    }
    return nullptr;
}

CPCIDevice* CPCIDeviceManager::GetFirstDevice()
{
    m_itDevice = 0;
    return m_Devices.empty() ? nullptr : m_Devices.front();
}

CPCIDevice* CPCIDeviceManager::GetNextDevice()
{
    if (m_itDevice < m_Devices.size())
        ++m_itDevice;
    return m_itDevice < m_Devices.size() ? m_Devices[m_itDevice] : nullptr;
}

CPCIDevice* CPCIDeviceManager::GetCXLListFront()
{
    return m_CXLDevices.empty() ? nullptr : m_CXLDevices.front();
}

CPCIDevice* CPCIDeviceManager::GetFirstCXLDevice()
{
    m_itCXLDevice = 0;
    return GetCXLListFront();
}

CPCIDevice* CPCIDeviceManager::GetNextCXLDevice()
{
    if (m_itCXLDevice < m_CXLDevices.size())
        ++m_itCXLDevice;
    return m_itCXLDevice < m_CXLDevices.size() ? m_CXLDevices[m_itCXLDevice] : nullptr;
}

int CPCIDeviceManager::BuildDeviceTree(CPCIDevice* node)
{
    CToolLog& log = CToolLog::Instance();
    const bool root = node->m_nSegment == 0 && IsRootAddress(node);
    std::uint32_t segment = 0, secondary = 0;
    if (!root) {
        const std::uint16_t vendor = node->GetVendorID();
        if ((vendor == 0x1022 || vendor == 0x1002) && node->m_nBus == 0 && node->m_nDevice == 8) {
            log.Debug << "CPCIDeviceManager::BuildDeviceTree() - NB/SB link detected, ignoring" << std::endl;
            return 0;
        }
        if (auto* bridge = dynamic_cast<CPCIDeviceType1*>(node)) {
            secondary = bridge->GetSecondaryBusNumber();
            segment = node->m_nSegment;
        }
        if (secondary == 0) {
            log.Debug << "CPCIDeviceManager::BuildDeviceTree() - invalid secondary busnumber in Type 1 device at (0x"
                      << Hex(node->m_nBus, 2) << ",0x" << Hex(node->m_nDevice, 2) << ",0x" << Hex(node->m_nFunction, 2)
                      << ")" << std::endl;
            return 0;
        }
    }
    for (CPCIDevice* candidate : m_Devices) {
        // A function is linked once: bus numbers that loop back (a bridge whose secondary bus leads to
        // one of its own ancestors) would otherwise recurse without end.
        if (candidate == node || candidate->m_pParent)
            continue;
        if (root && IsRootAddress(candidate))
            continue;
        if (candidate->m_nSegment != segment || candidate->m_nBus != secondary)
            continue;
        node->m_Children.push_back(candidate);
        candidate->m_pParent = node;
        if (candidate->GetHeaderType() == 1)
            BuildDeviceTree(candidate);
    }
    return 1;
}

int CPCIDeviceManager::AttachDevicesNoParent()
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CPCIDeviceManager::AttachDevicesNoParent()" << std::endl;
    for (CPCIDevice* device : m_Devices) {
        if ((device->m_nSegment == 0 && IsRootAddress(device)) || device->m_pParent || IsHostBridgeClass(device))
            continue;
        if (device->GetHeaderType() == 1) {
            log.Debug << "CPCIDeviceManager::AttachDevicesNoParent - build subtree for node BN(0x"
                      << Hex(device->m_nBus, 2) << "), DN(0x" << Hex(device->m_nDevice, 2) << "), FN(0x"
                      << Hex(device->m_nFunction, 8) << ")" << std::endl;
            BuildDeviceTree(device);
        } else {
            log.Debug
                << "CPCIDeviceManager::AttachDevicesNoParent - Non-type 1 device will be missed from PCIDevice tree: "
                   "BN = 0x"
                << Hex(device->m_nBus, 2) << ", DN = 0x" << Hex(device->m_nDevice, 2) << ", FN = 0x"
                << Hex(device->m_nFunction, 2) << ", VENDOR = 0x" << Hex(device->GetVendorID(), 4) << ", DEVICE = 0x"
                << Hex(device->GetDeviceID(), 4) << std::endl;
        }
    }
    return 1;
}

int CPCIDeviceManager::DumpDeviceTree(CPCIDeviceNode* node)
{
    ++m_nDumpDepth;
    const std::string indent(static_cast<std::size_t>(4 * m_nDumpDepth - 4), '.');
    if (auto* device = dynamic_cast<CPCIDevice*>(node)) {
        CPCIECaps pcie(device);
        if (pcie.m_bFound)
            CToolLog::Instance().Debug << indent << "*** PCIE CAPS exist, LINK_CAP = 0x"
                                       << Hex(pcie.GetLinkCapabilities(), 8) << std::endl;
    }
    for (CPCIDeviceNode* child : node->m_Children) {
        if (!child->m_Children.empty()) {
            DumpDeviceTree(child);
        } else if (auto* device = dynamic_cast<CPCIDevice*>(child)) {
            CPCIECaps discarded(device);
        }
    }
    --m_nDumpDepth;
    return 1;
}

CPCIDevice* CPCIDeviceManager::LinkNextFunction(CPCIDevice* function)
{
    CPCIDevice* next = nullptr;
    for (CPCIDevice* candidate : m_Devices) {
        if (candidate->m_nSegment == function->m_nSegment && candidate->m_nBus == function->m_nBus &&
            candidate->m_nDevice == function->m_nDevice && candidate->m_nFunction > function->m_nFunction &&
            (!next || candidate->m_nFunction < next->m_nFunction))
            next = candidate;
    }
    if (next)
        next->m_pNextFunction = LinkNextFunction(next);
    return next;
}

} // namespace vestrel

vestrel::CPCIDevice* CPCIDeviceManagerVestRel::CreateDevice(std::uint16_t segment, std::uint8_t bus,
                                                            std::uint8_t device, std::uint8_t function)
{
    using namespace vestrel;
    // The header type alone decides the class: one configuration read, not a whole temporary object.
    std::uint32_t headerReg = 0xFFFFFFFFu;
    CPlatformServiceHWService::Instance().PCIConfigRead32(segment, bus, device, function, 0x0C, headerReg);
    const std::uint32_t headerType = (headerReg >> 16) & 0x7F;
    if (bus == 0 && device == 0 && function == 0)
        return new CPCIDeviceHostBridge(segment, bus, device, function);
    if (headerType == 0)
        return new CPCIDeviceType0(segment, bus, device, function);
    if (headerType == 1)
        return new CPCIDeviceType1(segment, bus, device, function);
    return new CPCIDevice(segment, bus, device, function);
}

vestrel::CPCIDevice* CPCIDeviceManagerVestRel::CreateVFDevice(std::uint8_t bus, std::uint8_t device,
                                                              std::uint8_t function, std::uint16_t segment)
{
    return new vestrel::CPCIVFDevice(segment, bus, device, function);
}
