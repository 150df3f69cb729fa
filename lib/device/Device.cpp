// Device objects: access object, secured-part state, aperture registers.
#include "device/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <stdexcept>

#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "controls/DataAgentControl.h"
#include "controls/BoardIDControl.h"
#include "controls/ClockControl.h"
#include "controls/RegControl.h"
#include "device/DeviceRecords.h"
#include "device/BRANOXBIOSClockControl.h"
#include "device/BRANOXBIOSVoltageControl.h"
#include "device/Tool.h"
#include "device/ToolException.h"
#include "pci/PCIDevice.h"
#include "platform/Platform.h"
#include "vbios/BranoxCmdDataControl.h"
#include "vbios/VbiosExec.h"
#include "vbios/VbiosImage.h"
#include "vbios/VbiosServices.h"

namespace {
// The interpreter's services accept only devices the registry lists.
const bool g_vbiosDeviceCheck = (SetBranoxDeviceCheck([](hvx::access::VbiosDevicePort* port) {
                                     auto* device = dynamic_cast<CGraphicsDevice*>(port);
                                     return device != nullptr && CTool::Instance().ContainsGraphicsDevice(device);
                                 }),
                                 true);

constexpr std::uint32_t kMMIndex = 0; // dword index of MM_INDEX
constexpr std::uint32_t kMMData = 1;  // dword index of MM_DATA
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
        if (m_held && m_manager)
            m_manager->Unlock(m_id);
    }
    MMRegLock(const MMRegLock&) = delete;
    MMRegLock& operator=(const MMRegLock&) = delete;
    bool held() const { return m_held; }

private:
    ResourceLockId m_id;
    CResourceManager* m_manager = nullptr;
    bool m_held = false;
};
} // namespace

std::atomic<std::uint32_t> CDevice::m_DeviceHandleCount{0};

namespace {
// The next device number; 0 never names a device, even once the counter wraps.
std::uint32_t nextDeviceHandle()
{
    std::uint32_t handle = ++CDevice::m_DeviceHandleCount;
    while (handle == 0)
        handle = ++CDevice::m_DeviceHandleCount;
    return handle;
}
} // namespace

CDevice::CDevice(CDEVICE_TYPE kind, std::unique_ptr<CDeviceAccess> access)
    : m_eType(kind), m_nHandle(nextDeviceHandle()), m_pDeviceAccess(std::move(access))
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

std::uint64_t CDevice::GetTickCount()
{
    return CTool::Instance().GetEnvironment()->GetTickCount();
}

bool CDevice::GetSecureASICState(std::uint32_t& state)
{
    std::call_once(m_secureOnce,
                   [this] { m_nSecureState = ((m_bInitialized && m_bSecured) || DetectSecuredPart()) ? 2u : 1u; });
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
    if (!m_pDeviceAccess)
        throw CToolException("m_pDeviceAccess not valid.");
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
std::string CGraphicsDevice::m_sBoardID;

namespace {
std::mutex g_boardIdMutex;
} // namespace

void CGraphicsDevice::SetBoardID(const std::string& boardId)
{
    std::lock_guard<std::mutex> guard(g_boardIdMutex);
    m_sBoardID = boardId;
}

std::string CGraphicsDevice::GetBoardID()
{
    std::lock_guard<std::mutex> guard(g_boardIdMutex);
    return m_sBoardID;
}

void CGraphicsDevice::ResetSwitchesForTests()
{
    m_bUseVbiosImage = m_bSkipRegisterApertureCheck = m_bSkipULPSCheck = m_bSkipVBIOSSearch = false;
    m_bSkipVBIOSPost = m_bForceVBIOSPost = m_bSkipSecurePartCheck = m_bSkipMCUcodeLoading = false;
    SetBoardID("");
}

CGraphicsDevice::CGraphicsDevice(std::uint64_t registerBase, std::uint16_t ioBase,
                                 std::unique_ptr<CDeviceAccess> access)
    : CDevice(CDEVICE_TYPE_GRAPHICS, std::move(access)), m_nRegisterBase(registerBase), m_nIOBase(ioBase),
      m_pDeviceData(NewDeviceRecord()), m_RomImage(kRomImageSize, 0)
{
}

CGraphicsDevice::CGraphicsDevice(vestrel::CPCIDevice* function, std::uint64_t registerBase, std::uint64_t memoryBase,
                                 std::uint16_t ioBase)
    : CDevice(CDEVICE_TYPE_GRAPHICS, COSDepFactory::GetInstance()->CreateDeviceAccess(registerBase, ioBase)),
      m_pPCIDevice(function), m_nRegisterBase(registerBase), m_nMemoryBase(memoryBase), m_nIOBase(ioBase),
      m_pDeviceData(NewDeviceRecord()), m_RomImage(kRomImageSize, 0)
{
}

CGraphicsDevice::~CGraphicsDevice()
{
    // A later run must never find this device's service object.
    CBranoxVbiosServFactory::Instance().Forget(static_cast<hvx::access::VbiosDevicePort*>(this));
    // The base's own release, not a family's override: the controls go before the device does.
    CGraphicsDevice::ReleaseControls();
    RetireDeviceRecord(m_pDeviceData);
    auto& log = CToolLog::Instance();
    for (const auto& [address, count] : m_SMNReadCounts)
        log.Debug << "SMN read 0x" << std::hex << address << std::dec << " : " << count << std::endl;
    for (const auto& [address, count] : m_SMNWriteCounts)
        log.Debug << "SMN write 0x" << std::hex << address << std::dec << " : " << count << std::endl;
}

void CGraphicsDevice::SetGraphicsIndex(std::uint32_t index)
{
    m_nGraphicsIndex = index;
    m_pDeviceData->index = index;
}

void CGraphicsDevice::SetRegisterBase(std::uint64_t base)
{
    if (base == m_nRegisterBase && m_pDeviceAccess)
        return;
    m_nRegisterBase = base;
    m_pDeviceAccess = COSDepFactory::GetInstance()->CreateDeviceAccess(base, m_nIOBase);
}

std::uint32_t CGraphicsDevice::MMRegRead32(std::uint32_t index)
{
    std::uint32_t value = 0xFFFFFFFFu;
    const std::uint32_t offset = index * 4;
    if (UsesIOAccess()) {
        MMRegLock lock(m_nGraphicsIndex);
        if (lock.held() && GetDeviceAccess()->WriteIO32(0, offset))
            GetDeviceAccess()->ReadIO32(4, &value);
    } else if (offset < m_nDirectApertureSize || index == kMMIndex || index == kMMData) {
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
    if (UsesIOAccess()) {
        MMRegLock lock(m_nGraphicsIndex);
        return lock.held() && GetDeviceAccess()->WriteIO32(0, offset) && GetDeviceAccess()->WriteIO32(4, value);
    }
    if (offset < m_nDirectApertureSize || index == kMMIndex || index == kMMData)
        return GetDeviceAccess()->WriteMMIO32(offset, value);
    MMRegLock lock(m_nGraphicsIndex);
    return lock.held() && GetDeviceAccess()->WriteMMIO32(kMMIndex * 4, offset) &&
           GetDeviceAccess()->WriteMMIO32(kMMData * 4, value);
}

std::uint32_t CGraphicsDevice::ReadSMNReg32(std::uint32_t)
{
    throw std::logic_error("Not supported");
}

void CGraphicsDevice::WriteSMNReg32(std::uint32_t, std::uint32_t)
{
    throw std::logic_error("Not supported");
}

std::uint32_t CGraphicsDevice::ReadSMUIndReg32(std::uint32_t)
{
    throw std::logic_error("Not supported");
}

void CGraphicsDevice::WriteSMUIndReg32(std::uint32_t, std::uint32_t)
{
    throw std::logic_error("Not supported");
}

std::uint32_t CGraphicsDevice::ReadSMCReg32(std::uint32_t)
{
    throw std::logic_error("Not supported");
}

void CGraphicsDevice::WriteSMCReg32(std::uint32_t, std::uint32_t)
{
    throw std::logic_error("Not supported");
}

hvx::access::SocClockSource* CGraphicsDevice::GetSocClockSource()
{
    return GetClockControl();
}

std::uint32_t CGraphicsDevice::ReadPCIReg32(std::uint32_t offset)
{
    if (!m_pPCIDevice || offset > 0xFC)
        return 0xFFFFFFFFu;
    return m_pPCIDevice->ReadPCIReg32(static_cast<std::uint16_t>(offset));
}

bool CGraphicsDevice::WritePCIReg32(std::uint32_t offset, std::uint32_t value)
{
    if (!m_pPCIDevice || offset > 0xFC)
        return false;
    return m_pPCIDevice->WritePCIReg32(static_cast<std::uint16_t>(offset), value);
}

std::uint32_t CGraphicsDevice::ReadPCIEReg32(std::uint32_t)
{
    return 0;
}
void CGraphicsDevice::WritePCIEReg32(std::uint32_t, std::uint32_t) {}
std::uint32_t CGraphicsDevice::ReadPCIEPortReg32(std::uint32_t)
{
    return 0;
}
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

void CGraphicsDevice::MicroSecondDelay(std::uint32_t microseconds)
{
    CDevice::MicroSecondDelay(microseconds);
}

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

std::uint32_t CGraphicsDevice::GetSegment() const
{
    return m_pPCIDevice ? m_pPCIDevice->m_nSegment : 0xFFFFFFFFu;
}

std::uint32_t CGraphicsDevice::GetBusNumber() const
{
    return m_pPCIDevice ? m_pPCIDevice->m_nBus : 0xFFFFFFFFu;
}

std::uint32_t CGraphicsDevice::GetDevFn() const
{
    if (!m_pPCIDevice)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(m_pPCIDevice->m_nDevice & 0x1F) << 3 | (m_pPCIDevice->m_nFunction & 7);
}

std::uint32_t CGraphicsDevice::GetBusInterfaceType() const
{
    if (!m_pPCIDevice)
        return 0;
    // Walk the capability list (bounded, so a looped list cannot hang the walk).
    if ((m_pPCIDevice->ReadPCIReg16(0x06) & 0x10) == 0)
        return 0;
    std::uint8_t at = static_cast<std::uint8_t>(m_pPCIDevice->ReadPCIReg8(0x34) & 0xFC);
    for (int guard = 0; at >= 0x40 && guard < 48; ++guard) {
        const std::uint16_t header = m_pPCIDevice->ReadPCIReg16(at);
        const std::uint8_t id = static_cast<std::uint8_t>(header & 0xFF);
        if (id == 0x10)
            return 0x10;
        if (id == 0x02)
            return 2;
        at = static_cast<std::uint8_t>((header >> 8) & 0xFC);
    }
    return 0;
}

bool CGraphicsDevice::DetectRegisterAperture()
{
    if (m_pPCIDevice) {
        if (!m_pPCIDevice->IsMemorySpaceEnabled())
            m_pPCIDevice->SetMemorySpaceEnable(true);
        if (m_nIOBase != 0 && !m_pPCIDevice->IsIOSpaceEnabled())
            m_pPCIDevice->SetIOSpaceEnable(true);
    }
    m_nFlags &= ~(FLAG_APERTURE_FAILED | FLAG_IO_ACCESS);
    if (TestRegAperture())
        return true;
    if (m_nIOBase != 0) {
        m_nFlags |= FLAG_IO_ACCESS;
        if (TestRegAperture()) {
            CToolLog::Instance().Debug << "CGraphicsDevice::DetectRegisterAperture() - using I/O register access."
                                       << std::endl;
            return true;
        }
        m_nFlags &= ~FLAG_IO_ACCESS;
    }
    m_nFlags |= FLAG_APERTURE_FAILED;
    return false;
}

// Posts the GPU through its video BIOS: ASIC initialisation with the firmware information's default
// clocks, then the fan-control table.
bool CGraphicsDevice::PostVBIOS(bool, bool)
{
    auto& log = CToolLog::Instance();
    const BranoxImage image{GetVBIOSImage(), GetVBIOSImageSize()};
    std::uint64_t engine = 0, memory = 0;
    if (const std::uint32_t firmware = image.data ? image.dataTable(4) : 0) {
        image.read64(firmware + 12u, engine);
        image.read64(firmware + 20u, memory);
    }
    if (!BRANOXBIOS_ASIC_Init(this, static_cast<std::uint32_t>(engine), static_cast<std::uint32_t>(memory), 0, 0)) {
        log.Error << "BRANOXBIOS_ASIC_Init() failed." << std::endl;
        return false;
    }
    if (!BRANOXBIOS_SpeedFanControlTable(this)) {
        log.Error << "BRANOXBIOS_SpeedFanControlTable() failed." << std::endl;
        return false;
    }
    return true;
}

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
    : CDevice(kind, access ? std::move(access) : COSDepFactory::GetInstance()->CreateDeviceAccess(0, 0)),
      m_nIndex(index), m_nID(index), m_nNumber(index), m_nLogicalIndex(index), m_pPCIFunction(pciFunction)
{
}

// ---- Kept controls ----

void CDevice::LogControlTitle(const char* title)
{
    CToolLog::Instance().Debug << "== " << title << " ==" << std::endl;
}

void CDevice::LogControlLine(const char* line)
{
    CToolLog::Instance().Debug << line << std::endl;
}

void CDevice::LogControlFailure(const char* title, const char* what)
{
    CToolLog::Instance().Error << "== " << (title ? title : "") << " == - " << what << std::endl;
}

void CGraphicsDevice::ReleaseControls()
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    for (ControlSlot* slot : {&m_I2CFlashControl,
                              &m_ClockControl,
                              &m_SmcControl,
                              &m_RegControl,
                              &m_BoardIDControl,
                              &m_BranoxCmdDataControl,
                              &m_VoltageControl,
                              &m_DataAgentControl,
                              &m_SMUPMControl,
                              &m_BTCControl,
                              &m_I2CControl,
                              &m_SMUDebugControl,
                              &m_VbiosControl,
                              &m_PrysControl,
                              &m_GavrelControl,
                              &m_GavrelTable,
                              &m_GavrelVoltageControl,
                              &m_ThermalControl,
                              &m_CurrentControl,
                              &m_PCIEControl,
                              &m_ClockObservationControl,
                              &m_EfuseControl,
                              &m_HWIDControl,
                              &m_MP2Control,
                              &m_McControl,
                              &m_MicroEngineControl,
                              &m_RLCControl,
                              &m_PowerManagementControl,
                              &m_JOQControl,
                              &m_JIRControl,
                              &m_SIDControl,
                              &m_PCIEMarginControl,
                              &m_DCCounterControl,
                              &m_OskControl,
                              &m_RASControl,
                              &m_USRControl,
                              &m_PaceControl,
                              &m_TaControl,
                              &m_ROCaptureControl,
                              &m_QoltControl,
                              &m_QOLTMarginControl,
                              &m_GavrelClockControl,
                              &m_USBPDControl})
        slot->Release();
}

// The base makes these from the video BIOS image.
CClockControl* CGraphicsDevice::GetClockControl()
{
    return KeepControl<CClockControl>(m_ClockControl, "Clock Control", [this]() -> CClockControl* {
        // Only a device that has read a valid image gets one; a device that cannot read its ROM has none.
        bool imageRead = false;
        try {
            imageRead = ReadROMImage();
        } catch (const std::exception& e) {
            CToolLog::Instance().Debug << "CGraphicsDevice::GetClockControl() - no video BIOS image: " << e.what()
                                       << std::endl;
        }
        return imageRead ? new CBRANOXBIOSClockControl(this) : nullptr;
    });
}

// Every device gets the video BIOS voltage control; one whose image has no I2C control to reach the
// regulators through makes the constructor throw, and the feature stays null.
CVoltageControl* CGraphicsDevice::GetVoltageControl()
{
    return KeepControl<CVoltageControl>(m_VoltageControl, "Voltage Control",
                                        [this]() -> CVoltageControl* { return new CBRANOXBIOSVoltageControl(this); });
}

CBranoxCmdDataControl* CGraphicsDevice::GetBranoxCmdDataControl()
{
    return KeepControl<CBranoxCmdDataControl>(m_BranoxCmdDataControl, "Branox CMD Data Control",
                                              [this]() -> CBranoxCmdDataControl* {
                                                  auto control = std::make_unique<CBranoxCmdDataControl>(this);
                                                  control->Initialize();
                                                  return control.release();
                                              });
}

CDataAgentControl* CGraphicsDevice::GetDataAgentControl()
{
    return KeepControl<CDataAgentControl>(m_DataAgentControl, "Data Agent Control",
                                          [this]() -> CDataAgentControl* { return new CDataAgentControl(this); });
}

namespace {
// A NUL-terminated text of at most `limit` bytes at an image offset; empty when out of the image.
std::string imageText(const std::uint8_t* image, std::uint32_t size, std::uint32_t at, std::size_t limit)
{
    std::string text;
    for (std::uint32_t i = at; i < size && text.size() < limit && image[i] != 0; ++i)
        text.push_back(static_cast<char>(image[i]));
    return text;
}
} // namespace

CBoardIDControl* CGraphicsDevice::GetBoardIDControl()
{
    return KeepControl<CBoardIDControl>(m_BoardIDControl, "BoardID Control", [this]() -> CBoardIDControl* {
        const std::uint8_t* image = GetVBIOSImage();
        if (!image)
            return nullptr;
        auto control = std::make_unique<CBoardIDControl>();
        const std::uint32_t size = m_nRomImageSize;
        // The ROM header holds the offsets of the board identification text and of the boot-up messages,
        // seven NUL-terminated texts one after the other.
        const std::uint8_t* board = BRANOXBIOS_GetBoardIdText(image, size);
        const std::uint8_t* messages = BRANOXBIOS_GetBootMessages(image, size);
        // An offset of 0 names no text.
        if (board != nullptr && messages != nullptr) {
            if (board != image)
                control->SetBoardName(imageText(image, size, static_cast<std::uint32_t>(board - image), 12));
            std::uint32_t message = static_cast<std::uint32_t>(messages - image);
            for (std::uint32_t line = 0; message != 0 && line < CBoardIDControl::kBootupMessageLines; ++line) {
                const std::string text = imageText(image, size, message, 0x400);
                control->SetBootupMessage(line, text);
                message += static_cast<std::uint32_t>(text.size()) + 1;
            }
        }
        if (m_bImageFromFile)
            control->SetBIOSFilename(m_sImageFileName);
        control->SetForcedBoardID(GetBoardID());
        return control.release();
    });
}

bool CGraphicsDevice::IsGavrelDisabled()
{
    return GetGavrelControl() == nullptr;
}

// ---- Frame buffer ----

namespace {
constexpr std::uint32_t kMMIndexHigh = 6; // dword index of the high part of MM_INDEX
}

bool CGraphicsDevice::FbReadWord(std::uint64_t address, std::uint32_t& value)
{
    if (m_nMemoryBase != 0 && address + 4 <= m_nMemApertureSize)
        return GetDeviceAccess()->ReadPhysicalMemory(m_nMemoryBase + address, 4, &value);
    // Beyond the mapped aperture: the register window, bit 31 of MM_INDEX selecting memory.
    CDeviceAccess* access = GetDeviceAccess();
    return access->WriteMMIO32(kMMIndexHigh * 4, static_cast<std::uint32_t>(address >> 31)) &&
           access->WriteMMIO32(kMMIndex * 4, static_cast<std::uint32_t>(address & 0x7FFFFFFFu) | 0x80000000u) &&
           access->ReadMMIO32(kMMData * 4, &value);
}

bool CGraphicsDevice::FbWriteWord(std::uint64_t address, std::uint32_t value)
{
    if (m_nMemoryBase != 0 && address + 4 <= m_nMemApertureSize)
        return GetDeviceAccess()->WritePhysicalMemory(m_nMemoryBase + address, 4, &value);
    CDeviceAccess* access = GetDeviceAccess();
    return access->WriteMMIO32(kMMIndexHigh * 4, static_cast<std::uint32_t>(address >> 31)) &&
           access->WriteMMIO32(kMMIndex * 4, static_cast<std::uint32_t>(address & 0x7FFFFFFFu) | 0x80000000u) &&
           access->WriteMMIO32(kMMData * 4, value);
}

bool CGraphicsDevice::FbCopy(bool write, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length,
                             std::uint32_t unit)
{
    const char* name = write ? "MemWrite" : "MemRead";
    auto& log = CToolLog::Instance();
    if (unit != 1 && unit != 2 && unit != 4) {
        log.Error << "CGraphicsDevice::" << name << "() - Invalid access unit " << unit << std::endl;
        return false;
    }
    if (offset % unit != 0) {
        log.Error << "CGraphicsDevice::" << name << "() - Invalid offset alignment" << std::endl;
        return false;
    }
    if (length % unit != 0 || offset + length < offset) {
        log.Error << "CGraphicsDevice::" << name << "() - Invalid length" << std::endl;
        return false;
    }
    if (length == 0)
        return true;
    if (!bytes)
        return false;
    MMRegLock lock(m_nGraphicsIndex);
    if (!lock.held()) {
        log.Error << "CGraphicsDevice::" << name << " - Write Fb resource lock failed." << std::endl;
        return false;
    }
    // Word by word: each unit is taken from (or merged into) its aligned 32-bit word.
    std::uint64_t at = offset;
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint64_t word = at & ~std::uint64_t(3);
        const std::uint32_t shift = static_cast<std::uint32_t>(at - word);
        const std::uint32_t count = std::min<std::uint32_t>(4 - shift, length - done);
        std::uint32_t value = 0;
        if (write && count == 4) {
            std::memcpy(&value, bytes + done, 4);
        } else {
            if (!FbReadWord(word, value))
                return false;
            if (write)
                std::memcpy(reinterpret_cast<std::uint8_t*>(&value) + shift, bytes + done, count);
        }
        if (write) {
            if (!FbWriteWord(word, value))
                return false;
        } else {
            std::memcpy(bytes + done, reinterpret_cast<const std::uint8_t*>(&value) + shift, count);
        }
        at += count;
        done += count;
    }
    return true;
}

bool CGraphicsDevice::MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t unit)
{
    return FbCopy(false, offset, static_cast<std::uint8_t*>(destination), length, unit);
}

bool CGraphicsDevice::MemWrite(std::uint64_t offset, const void* source, std::uint32_t length, std::uint32_t unit)
{
    // FbCopy only reads from the buffer when writing.
    return FbCopy(true, offset, static_cast<std::uint8_t*>(const_cast<void*>(source)), length, unit);
}

// ---- Video BIOS ----

namespace {
std::mutex g_imageFileMutex;
std::string g_imageFile;

// The text a valid image carries at byte 0x30.
constexpr char kRomSignatureText[] = " 761295520";
constexpr std::uint32_t kLegacyRomAddress = 0xC0000;
constexpr std::uint32_t kLegacyRomWindow = 0x20000;
constexpr std::uint32_t kMaxPciRomRead = 0x100000;

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
} // namespace

void CGraphicsDevice::SetVBIOSImageFile(const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(g_imageFileMutex);
    g_imageFile = fileName;
}

std::string CGraphicsDevice::GetVBIOSImageFile()
{
    std::lock_guard<std::mutex> guard(g_imageFileMutex);
    return g_imageFile;
}

const std::uint8_t* CGraphicsDevice::GetVBIOSImage()
{
    return ReadROMImage() ? m_RomImage.data() : nullptr;
}

bool CGraphicsDevice::ReadROMImage()
{
    std::lock_guard<std::mutex> guard(m_romMutex);
    if (!m_bRomRead) {
        m_bRomRead = true;
        if (!m_bSkipVBIOSSearch)
            ReadROM(0x1F, 0xF);
    }
    return m_bRomValid;
}

bool CGraphicsDevice::ReadROM(std::uint32_t sourceMask, std::uint32_t validationFlags)
{
    auto& log = CToolLog::Instance();
    m_bPciRomTried = false;
    m_nRomImageSize = 0;
    // The configured file first when asked to, then the copy the firmware handed over, the device's own
    // ROM, the expansion ROM BAR and last the legacy shadow (valid only for the boot device).
    const bool found = ((sourceMask & ROM_SOURCE_FILE) && m_bUseVbiosImage && ReadVBIOSFromFile(validationFlags)) ||
                       ((sourceMask & ROM_SOURCE_VFCT) && ReadVBIOSFromVFCT(validationFlags)) ||
                       ((sourceMask & ROM_SOURCE_ROM) && ReadVBIOSFromROM(validationFlags)) ||
                       ((sourceMask & ROM_SOURCE_PCI_ROM) && !m_bPciRomTried && ReadVBIOSFromPCIROM(validationFlags)) ||
                       ((sourceMask & ROM_SOURCE_C000) && ReadVBIOSFromC000(validationFlags));
    if (!found)
        log.Debug << "CGraphicsDevice::ReadROM() - no valid video BIOS image found." << std::endl;
    // What the buffer now holds is the device's image (or none).
    m_bRomRead = true;
    m_bRomValid = found;
    if (!found)
        m_nRomImageSize = 0;
    return found;
}

bool CGraphicsDevice::AcceptImage(const std::uint8_t* data, std::size_t size, std::uint32_t validationFlags)
{
    std::fill(m_RomImage.begin(), m_RomImage.end(), 0);
    m_bImageFromFile = false;
    m_sImageFileName.clear();
    const std::size_t count = std::min(size, m_RomImage.size());
    if (data && count)
        std::memcpy(m_RomImage.data(), data, count);
    m_nRomImageSize = static_cast<std::uint32_t>(count);
    if (count != 0 && ValidateROM(validationFlags))
        return true;
    m_nRomImageSize = 0;
    return false;
}

bool CGraphicsDevice::ValidateROM(std::uint32_t flags)
{
    const std::uint8_t* image = m_RomImage.data();
    // A buffer filled directly (not through AcceptImage) counts as read in full.
    if (m_nRomImageSize == 0)
        m_nRomImageSize = static_cast<std::uint32_t>(m_RomImage.size());
    // The size the image declares (byte 2, in 512-byte blocks), bounded by what was read.
    const std::uint32_t declared = static_cast<std::uint32_t>(image[2]) * 512;
    if (flags & 0x1) {
        if (image[0] != 0x55 || image[1] != 0xAA)
            return false;
    }
    if (flags & 0x2) {
        if (std::memcmp(image + 0x30, kRomSignatureText, sizeof kRomSignatureText - 1) != 0)
            return false;
    }
    if (flags & 0x4) {
        if (declared == 0 || declared > m_nRomImageSize)
            return false;
        std::uint8_t sum = 0;
        for (std::uint32_t i = 0; i < declared; ++i)
            sum = static_cast<std::uint8_t>(sum + image[i]);
        if (sum != 0)
            return false;
    }
    if (flags & 0x88) {
        const std::uint32_t pcir = get16(image + 0x18);
        if (pcir + 8 > m_nRomImageSize || std::memcmp(image + pcir, "PCIR", 4) != 0)
            return false;
        if (m_pPCIDevice && get16(image + pcir + 6) != GetDeviceID())
            return false;
    }
    // The image is as long as it declares (everything read when it declares nothing).
    if (declared != 0 && declared < m_nRomImageSize)
        m_nRomImageSize = declared;
    return true;
}

bool CGraphicsDevice::ReadVBIOSFromFile(std::uint32_t validationFlags)
{
    std::string name = GetVBIOSImageFile();
    if (name.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "branox%04x.bin", GetDeviceID());
        name = text;
    }
    std::string content;
    if (hvx::platform::Platform::current().fileSystem().readText(name, content) != 0) {
        CToolLog::Instance().Debug << "CGraphicsDevice::ReadVBIOSFromFile() - cannot read " << name << std::endl;
        return false;
    }
    if (!AcceptImage(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), validationFlags))
        return false;
    m_bImageFromFile = true;
    m_sImageFileName = name;
    return true;
}

bool CGraphicsDevice::ReadVBIOSFromVFCT(std::uint32_t validationFlags)
{
    std::string table;
    if (hvx::platform::Platform::current().fileSystem().readText("/sys/firmware/acpi/tables/VFCT", table) != 0)
        return false;
    // Header (36 bytes), identifier (16), offset of the first image record (4). Each record: bus, device,
    // function (u32 each), vendor and device id, subsystem ids (u16 each), revision, image length (u32
    // each), then the image.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
    const std::size_t size = table.size();
    if (size < 56)
        return false;
    std::size_t at = get32(bytes + 52);
    while (at != 0 && at + 28 <= size) {
        const std::uint8_t* record = bytes + at;
        const std::uint32_t length = get32(record + 24);
        if (length == 0 || length > size - at - 28)
            break;
        const bool sameFunction = m_pPCIDevice && get32(record + 0) == m_pPCIDevice->m_nBus &&
                                  get32(record + 4) == m_pPCIDevice->m_nDevice &&
                                  get32(record + 8) == m_pPCIDevice->m_nFunction && get16(record + 14) == GetDeviceID();
        if (sameFunction)
            return AcceptImage(record + 28, length, validationFlags);
        at += 28 + static_cast<std::size_t>(length);
    }
    return false;
}

bool CGraphicsDevice::ReadVBIOSFromROM(std::uint32_t validationFlags)
{
    return ReadVBIOSFromPCIROM(validationFlags);
}

bool CGraphicsDevice::ReadVBIOSFromPCIROM(std::uint32_t validationFlags)
{
    m_bPciRomTried = true;
    if (!m_pPCIDevice)
        return false;
    const std::uint32_t saved = m_pPCIDevice->ReadPCIReg32(0x30);
    // Size the BAR, then decode it at its address while the image is copied.
    m_pPCIDevice->WritePCIReg32(0x30, 0xFFFFF800u);
    const std::uint32_t mask = m_pPCIDevice->ReadPCIReg32(0x30) & 0xFFFFF800u;
    const std::uint32_t address = saved & 0xFFFFF800u;
    if (mask == 0 || address == 0) {
        m_pPCIDevice->WritePCIReg32(0x30, saved);
        return false;
    }
    const std::uint32_t barSize = ~mask + 1;
    const std::uint32_t length = std::min<std::uint32_t>(barSize, kMaxPciRomRead);
    const bool memoryWasOn = m_pPCIDevice->IsMemorySpaceEnabled();
    if (!memoryWasOn)
        m_pPCIDevice->SetMemorySpaceEnable(true);
    m_pPCIDevice->WritePCIReg32(0x30, address | 1);
    std::vector<std::uint8_t> image(length, 0);
    const bool read = GetDeviceAccess()->ReadPhysicalMemory(address, length, image.data());
    m_pPCIDevice->WritePCIReg32(0x30, saved);
    if (!memoryWasOn)
        m_pPCIDevice->SetMemorySpaceEnable(false);
    return read && AcceptImage(image.data(), image.size(), validationFlags);
}

bool CGraphicsDevice::ReadVBIOSFromC000(std::uint32_t validationFlags)
{
    std::vector<std::uint8_t> image(kLegacyRomWindow, 0);
    if (!GetDeviceAccess()->ReadPhysicalMemory(kLegacyRomAddress, kLegacyRomWindow, image.data()))
        return false;
    return AcceptImage(image.data(), image.size(), validationFlags);
}

bool CGraphicsDevice::DumpROMImage(const std::string& fileName)
{
    try {
        std::lock_guard<std::mutex> guard(m_romMutex);
        std::unique_ptr<hvx::platform::File> file;
        if (hvx::platform::Platform::current().fileSystem().open(fileName, O_WRONLY | O_CREAT | O_TRUNC, file, 0644) !=
            0)
            return false;
        const std::uint32_t size = m_bRomValid ? m_nRomImageSize : 0;
        return file->pwrite(m_RomImage.data(), size, 0) == static_cast<ssize_t>(size);
    } catch (const std::exception&) {
        return false;
    }
}

bool CGraphicsDevice::GetISRNumber(std::uint32_t& first, std::uint32_t& second)
{
    if (!ReadROMImage())
        return false;
    // The record sits at the end of the image: "ISR" followed by the two 32-bit parts.
    const std::uint8_t* image = m_RomImage.data();
    const std::uint32_t size = m_nRomImageSize;
    const std::uint32_t record = 3 + 8;
    const std::uint32_t lowest = size > 64 + record ? size - 64 - record : 0;
    for (std::uint32_t at = size >= record ? size - record + 1 : 0; at-- > lowest;) {
        if (std::memcmp(image + at, "ISR", 3) == 0) {
            first = get32(image + at + 3);
            second = get32(image + at + 7);
            return true;
        }
    }
    return false;
}

// ---- CPU devices ----

CCPUDevice::~CCPUDevice() = default;

void CCPUDevice::AddChild(CCPUDevice* child)
{
    if (child == nullptr) {
        CToolLog::Instance().Error << "CCPUDevice::AddChild() - target child device pointer invalid!" << std::endl;
        return;
    }
    child->m_pParent = this;
    m_Children.push_back(child);
}

bool CCPUDevice::IsSMNAccessAvailable()
{
    CRegControl* control = GetRegControl();
    return control != nullptr && control->IsReady();
}

std::uint32_t CCPUDevice::ReadSMNReg32(std::uint32_t address, std::uint8_t flag)
{
    CRegControl* control = GetRegControl();
    if (!control || !IsSMNAccessAvailable())
        return 0;
    return control->SMNRegRead32(address, flag == 1);
}

void CCPUDevice::WriteSMNReg32(std::uint32_t address, std::uint32_t value, std::uint8_t flag)
{
    CRegControl* control = GetRegControl();
    if (!control || !IsSMNAccessAvailable())
        return;
    control->SMNRegWrite32(address, value, flag == 1);
}

bool CCPUDevice::GetCPUDetails(std::int32_t, std::uint32_t&)
{
    return false;
}
