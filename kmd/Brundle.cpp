// Device handles and cached interfaces of the front; one lock for the front and the topology.
#include "kmd/Brundle.h"

#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/loaders/DeviceTopology.h"
#include "pci/PCIDeviceManager.h"

#include <memory>
#include <mutex>

namespace {
std::unique_ptr<CBRUNDLE>& frontSlot()
{
    // The interfaces kept here refer to the topology's devices, so the topology must outlive them when the
    // process ends: it is made before this slot, and statics go in the reverse order of their making.
    static const bool topologyFirst = (CDeviceTopology::GetInstance(), true);
    (void)topologyFirst;
    static std::unique_ptr<CBRUNDLE> front;
    return front;
}
} // namespace

CBRUNDLE& CBRUNDLE::GetInstance()
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    auto& slot = frontSlot();
    if (!slot)
        slot = std::make_unique<CBRUNDLE>();
    return *slot;
}

void CBRUNDLE::ResetForTests()
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    frontSlot().reset();
    CDeviceTopology::ResetForTests();
}

CBRUNDLE::~CBRUNDLE()
{
    // Interfaces live for the process; the tests' reset is the one place they go, before their devices.
    for (auto& [handle, kmdInterface] : m_interfaces)
        delete kmdInterface;
}

bool CBRUNDLE::CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, std::uint64_t& handle)
{
    if (!function)
        return false;
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    auto known = m_handleOfFunction.find(function);
    if (known != m_handleOfFunction.end()) {
        handle = known->second;
        return true;
    }
    KmdDeviceContext copy = context;
    CKMDDev* device = nullptr;
    if (!CDeviceTopology::GetInstance().CreateDevice(function, copy, device) || !device)
        return false;
    const std::uint64_t made = m_devices.size();
    m_devices[made] = device;
    m_handleOfFunction[function] = made;
    handle = made;
    return true;
}

bool CBRUNDLE::CreateDeviceAtAddress(const KmdPciAddress& address, const KmdDeviceContext& context,
                                     std::uint64_t& handle)
{
    vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(
        static_cast<std::uint8_t>(address.segment), static_cast<std::uint8_t>(address.bus),
        static_cast<std::uint8_t>(address.device), static_cast<std::uint8_t>(address.function));
    return function && CreateDevice(function, context, handle);
}

bool CBRUNDLE::GetDeviceInterface(std::uint64_t handle, CKMDInterface*& kmdInterface)
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    auto cached = m_interfaces.find(handle);
    if (cached != m_interfaces.end()) {
        kmdInterface = cached->second;
        return true;
    }
    auto device = m_devices.find(handle);
    if (device == m_devices.end())
        return false;
    CKMDInterface* made = device->second->CreateKMDInterface();
    if (!made->Initialize()) {
        delete made;
        return false;
    }
    m_interfaces[handle] = made;
    kmdInterface = made;
    return true;
}

CKMDDev* CBRUNDLE::GetDevice(std::uint64_t handle)
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    auto found = m_devices.find(handle);
    return found == m_devices.end() ? nullptr : found->second;
}
