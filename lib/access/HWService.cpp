// The hardware service: builds the access objects once per process and hands them to every caller.
#include "access/HWService.h"

#include "access/CPUTopology.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PciMmio.h"
#include "access/PortIO.h"
#include "access/RegFunctions.h"
#include "access/ResourceManager.h"
#include "access/VFOverrides.h"

#include <set>
#include <stdexcept>

bool CHWService::m_bVFEnumerationEnabled = false;
bool CHWService::m_bDVDriverDisabled = true;
std::string CHWService::m_sCurrentWorkingDirectory;

namespace {

std::mutex g_instanceMutex;
std::unique_ptr<CHWService> g_instance;

} // namespace

CHWService& CHWService::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = std::make_unique<CHWServiceQuenbyLinux>(); // an exception leaves it unbuilt
    return *g_instance;
}

void CHWService::ResetForTests()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance.reset();
    hvx::access::ResetHostBridgeFixupForTests();
    m_bVFEnumerationEnabled = false;
    m_bDVDriverDisabled = true;
    m_sCurrentWorkingDirectory.clear();
}

CHWService::~CHWService() = default;

MSR* CHWService::GetMSRAccess(std::int32_t)
{
    return nullptr;
}

bool CHWService::CreateCPUTopology()
{
    return false;
}

void* CHWService::GetMemoryAccessKVA(std::uint64_t, std::uint32_t)
{
    throw std::runtime_error("GetMemoryAccessKVA() not Available.");
}

bool CHWService::SkipHostBridgeFixup()
{
    return false;
}

bool CHWService::GetSegmentCount(std::int32_t& count)
{
    count = 2;
    return false;
}

int CHWService::SetDriverAccessMode(CHWService* service, std::int32_t mode)
{
    if (service == nullptr || service->m_pDriverAccess == nullptr)
        return 0;
    *service->m_pDriverAccess = mode;
    return 1;
}

int CHWService::SetDriverPath(const std::string& path)
{
    m_sCurrentWorkingDirectory = path;
    return 1;
}

int CHWService::SetDVDriverDisabled(bool disabled)
{
    m_bDVDriverDisabled = disabled;
    return 1;
}

void CHWService::SetVFEnumerationEnabled(bool enabled)
{
    m_bVFEnumerationEnabled = enabled;
}

bool CHWService::IsVFEnumerationEnabled()
{
    return m_bVFEnumerationEnabled;
}

CHWServiceQuenbyLinux::CHWServiceQuenbyLinux()
{
    try {
        m_pMemory = new Memory_lin();
        m_pMMIO = new MMIO_lin();
        m_pPCI = new PCI_lin();
        m_pIO = new IO_lin();
        m_pMSR = new MSR_lin(0);
        m_pResourceManager = new CResourceManager();

        CPCIESegments scanner(this);
        std::set<std::int32_t> segments;
        std::set<std::uint32_t> devices;
        scanner.GetSegments(segments);
        if (segments.empty())
            segments.insert(0);
        scanner.GetDevices(devices);
        try {
            auto* mapped = new pci_mmio(segments, devices, m_pMMIO, m_pMemory);
            // The sysfs access stays for the segments the MCFG table does not describe.
            mapped->SetSysfsAccess(std::unique_ptr<PCI>(m_pPCI));
            m_pPCI = mapped;
        } catch (...) {
            // Without the memory-mapped windows the sysfs access stays.
        }
        learnSmnTopology(devices);
    } catch (...) {
        release();
        throw;
    }
}

void CHWServiceQuenbyLinux::learnSmnTopology(const std::set<std::uint32_t>& devices)
{
    // The host bridges of segment 0, read once here: SMN paths later find their pair's node (and lock)
    // without touching a register before they hold the lock.
    std::set<std::uint8_t> hostBridges;
    for (std::uint32_t key : devices) {
        if ((key >> 16) != 0 || (key & 0xFF) != 0)
            continue;
        const auto bus = static_cast<std::uint8_t>(key >> 8);
        std::uint32_t id = 0, classWord = 0;
        if (m_pPCI->readDWordEx(0, bus, 0, 0, 0x00, &id) && (id & 0xFFFF) != 0xFFFF &&
            m_pPCI->readDWordEx(0, bus, 0, 0, 0x08, &classWord) && (classWord >> 16) == 0x0600)
            hostBridges.insert(bus);
    }
    hvx::access::LearnSmnTopology(hostBridges);
}

CHWServiceQuenbyLinux::~CHWServiceQuenbyLinux()
{
    release();
}

void CHWServiceQuenbyLinux::release()
{
    // The PCI object goes first: a memory-mapped one unmaps its windows through the MMIO object.
    delete m_pPCI;
    m_pPCI = nullptr;
    delete m_pMemory;
    m_pMemory = nullptr;
    delete m_pMMIO;
    m_pMMIO = nullptr;
    delete m_pIO;
    m_pIO = nullptr;
    delete m_pMSR;
    m_pMSR = nullptr;
    delete m_pResourceManager;
    m_pResourceManager = nullptr;
    for (auto& entry : m_mapMSR)
        delete entry.second;
    m_mapMSR.clear();
    delete m_pCPUTopology;
    m_pCPUTopology = nullptr;
}

MSR* CHWServiceQuenbyLinux::GetMSRAccess(std::int32_t cpu)
{
    std::lock_guard<std::mutex> lock(m_msrMutex);
    auto found = m_mapMSR.find(cpu);
    if (found != m_mapMSR.end())
        return found->second;
    auto made = std::make_unique<MSR_lin>(cpu); // throws when the CPU's device file cannot be opened
    MSR* result = made.release();
    m_mapMSR.emplace(cpu, result);
    return result;
}

bool CHWServiceQuenbyLinux::CreateCPUTopology()
{
    std::lock_guard<std::mutex> lock(m_topologyMutex);
    CPUTopology* made = nullptr;
    try {
        made = new CPUTopologyKYV(m_pPCI, m_pResourceManager);
    } catch (...) {
        return false;
    }
    delete m_pCPUTopology;
    m_pCPUTopology = made;
    return true;
}
