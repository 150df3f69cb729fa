// The device registry: device lists, look-ups, start and stop, and graphics-device detection.
#include "device/Tool.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "access/DeviceAccess.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "platform/Platform.h"

namespace {
std::mutex g_toolMutex;
std::unique_ptr<CTool> g_tool;

struct FamilyRule {
    const char* name;
    bool (*matches)(const DeviceIdentity&, vestrel::CPCIDevice*);
};

bool isVirtualFunction(vestrel::CPCIDevice* function)
{
    return dynamic_cast<vestrel::CPCIVFDevice*>(function) != nullptr;
}

// One rule per family, in detection order; a family without predicate ids never matches.
const std::array<FamilyRule, static_cast<std::size_t>(DeviceFamily::Count)> kFamilyRules = {{
    {"Pallix", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsPallixDevice(id); }},
    {"Tarsa21 VF",
     [](const DeviceIdentity& id, vestrel::CPCIDevice* f) {
         return IsTarsa21VFDevice(id) || (isVirtualFunction(f) && IsTarsa2xDevice(id));
     }},
    {"Tolmira",
     [](const DeviceIdentity& id, vestrel::CPCIDevice*) {
         return IsTolmiraDevice(id) || IsBextorDevice(id) || IsVessarDevice(id) || IsWyndralDevice(id);
     }},
    {"Tarsa2x", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsTarsa2xDevice(id); }},
    {"KZ200 VF", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return id.deviceId == 0x7410; }},
    {"KZ200", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsKZ200Device(id); }},
    {"Corvel",
     [](const DeviceIdentity& id, vestrel::CPCIDevice*) {
         return IsCorvelDevice(id) || IsIstrelRidgeDevice(id) || IsXerrin1Device(id) || IsXerrin2Device(id) ||
                IsZorvatDevice(id) || IsCendrilDevice(id) || IsFraskelDevice(id);
     }},
    {"Tarsa32 VF", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsTarsa32VFDevice(id); }},
    {"Tarsa3x", [](const DeviceIdentity& id,
                   vestrel::CPCIDevice*) { return IsTarsa31Device(id) || IsTarsa32Device(id) || IsTarsa33Device(id); }},
    {"KZ300 VF", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsKZ300VFDevice(id); }},
    {"KZ300", [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsKZ300FamilyDevice(id); }},
    {"refused 0x75C0-0x75DF",
     [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return id.deviceId >= 0x75C0 && id.deviceId <= 0x75DF; }},
    {"Tarsa4x",
     [](const DeviceIdentity& id, vestrel::CPCIDevice*) { return IsTarsa44Device(id) || IsTarsa48Device(id); }},
}};

std::array<GraphicsDeviceFactory, static_cast<std::size_t>(DeviceFamily::Count)>& factories()
{
    static std::array<GraphicsDeviceFactory, static_cast<std::size_t>(DeviceFamily::Count)> table{};
    return table;
}
std::mutex g_factoryMutex;

// Register, memory and I/O bases from the function's base address registers: the first
// non-prefetchable memory BAR holds the registers, the first prefetchable one the frame buffer.
void readBars(vestrel::CPCIDevice* function, std::uint64_t& registers, std::uint64_t& memory, std::uint16_t& io)
{
    registers = memory = 0;
    io = 0;
    bool haveRegisters = false, haveMemory = false, haveIo = false;
    for (unsigned i = 0; i < 6; ++i) {
        const std::uint16_t offset = static_cast<std::uint16_t>(0x10 + 4 * i);
        const std::uint32_t low = function->ReadPCIReg32(offset);
        if (low == 0 || low == 0xFFFFFFFFu)
            continue;
        if (low & 1) {
            if (!haveIo)
                io = static_cast<std::uint16_t>(low & 0xFFFCu);
            haveIo = true;
            continue;
        }
        std::uint64_t base = low & 0xFFFFFFF0u;
        if (((low >> 1) & 3) == 2 && i < 5) {
            base |= static_cast<std::uint64_t>(function->ReadPCIReg32(static_cast<std::uint16_t>(offset + 4))) << 32;
            ++i;
        }
        if (low & 0x8) {
            if (!haveMemory)
                memory = base;
            haveMemory = true;
        } else {
            if (!haveRegisters)
                registers = base;
            haveRegisters = true;
        }
    }
}
} // namespace

bool CTool::m_bEnableVFEnumeration = true;
bool CTool::m_bEnableCPUEnumeration = true;
bool CTool::m_bEnableAIDEnumeration = true;
bool CTool::m_bEnableDeviceReEnumeration = false;

void CTool::ResetSwitchesForTests()
{
    m_bEnableVFEnumeration = m_bEnableCPUEnumeration = m_bEnableAIDEnumeration = true;
    m_bEnableDeviceReEnumeration = false;
}

void CTool::RegisterDeviceClass(DeviceFamily family, GraphicsDeviceFactory factory)
{
    if (family >= DeviceFamily::Count)
        return;
    std::lock_guard<std::mutex> guard(g_factoryMutex);
    factories()[static_cast<std::size_t>(family)] = factory;
}

const char* CTool::GetFamilyName(DeviceFamily family)
{
    return family < DeviceFamily::Count ? kFamilyRules[static_cast<std::size_t>(family)].name : "";
}

CTool& CTool::Instance()
{
    std::lock_guard<std::mutex> guard(g_toolMutex);
    if (!g_tool)
        g_tool.reset(new CTool());
    return *g_tool;
}

void CTool::ResetForTests()
{
    std::lock_guard<std::mutex> guard(g_toolMutex);
    g_tool.reset();
}

CTool::CTool()
{
    COSDepFactory* factory = COSDepFactory::GetInstance();
    m_pEnvironment = factory->CreateEnvironment();
    m_pDriverInterface = factory->CreateDriverInterface();
    m_pDeviceAccess = factory->CreateDeviceAccess(0, 0);
}

CTool::~CTool()
{
    ReleaseDevices();
}

COSDepFactory& CTool::GetFactory()
{
    return *COSDepFactory::GetInstance();
}

CGraphicsDevice* CTool::AddGraphicsDevice(std::unique_ptr<CGraphicsDevice> device)
{
    CGraphicsDevice* added = device.get();
    m_graphicsDevices.push_back(added);
    added->SetGraphicsIndex(static_cast<std::uint32_t>(m_graphicsDevices.size() - 1));
    m_allDevices.push_back(std::move(device));
    return added;
}

CDevice* CTool::AddDevice(std::unique_ptr<CDevice> device)
{
    CDevice* added = device.get();
    m_allDevices.push_back(std::move(device));
    return added;
}

CDevice* CTool::AdoptForTests(std::unique_ptr<CDevice> device)
{
    if (!device)
        return nullptr;
    m_bEnumerated = true;
    if (device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS) {
        if (auto* graphics = dynamic_cast<CGraphicsDevice*>(device.get())) {
            device.release();
            return AddGraphicsDevice(std::unique_ptr<CGraphicsDevice>(graphics));
        }
    }
    return AddDevice(std::move(device));
}

CGraphicsDevice* CTool::GetGraphicsDevice(std::size_t index) const
{
    return index < m_graphicsDevices.size() ? m_graphicsDevices[index] : nullptr;
}

void CTool::ReleaseDevices()
{
    m_graphicsDevices.clear();
    // Newest first, so a virtual function goes before the physical function it refers to.
    while (!m_allDevices.empty())
        m_allDevices.pop_back();
}

CDevice* CTool::GetDeviceFromHandle(std::uint32_t handle) const
{
    for (const auto& device : m_allDevices)
        if (device->GetHandle() == handle)
            return device.get();
    return nullptr;
}

std::uint32_t CTool::GetDeviceCount(std::int32_t kind) const
{
    if (kind == CDevice::CDEVICE_TYPE_GRAPHICS)
        return static_cast<std::uint32_t>(m_graphicsDevices.size());
    return static_cast<std::uint32_t>(std::count_if(m_allDevices.begin(), m_allDevices.end(),
                                                    [kind](const auto& d) { return d->GetDeviceType() == kind; }));
}

CDevice* CTool::GetDeviceByTypeIndex(std::int32_t kind, std::uint32_t index) const
{
    if (kind == CDevice::CDEVICE_TYPE_GRAPHICS)
        return GetGraphicsDevice(index);
    std::uint32_t seen = 0;
    for (const auto& device : m_allDevices) {
        if (device->GetDeviceType() != kind)
            continue;
        if (seen++ == index)
            return device.get();
    }
    return nullptr;
}

bool CTool::ContainsGraphicsDevice(const CGraphicsDevice* device) const
{
    return std::find(m_graphicsDevices.begin(), m_graphicsDevices.end(), device) != m_graphicsDevices.end();
}

CGraphicsDevice* CTool::FindByVestrelHandle(const void* record) const
{
    // Compares addresses only: a record of a released device is never dereferenced.
    for (CGraphicsDevice* device : m_graphicsDevices)
        if (static_cast<const void*>(device->GetVestrelHandle()) == record)
            return device;
    return nullptr;
}

void CTool::InitializeEnvironment()
{
    m_pEnvironment->Initialize();
}

void CTool::EnumerateDevices()
{
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    for (vestrel::CPCIDevice* function : manager.GetDeviceList()) {
        if (!function || function->m_nBus >= vestrel::CPCIDeviceManager::m_nBuses)
            continue;
        if (function->GetBaseClass() != 0x03)
            continue;
        SearchDeviceAt(function);
    }
    for (CGraphicsDevice* device : m_graphicsDevices)
        if (device->HasApertureFailed())
            AddApertureWarning(device);
    m_bEnumerated = true;
}

void CTool::SearchDeviceAt(vestrel::CPCIDevice* function)
{
    // A function already listed (a PF detected early for its VF) is not detected twice.
    for (CGraphicsDevice* device : m_graphicsDevices)
        if (device->GetPCIDevice() == function)
            return;
    std::unique_ptr<CGraphicsDevice> device = DetectDevice(function);
    if (!device)
        return;
    if (device->IsVF() && !m_bEnableVFEnumeration) {
        CToolLog::Instance().Debug << "CTool::SearchDeviceAt() - VF enumeration disabled, VF dropped." << std::endl;
        return;
    }
    CGraphicsDevice* listed = AddGraphicsDevice(std::move(device));
    if (listed->IsVF() && !InitializePFDevice(listed)) {
        // No PF: the VF's own initialisation reports it and the device is dropped.
    }
    InitializeListed(listed);
}

bool CTool::InitializeListed(CGraphicsDevice* device)
{
    bool ok = false;
    CResourceManager::TakeLockFailure(); // only a lock refused during this initialisation counts
    try {
        ok = device->Initialize();
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CTool::SearchDeviceAt() - device initialisation failed: " << e.what()
                                   << std::endl;
    }
    if (ok)
        return true;
    // A device dropped for its register aperture still leaves its warning.
    if (device->HasApertureFailed())
        AddApertureWarning(device);
    // A lock that could not be opened is the usual reason a device vanishes for one user and not
    // another: the line names it.
    const std::string lockFailure = CResourceManager::TakeLockFailure();
    CToolLog::Instance().Error << "CTool::SearchDeviceAt() - Device:0x" << std::hex << device->GetDeviceID() << std::dec
                               << " failed to initialize, removed."
                               << (lockFailure.empty() ? std::string() : " Cause: " + lockFailure + ".") << std::endl;
    RemoveDevice(device);
    return false;
}

std::unique_ptr<CGraphicsDevice> CTool::DetectDevice(vestrel::CPCIDevice* function)
{
    if (!function)
        return nullptr;
    const std::uint32_t ids = function->ReadPCIReg32(0);
    DeviceIdentity identity;
    identity.deviceId = ids >> 16;
    identity.revisionId = static_cast<std::uint8_t>(function->ReadPCIReg32(8) & 0xFF);
    auto& log = CToolLog::Instance();
    for (std::size_t i = 0; i < kFamilyRules.size(); ++i) {
        if (!kFamilyRules[i].matches(identity, function))
            continue;
        GraphicsDeviceFactory factory;
        {
            std::lock_guard<std::mutex> guard(g_factoryMutex);
            factory = factories()[i];
        }
        if (!factory) {
            log.Debug << "CTool::DetectDevice() - no device class for family " << kFamilyRules[i].name << ", device 0x"
                      << std::hex << identity.deviceId << std::dec << " skipped." << std::endl;
            return nullptr;
        }
        std::uint64_t registers = 0, memory = 0;
        std::uint16_t io = 0;
        readBars(function, registers, memory, io);
        return factory(function, registers, memory, io);
    }
    return nullptr;
}

bool CTool::InitializePFDevice(CGraphicsDevice* vf)
{
    auto* vfFunction = dynamic_cast<vestrel::CPCIVFDevice*>(vf ? vf->GetPCIDevice() : nullptr);
    vestrel::CPCIDevice* pfFunction = vfFunction ? vfFunction->GetPhysicalFunction() : nullptr;
    if (!pfFunction)
        return false;
    for (CGraphicsDevice* device : m_graphicsDevices) {
        if (device->GetPCIDevice() == pfFunction) {
            vf->SetPFDevice(device);
            return true;
        }
    }
    // The PF comes later in the walk: detect and initialise it first.
    std::unique_ptr<CGraphicsDevice> pf = DetectDevice(pfFunction);
    if (!pf)
        return false;
    CGraphicsDevice* listed = AddGraphicsDevice(std::move(pf));
    if (!InitializeListed(listed))
        return false;
    vf->SetPFDevice(listed);
    return true;
}

void CTool::AddApertureWarning(CGraphicsDevice* device)
{
    std::ostringstream line;
    line << "WARNING!! Device:0x" << std::hex << device->GetDeviceID() << " at " << std::dec << device->GetBusNumber()
         << ":" << (device->GetDevFn() >> 3) << "." << (device->GetDevFn() & 7)
         << " failed its register aperture test.\n";
    m_sWarnings += line.str();
    m_bWarnings = true;
}

void CTool::RemoveDevice(CGraphicsDevice* device)
{
    auto at = std::find(m_graphicsDevices.begin(), m_graphicsDevices.end(), device);
    if (at != m_graphicsDevices.end())
        m_graphicsDevices.erase(at);
    // Keep every index equal to the device's position in the list.
    for (std::size_t i = 0; i < m_graphicsDevices.size(); ++i)
        m_graphicsDevices[i]->SetGraphicsIndex(static_cast<std::uint32_t>(i));
    m_allDevices.erase(
        std::remove_if(m_allDevices.begin(), m_allDevices.end(), [device](const auto& d) { return d.get() == device; }),
        m_allDevices.end());
}

void CTool::Deinitialize()
{
    CToolLog::Instance().Debug << "CTool() - Deinitialize" << std::endl;
    ReleaseDevices();
    m_bEnumerated = false;
    m_pEnvironment->Deinitialize();
}

void CTool::SetErrorMessage(const std::string& text)
{
    m_bError = true;
    m_sErrorMessage = text;
    CToolLog::Instance().Error << "CTool::SetErrorMessage - " << text << std::endl;
}

void CTool::SetEndOfBusNo(std::uint32_t busCount)
{
    if (busCount > 256) {
        CToolLog::Instance().Error << "CTool::SetEndOfBusNo() - bus_no = " << busCount << " out of range" << std::endl;
        return;
    }
    vestrel::CPCIDeviceManager::m_nBuses = static_cast<std::uint16_t>(busCount);
}
