// Device objects: access object, secured-part state, aperture registers.
#include "device/Device.h"

#include <ostream>
#include <stdexcept>

#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "device/Tool.h"
#include "device/ToolException.h"
#include "pci/PCIDevice.h"

namespace {
constexpr std::uint32_t kMMIndex = 0;  // dword index of MM_INDEX
constexpr std::uint32_t kMMData = 1;   // dword index of MM_DATA
constexpr std::uint32_t kRomImageSize = 0x100000;

// Holds the device's MM_REG lock for one index/data access.
class MMRegLock {
public:
    explicit MMRegLock(std::uint32_t instance) : m_id(RESOURCE_LOCK_MMREG + static_cast<ResourceLockId>(instance))
    {
        m_manager = CHWService::GetInstance().m_pResourceManager;
        m_held = m_manager == nullptr || m_manager->Lock(m_id);
    }
    ~MMRegLock()
    {
        if (m_held && m_manager) m_manager->Unlock(m_id);
    }
    MMRegLock(const MMRegLock&) = delete;
    MMRegLock& operator=(const MMRegLock&) = delete;
    bool held() const { return m_held; }

private:
    ResourceLockId m_id;
    CResourceManager* m_manager = nullptr;
    bool m_held = false;
};
}  // namespace

std::atomic<std::uint32_t> CDevice::m_DeviceHandleCount{0};

CDevice::CDevice(CDEVICE_TYPE kind, std::unique_ptr<CDeviceAccess> access)
    : m_eType(kind), m_nHandle(++m_DeviceHandleCount), m_pDeviceAccess(std::move(access))
{
}

CDevice::~CDevice() = default;

bool CDevice::IsCPUNodeType(std::int32_t kind)
{
    switch (kind) {
    case CDEVICE_TYPE_PLATFORM:
    case CDEVICE_TYPE_PACKAGE:
    case CDEVICE_TYPE_DIE:
    case CDEVICE_TYPE_CCD:
    case CDEVICE_TYPE_CCX:
    case CDEVICE_TYPE_CORE:
    case CDEVICE_TYPE_THREAD:
        return true;
    default:
        return false;
    }
}

void CDevice::MicroSecondDelay(std::uint32_t microseconds)
{
    CTool::Instance().GetEnvironment()->MicroSecondDelay(microseconds);
}

std::uint64_t CDevice::GetTickCount() { return CTool::Instance().GetEnvironment()->GetTickCount(); }

bool CDevice::GetSecureASICState(std::uint32_t& state)
{
    std::call_once(m_secureOnce, [this] {
        m_nSecureState = ((m_bInitialized && m_bSecured) || DetectSecuredPart()) ? 2u : 1u;
    });
    state = m_nSecureState;
    return true;
}

bool CDevice::Initialize()
{
    m_bInitialized = true;
    return true;
}

CDeviceAccess* CDevice::GetDeviceAccess()
{
    if (!m_pDeviceAccess) throw CToolException("m_pDeviceAccess not valid.");
    return m_pDeviceAccess.get();
}

bool CGraphicsDevice::m_bUseVbiosImage = false;
bool CGraphicsDevice::m_bSkipRegisterApertureCheck = false;
bool CGraphicsDevice::m_bSkipULPSCheck = false;
bool CGraphicsDevice::m_bSkipVBIOSSearch = false;
bool CGraphicsDevice::m_bSkipVBIOSPost = false;
bool CGraphicsDevice::m_bForceVBIOSPost = false;
bool CGraphicsDevice::m_bSkipSecurePartCheck = false;
bool CGraphicsDevice::m_bSkipMCUcodeLoading = false;

void CGraphicsDevice::ResetSwitchesForTests()
{
    m_bUseVbiosImage = m_bSkipRegisterApertureCheck = m_bSkipULPSCheck = m_bSkipVBIOSSearch = false;
    m_bSkipVBIOSPost = m_bForceVBIOSPost = m_bSkipSecurePartCheck = m_bSkipMCUcodeLoading = false;
}

CGraphicsDevice::CGraphicsDevice(std::uint64_t registerBase, std::uint16_t ioBase,
                                 std::unique_ptr<CDeviceAccess> access)
    : CDevice(CDEVICE_TYPE_GRAPHICS, std::move(access)), m_nRegisterBase(registerBase), m_nIOBase(ioBase),
      m_RomImage(kRomImageSize, 0)
{
}

CGraphicsDevice::CGraphicsDevice(vestrel::CPCIDevice* function, std::uint64_t registerBase,
                                 std::uint64_t memoryBase, std::uint16_t ioBase)
    : CDevice(CDEVICE_TYPE_GRAPHICS, COSDepFactory::GetInstance()->CreateDeviceAccess(registerBase, ioBase)),
      m_pPCIDevice(function), m_nRegisterBase(registerBase), m_nMemoryBase(memoryBase), m_nIOBase(ioBase),
      m_RomImage(kRomImageSize, 0)
{
}

CGraphicsDevice::~CGraphicsDevice()
{
    auto& log = CToolLog::Instance();
    for (const auto& [address, count] : m_SMNReadCounts)
        log.Debug << "SMN read 0x" << std::hex << address << std::dec << " : " << count << std::endl;
    for (const auto& [address, count] : m_SMNWriteCounts)
        log.Debug << "SMN write 0x" << std::hex << address << std::dec << " : " << count << std::endl;
}

void CGraphicsDevice::SetGraphicsIndex(std::uint32_t index)
{
    m_nGraphicsIndex = index;
    m_DeviceData.index = index;
}

void CGraphicsDevice::SetRegisterBase(std::uint64_t base)
{
    if (base == m_nRegisterBase && m_pDeviceAccess) return;
    m_nRegisterBase = base;
    m_pDeviceAccess = COSDepFactory::GetInstance()->CreateDeviceAccess(base, m_nIOBase);
}

std::uint32_t CGraphicsDevice::MMRegRead32(std::uint32_t index)
{
    std::uint32_t value = 0xFFFFFFFFu;
    const std::uint32_t offset = index * 4;
    if (offset < m_nDirectApertureSize || index == kMMIndex || index == kMMData) {
        GetDeviceAccess()->ReadMMIO32(offset, &value);
    } else {
        MMRegLock lock(m_nGraphicsIndex);
        if (lock.held() && GetDeviceAccess()->WriteMMIO32(kMMIndex * 4, offset))
            GetDeviceAccess()->ReadMMIO32(kMMData * 4, &value);
    }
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
    if (offset < m_nDirectApertureSize || index == kMMIndex || index == kMMData)
        return GetDeviceAccess()->WriteMMIO32(offset, value);
    MMRegLock lock(m_nGraphicsIndex);
    return lock.held() && GetDeviceAccess()->WriteMMIO32(kMMIndex * 4, offset) &&
           GetDeviceAccess()->WriteMMIO32(kMMData * 4, value);
}

std::uint32_t CGraphicsDevice::ReadSMNReg32(std::uint32_t) { throw std::logic_error("Not supported"); }

void CGraphicsDevice::WriteSMNReg32(std::uint32_t, std::uint32_t) { throw std::logic_error("Not supported"); }

std::uint32_t CGraphicsDevice::ReadSMUIndReg32(std::uint32_t) { throw std::logic_error("Not supported"); }

void CGraphicsDevice::WriteSMUIndReg32(std::uint32_t, std::uint32_t) { throw std::logic_error("Not supported"); }

hvx::access::SocClockSource* CGraphicsDevice::GetSocClockSource() { return GetClockControl(); }

std::uint32_t CGraphicsDevice::ReadPCIReg32(std::uint32_t offset)
{
    if (!m_pPCIDevice || offset > 0xFC) return 0xFFFFFFFFu;
    return m_pPCIDevice->ReadPCIReg32(static_cast<std::uint16_t>(offset));
}

bool CGraphicsDevice::WritePCIReg32(std::uint32_t offset, std::uint32_t value)
{
    if (!m_pPCIDevice || offset > 0xFC) return false;
    return m_pPCIDevice->WritePCIReg32(static_cast<std::uint16_t>(offset), value);
}

std::uint32_t CGraphicsDevice::ReadPCIEReg32(std::uint32_t) { return 0; }
void CGraphicsDevice::WritePCIEReg32(std::uint32_t, std::uint32_t) {}
std::uint32_t CGraphicsDevice::ReadPCIEPortReg32(std::uint32_t) { return 0; }
void CGraphicsDevice::WritePCIEPortReg32(std::uint32_t, std::uint32_t) {}

std::uint32_t CGraphicsDevice::ReadIOReg32(std::uint16_t offset)
{
    std::uint32_t value = 0xFFFFFFFFu;
    GetDeviceAccess()->ReadIO32(offset, &value);
    return value;
}

bool CGraphicsDevice::WriteIOReg32(std::uint16_t offset, std::uint32_t value)
{
    return GetDeviceAccess()->WriteIO32(offset, value);
}

void CGraphicsDevice::MicroSecondDelay(std::uint32_t microseconds) { CDevice::MicroSecondDelay(microseconds); }

DeviceIdentity CGraphicsDevice::GetDeviceIdentity() const
{
    DeviceIdentity identity;
    identity.deviceId = GetDeviceID();
    identity.revisionId = GetRevisionID();
    return identity;
}

std::uint16_t CGraphicsDevice::GetDeviceID() const
{
    return m_pPCIDevice ? static_cast<std::uint16_t>(m_pPCIDevice->ReadPCIReg32(0) >> 16) : 0xFFFF;
}

std::uint16_t CGraphicsDevice::GetVendorID() const
{
    return m_pPCIDevice ? static_cast<std::uint16_t>(m_pPCIDevice->ReadPCIReg32(0) & 0xFFFF) : 0xFFFF;
}

std::uint8_t CGraphicsDevice::GetRevisionID() const
{
    return m_pPCIDevice ? static_cast<std::uint8_t>(m_pPCIDevice->ReadPCIReg32(8) & 0xFF) : 0xFF;
}

std::uint32_t CGraphicsDevice::GetSegment() const { return m_pPCIDevice ? m_pPCIDevice->m_nSegment : 0xFFFFFFFFu; }

std::uint32_t CGraphicsDevice::GetBusNumber() const { return m_pPCIDevice ? m_pPCIDevice->m_nBus : 0xFFFFFFFFu; }

std::uint32_t CGraphicsDevice::GetDevFn() const
{
    if (!m_pPCIDevice) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(m_pPCIDevice->m_nDevice & 0x1F) << 3 | (m_pPCIDevice->m_nFunction & 7);
}

std::uint32_t CGraphicsDevice::GetBusInterfaceType() const
{
    if (!m_pPCIDevice) return 0;
    // Walk the capability list (bounded, so a looped list cannot hang the walk).
    if ((m_pPCIDevice->ReadPCIReg16(0x06) & 0x10) == 0) return 0;
    std::uint8_t at = static_cast<std::uint8_t>(m_pPCIDevice->ReadPCIReg8(0x34) & 0xFC);
    for (int guard = 0; at >= 0x40 && guard < 48; ++guard) {
        const std::uint16_t header = m_pPCIDevice->ReadPCIReg16(at);
        const std::uint8_t id = static_cast<std::uint8_t>(header & 0xFF);
        if (id == 0x10) return 0x10;
        if (id == 0x02) return 2;
        at = static_cast<std::uint8_t>((header >> 8) & 0xFC);
    }
    return 0;
}

bool CGraphicsDevice::DetectRegisterAperture()
{
    if (m_pPCIDevice && !m_pPCIDevice->IsMemorySpaceEnabled()) m_pPCIDevice->SetMemorySpaceEnable(true);
    const bool ok = TestRegAperture();
    if (ok)
        m_nFlags &= ~FLAG_APERTURE_FAILED;
    else
        m_nFlags |= FLAG_APERTURE_FAILED;
    return ok;
}

bool CGraphicsDevice::PostVBIOS(bool, bool) { return false; }

bool CGraphicsDevice::InitDevice(std::uint32_t flags)
{
    auto& log = CToolLog::Instance();
    if (flags > 1) {
        log.Error << "CGraphicsDevice::InitDevice() - unsupported flags detected. flags = 0x" << std::hex << flags
                  << std::dec << std::endl;
        return false;
    }
    const bool initialized = IsGPUInitialized();
    if (initialized && (flags & 1) == 0) {
        log.Debug << "GPU already initialized." << std::endl;
        return true;
    }
    log.Debug << "Device not initialized.. calling BRANOXBIOS command tables" << std::endl;
    log.Debug << "sriov_load_ucode = " << (flags & 1) << std::endl;
    m_bPosted = PostVBIOS(initialized, (flags & 1) != 0);
    return m_bPosted;
}

CCPUDevice::CCPUDevice(CDEVICE_TYPE kind, std::uint32_t index, vestrel::CPCIDevice* pciFunction,
                       std::unique_ptr<CDeviceAccess> access)
    : CDevice(kind, std::move(access)), m_nIndex(index), m_pPCIFunction(pciFunction)
{
}
