// Device objects: access object, secured-part state, aperture registers.
#include "device/Device.h"

#include <ostream>
#include <stdexcept>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "device/ToolException.h"

CDevice::CDevice(CDEVICE_TYPE kind, std::unique_ptr<CDeviceAccess> access)
    : m_eType(kind), m_pDeviceAccess(std::move(access))
{
}

CDevice::~CDevice() = default;

bool CDevice::GetSecureASICState(std::uint32_t& state)
{
    std::call_once(m_secureOnce, [this] { m_nSecureState = DetectSecuredPart() ? 2u : 1u; });
    state = m_nSecureState;
    return true;
}

CDeviceAccess* CDevice::GetDeviceAccess()
{
    if (!m_pDeviceAccess) throw CToolException("m_pDeviceAccess not valid.");
    return m_pDeviceAccess.get();
}

CGraphicsDevice::CGraphicsDevice(std::uint64_t registerBase, std::uint16_t ioBase,
                                 std::unique_ptr<CDeviceAccess> access)
    : CDevice(CDEVICE_TYPE_GRAPHICS, std::move(access)), m_nRegisterBase(registerBase), m_nIOBase(ioBase)
{
}

CGraphicsDevice::~CGraphicsDevice() = default;

std::uint32_t CGraphicsDevice::MMRegRead32(std::uint32_t index)
{
    std::uint32_t value = 0xFFFFFFFFu;
    const std::uint32_t offset = index * 4;
    GetDeviceAccess()->ReadMMIO32(offset, &value);
    auto& log = CToolLog::Instance();
    if (log.GetLevel() > 3)
        log.Register << "MMRegRead32 - index : 0x" << std::hex << offset << ", value = 0x" << value << std::dec
                     << std::endl;
    return value;
}

bool CGraphicsDevice::MMRegWrite32(std::uint32_t index, std::uint32_t value)
{
    const std::uint32_t offset = index * 4;
    auto& log = CToolLog::Instance();
    if (log.GetLevel() > 3)
        log.Register << "MMRegWrite32 - index : 0x" << std::hex << offset << ", value = 0x" << value << std::dec
                     << std::endl;
    return GetDeviceAccess()->WriteMMIO32(offset, value);
}

std::uint32_t CGraphicsDevice::ReadSMNReg32(std::uint32_t) { throw std::logic_error("Not supported"); }

void CGraphicsDevice::WriteSMNReg32(std::uint32_t, std::uint32_t) { throw std::logic_error("Not supported"); }

hvx::access::SocClockSource* CGraphicsDevice::GetSocClockSource() { return GetClockControl(); }

CCPUDevice::CCPUDevice(CDEVICE_TYPE kind, std::uint32_t index, vestrel::CPCIDevice* pciFunction,
                       std::unique_ptr<CDeviceAccess> access)
    : CDevice(kind, std::move(access)), m_nIndex(index), m_pPCIFunction(pciFunction)
{
}
