// The device registry, its environment and the Linux factory.
#include "device/Tool.h"

#include <mutex>

#include "access/DeviceAccess.h"
#include "device/Device.h"
#include "platform/Platform.h"

void CEnvironment::MilliSecondDelay(std::uint32_t milliseconds)
{
    hvx::platform::Platform::current().clock().sleepMilliseconds(milliseconds);
}

void CEnvironment::MicroSecondDelay(std::uint32_t microseconds)
{
    hvx::platform::Platform::current().clock().sleepMicroseconds(microseconds);
}

std::unique_ptr<CDeviceAccess> CQuenbyFactory::CreateDeviceAccess(std::uint64_t registerBase, std::uint16_t ioBase)
{
    return std::make_unique<CDeviceAccessQuenby>(registerBase, ioBase);
}

std::unique_ptr<CEnvironment> CQuenbyFactory::CreateEnvironment() { return std::make_unique<CEnvironment>(); }

namespace {
std::mutex g_toolMutex;
std::unique_ptr<CTool> g_tool;
}  // namespace

CTool& CTool::Instance()
{
    std::lock_guard<std::mutex> guard(g_toolMutex);
    if (!g_tool) g_tool.reset(new CTool());
    return *g_tool;
}

void CTool::ResetForTests()
{
    std::lock_guard<std::mutex> guard(g_toolMutex);
    g_tool.reset();
}

CTool::CTool() : m_pFactory(std::make_unique<CQuenbyFactory>())
{
    m_pEnvironment = m_pFactory->CreateEnvironment();
    m_pDeviceAccess = m_pFactory->CreateDeviceAccess(0, 0);
}

CTool::~CTool() { ReleaseDevices(); }

CGraphicsDevice* CTool::AddGraphicsDevice(std::unique_ptr<CGraphicsDevice> device)
{
    m_graphicsDevices.push_back(std::move(device));
    auto* added = m_graphicsDevices.back().get();
    added->SetGraphicsIndex(static_cast<std::uint32_t>(m_graphicsDevices.size() - 1));
    return added;
}

CGraphicsDevice* CTool::GetGraphicsDevice(std::size_t index) const
{
    return index < m_graphicsDevices.size() ? m_graphicsDevices[index].get() : nullptr;
}

void CTool::ReleaseDevices() { m_graphicsDevices.clear(); }
