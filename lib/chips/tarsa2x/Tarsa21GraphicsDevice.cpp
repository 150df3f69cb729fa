// The Tarsa2x graphics device: initialisation, security state, aperture test, SMN through MMIO.
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "access/HWService.h"
#include "access/RegAccessSeq.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21BTCControl.h"
#include "chips/tarsa2x/Tarsa21DataAgentControl.h"
#include "chips/tarsa2x/Tarsa21DisplayControls.h"
#include "chips/tarsa2x/Tarsa21EfuseControl.h"
#include "chips/tarsa2x/Tarsa21HWIDControl.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "chips/tarsa2x/Tarsa21OskControl.h"
#include "chips/tarsa2x/Tarsa21PaceControl.h"
#include "chips/tarsa2x/Tarsa21PrysControl.h"
#include "chips/tarsa2x/Tarsa21RLCControl.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "chips/tarsa2x/Tarsa21PCIMarginControl.h"
#include "chips/tarsa2x/Tarsa2xLateControls.h"
#include "chips/tarsa2x/Tarsa2xTaControl.h"
#include "chips/tarsa2x/i2c/Tarsa21I2CControl.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "chips/tarsa2x/Tarsa21SIDControl.h"
#include "chips/tarsa2x/Tarsa21SmuDebugControl.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "chips/tarsa2x/Tarsa21SMUPMControl.h"
#include "chips/tarsa2x/Tarsa21VideoControls.h"
#include "chips/tarsa2x/clock/Tarsa21ClockObservationControl.h"
#include "chips/tarsa2x/clock/Tarsa23ClockControls.h"
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "chips/tarsa2x/power/Tarsa21GavrelTable.h"
#include "chips/tarsa2x/power/Tarsa21PowerManagementControl.h"
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"
#include "chips/tarsa2x/power/Tarsa2xHWVoltageControl.h"
#include "controls/CurrentControl.h"
#include "controls/GenericI2CFlashControl.h"
#include "controls/ClockObservationControl.h"
#include "controls/HardwareVoltageControl.h"
#include "controls/PCIEMarginControl.h"
#include "controls/margin/QOLTMarginControl.h"
#include "controls/PCIEControl.h"
#include "controls/SmcControl.h"
#include "device/DevicePredicates.h"
#include "device/Tool.h"
#include "kmd/Brundle.h"
#include "kmd/KmdTypes.h"
#include "pci/PCIDevice.h"
#include "platform/Platform.h"
#include "vbios/BranoxCmdDataControl.h"
#include "device/ROCaptureChips.h"

namespace {
// Pushes the log settings with time stamps, flushing and a prefix; pops them when it goes.
class LogSettingsScope {
public:
    explicit LogSettingsScope(const char* prefix)
    {
        auto& log = CToolLog::Instance();
        log.PushSettings();
        log.SetTimestamp(true);
        log.SetFlushEachLine(true);
        log.SetPrefix(prefix);
    }
    ~LogSettingsScope() { CToolLog::Instance().PopSettings(); }
    LogSettingsScope(const LogSettingsScope&) = delete;
    LogSettingsScope& operator=(const LogSettingsScope&) = delete;
};

// The local time as ctime() prints it (with its line end), from the platform clock.
std::string localTimeText()
{
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const std::time_t now = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &parts);
    return text;
}

// Holds one named lock of the device for a scope.
class DeviceLock {
public:
    explicit DeviceLock(ResourceLockId id) : m_id(id)
    {
        m_manager = CHWService::GetInstance().m_pResourceManager;
        m_held = m_manager == nullptr || m_manager->Lock(m_id);
    }
    ~DeviceLock()
    {
        if (m_held && m_manager)
            m_manager->Unlock(m_id);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    bool held() const { return m_held; }

private:
    ResourceLockId m_id;
    CResourceManager* m_manager = nullptr;
    bool m_held = false;
};

// Non-zero while a reference-clock request runs; a nested request (made by the control it creates) stops
// instead of recursing.
int g_referenceClockReentry = 0;

const char* chipName(const DeviceIdentity& id)
{
    if (IsTarsa21Device(id))
        return "Tarsa21";
    if (IsTarsa22Device(id))
        return "Tarsa22";
    if (IsTarsa23Device(id))
        return "Tarsa23";
    if (IsTarsa24Device(id))
        return "Tarsa24";
    return "Tarsa2x";
}
} // namespace

CTarsa21GraphicsDevice::CTarsa21GraphicsDevice(vestrel::CPCIDevice* function, std::uint64_t registerBase,
                                               std::uint64_t memoryBase, std::uint16_t ioBase)
    : CGraphicsDevice(function, registerBase, memoryBase, ioBase)
{
    m_nScratchRegIndex = SCRATCH_REG_INDEX;
    m_nReferenceClock = 10000;
    m_nDirectApertureSize = 0x80000;
    if (function)
        SetName(chipName(GetDeviceIdentity()));
}

CTarsa21GraphicsDevice::~CTarsa21GraphicsDevice()
{
    // The data agent's timer samples through the other controls: it stops before any of them goes.
    m_DataAgentControl.Release();
}

bool CTarsa21GraphicsDevice::GetSecureASICState(std::uint32_t& state)
{
    if (m_nSecureState == SECURE_STATE_UNKNOWN)
        InitSecureState();
    state = m_nSecureState;
    return true;
}

void CTarsa21GraphicsDevice::InitSecureState()
{
    auto& log = CToolLog::Instance();
    if (m_nSecureState == SECURE_STATE_UNKNOWN) {
        const std::uint32_t fuses = ReadSMNReg32(SMN_SECURITY_FUSES);
        if (fuses & 0x80000u) {
            log.Debug << "CTarsa21GraphicsDevice::InitSecureState() - Secured ASIC detected." << std::endl;
            m_bSecured = true;
        }
        m_bSecureCheckDone = true;
        if (m_bSecured) {
            m_nSecureState = SECURE_STATE_NOT_SECURED;
            const std::uint32_t scratch2 = ReadSMNReg32(SMN_MP0_PUB_SCRATCH2);
            if ((scratch2 & 0x80000000u) == 0) {
                m_nSecureState = SECURE_STATE_LOCKED;
                return;
            }
            log.Debug << "CTarsa21GraphicsDevice::InitSecureState() - Looks unlocked! MP0_PUB_SCRATCH2: " << std::hex
                      << scratch2 << std::dec << std::endl;
            m_nSecureState = SECURE_STATE_UNLOCKED;
        } else {
            m_nSecureState = SECURE_STATE_NOT_SECURED;
        }
    }
    if (m_nSecureState == SECURE_STATE_LOCKED)
        return;
    MMRegWrite32(m_nScratchRegIndex, MMRegRead32(m_nScratchRegIndex) | 0x200000u);
}

void CTarsa21GraphicsDevice::GetBaseAddressInfo()
{
    auto& log = CToolLog::Instance();
    PCILocation location;
    location.deviceId = GetDeviceID();
    location.segment = static_cast<std::uint8_t>(GetSegment());
    location.bus = static_cast<std::uint8_t>(GetBusNumber());
    location.device = static_cast<std::uint8_t>(GetDevFn() >> 3);
    location.function = static_cast<std::uint8_t>(GetDevFn() & 7);
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    std::uint64_t memBase = 0, memSize = 0, regBase = 0, regSize = 0;
    const bool memKnown = environment->GetPCIResource(location, 0, memBase, memSize) && memSize != 0;
    const bool regKnown = environment->GetPCIResource(location, 1, regBase, regSize) && regSize != 0;
    log.Debug << "CTarsa21GraphicsDevice::GetBaseAddressInfo() - MemBase : 0x" << std::hex << memBase
              << "MemAperSize : 0x" << memSize << std::dec << std::endl;
    log.Debug << "CTarsa21GraphicsDevice::GetBaseAddressInfo() - RegBase : 0x" << std::hex << regBase
              << "RegAperSize : 0x" << regSize << std::dec << std::endl;
    // The environment's answer is the BAR as the kernel assigned it; when it cannot tell, the base read at
    // detection stays.
    if (!memKnown)
        log.Warning << "CTarsa21GraphicsDevice::GetBaseAddressInfo() - BAR kind 0 (frame buffer) not available, "
                       "keeping the detected memory base"
                    << std::endl;
    else
        m_nMemApertureSize = memSize;
    if (!regKnown) {
        log.Warning << "CTarsa21GraphicsDevice::GetBaseAddressInfo() - BAR kind 1 (registers) not available, "
                       "keeping the detected register base"
                    << std::endl;
    } else {
        SetRegisterBase(regBase);
        if (regSize <= 0xFFFFFFFFu)
            m_nRegApertureSize = static_cast<std::uint32_t>(regSize);
    }
}

CKMDInterface* CTarsa21GraphicsDevice::GetBrundleDevice()
{
    if (m_pBrundleDevice)
        return m_pBrundleDevice;
    KmdPciAddress location;
    location.segment = GetSegment() & 0xFF;
    location.bus = GetBusNumber() & 0xFF;
    location.device = (GetDevFn() >> 3) & 0xFF;
    location.function = GetDevFn() & 7;
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (!environment || environment->GetDriverKind() != 2)
        return m_pBrundleDevice;
    KmdDeviceContext context;
    context.callerDevice = this;
    context.vbiosImage = GetVBIOSImage();
    context.externalRev = GetRevisionID();
    context.regApertureSize = m_nDirectApertureSize;
    context.regBaseAddress = GetRegisterBase();
    context.memBaseAddress = GetMemoryBase();
    context.memAperSize = m_nMemApertureSize;
    std::uint64_t handle = 0;
    CBRUNDLE& front = CBRUNDLE::GetInstance();
    if (!front.CreateDeviceAtAddress(location, context, handle))
        return nullptr;
    if (!front.GetDeviceInterface(handle, m_pBrundleDevice))
        m_pBrundleDevice = nullptr;
    return m_pBrundleDevice;
}

bool CTarsa21GraphicsDevice::Initialize()
{
    if (m_bInitialized)
        return true;
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21GraphicsDevice::Initialize() begin." << std::endl;
    {
        LogSettingsScope scope("CTarsa21GraphicsDevice() : ");
        GetBaseAddressInfo();
        if (!DetectRegisterAperture()) {
            log.Error << "register aperture not available (MM/IO mapped), device not available" << std::endl;
            return false;
        }
        log.Debug << "Check ULPS status" << std::endl;
        m_bULPSEnabled = CTool::Instance().GetEnvironment()->IsULPSEnabled(this);
        if (m_bULPSEnabled) {
            log.Debug << "CSIGraphicsDevice - ULPS is enabled on this device" << std::endl;
            if (!m_bSkipULPSCheck)
                return false;
        }
        log.Debug << "Call InitDevice()" << std::endl;
        InitDevice(0);
        InitSecureState();
        if (m_nSecureState != SECURE_STATE_LOCKED) {
            const DeviceIdentity id = GetDeviceIdentity();
            struct Force {
                bool (*matches)(const DeviceIdentity&);
                std::uint32_t value;
                const char* line;
            };
            static const Force forces[] = {
                {IsTarsa21Device, 0x800000FFu,
                 "CTarsa21GraphicsDevice:Initialize() - mmRSMU_UMC_INDEX_REGISTER_NBIF_QN10_GPU force to 0x800000FF"},
                {IsTarsa22Device, 0x8000003Fu,
                 "CTarsa21GraphicsDevice:Initialize() - mmRSMU_UMC_INDEX_REGISTER_NBIF_QN10_GPU force to 0x8000003F"},
                {IsTarsa23Device, 0x8000000Fu,
                 "CTarsa21GraphicsDevice:Initialize() - mmRSMU_UMC_INDEX_REGISTER_NBIF_QN10_GPU force to 0x8000000F"},
                {IsTarsa24Device, 0x80000003u,
                 "CTarsa21GraphicsDevice:Initialize() - mmRSMU_UMC_INDEX_REGISTER_NBIF_QN10_GPU force to 0x80000003"},
            };
            for (const Force& force : forces) {
                if (!force.matches(id))
                    continue;
                log.Debug << force.line << std::endl;
                WriteSMNReg32(SMN_RSMU_UMC_INDEX_NBIF_GPU, force.value);
                break;
            }
        }
    }
    log.Debug << "CTarsa21GraphicsDevice::Initialize() complete" << std::endl;
    return true;
}

bool CTarsa21GraphicsDevice::TestRegAperture()
{
    auto& log = CToolLog::Instance();
    if (m_bSkipRegisterApertureCheck) {
        log.Warning << "CTarsa21GraphicsDevice::TestRegAperture() - m_bSkipRegisterApertureCheck set, skipping "
                       "register aperture check."
                    << std::endl;
        return true;
    }
    if (ReadSMNReg32(SMN_CONFIG_MIRROR) != ReadPCIReg32(0)) {
        log.Warning << "CTarsa21GraphicsDevice::TestRegAperture() - config space mirror test failed" << std::endl;
        return false;
    }
    const std::uint32_t kept = MMRegRead32(m_nScratchRegIndex);
    for (std::uint32_t pattern : {0x00000000u, 0xFFFFFFFFu, 0xAA55AA55u, 0x55AA55AAu}) {
        MMRegWrite32(m_nScratchRegIndex, pattern);
        const std::uint32_t got = MMRegRead32(m_nScratchRegIndex);
        if (got != pattern) {
            log.Warning << "CTarsa21GraphicsDevice::TestRegAperture() - scratch reg test failed, exp = 0x" << std::hex
                        << pattern << ", got = 0x" << got << ", offset = 0x" << m_nScratchRegIndex << std::dec
                        << std::endl;
            return false;
        }
    }
    MMRegWrite32(m_nScratchRegIndex, kept);
    return true;
}

bool CTarsa21GraphicsDevice::PostVBIOS(bool alreadyInitialized, bool loadSriovUcode)
{
    auto& log = CToolLog::Instance();
    if (m_bSkipVBIOSPost && !loadSriovUcode) {
        log.Debug << "CTarsa21GraphicsDevice::PostVBIOS() - m_bSkipVBIOSPost set. Skipping VBIOS POST." << std::endl;
        return false;
    }
    CBranoxCmdDataControl* vbios = GetBranoxCmdDataControl();
    if (vbios == nullptr) {
        log.Debug << "CTarsa21GraphicsDevice::PostVBIOS() - Failed to get BranoxBIOS Control." << std::endl;
        return false;
    }
    std::uint32_t engine = 0, memory = 0;
    if (!vbios->GetEngineClock(&engine, false) || !vbios->GetMemoryClock(&memory, false)) {
        log.Error << "CGraphicsDevice::PostVBIOS() - Unable to get boot up clocks from ROM image. Failed to initialize "
                     "ASIC."
                  << std::endl;
        return false;
    }
    log.Debug << localTimeText() << "CTarsa21GraphicsDevice::PostVBIOS()" << std::endl;
    log.Debug << "Default ENG = " << engine << std::endl;
    log.Debug << "Default MEM = " << memory << std::endl;
    std::uint32_t engineFlags = (m_bSkipVBIOSPost || alreadyInitialized) ? 2u : 0u;
    if (loadSriovUcode)
        engineFlags += 0x40;
    log.Debug << "SCLK_FLAG = 0x" << std::hex << engineFlags << std::dec << std::endl;
    log.Debug << "MCLK_FLAG = 0x" << std::hex << 0 << std::dec << std::endl;
    const bool initialized = vbios->ASICInitialize(engine, memory, engineFlags, 0);
    log.Debug << "ASIC init ret = " << initialized << std::endl;
    if (!initialized) {
        log.Error << "CTarsa21GraphicsDevice::PostVBIOS() - ASICInitialize() failed." << std::endl;
        return false;
    }
    log.Debug << localTimeText() << "CTarsa21GraphicsDevice::PostVBIOS() - done" << std::endl;
    m_bPosted = true;
    if (!loadSriovUcode)
        return true;
    // The SR-IOV microcode load waits for the micro-engine control.
    log.Debug << "CGraphicsDevice::PostVBIOS() - LoadSRIOVUcodes PF Entry." << std::endl;
    CMicroEngineControl* engines = GetMicroEngineControl();
    if (engines == nullptr)
        return false;
    if (engines->LoadMicrocodes(0x3FFFFFFF, true, false))
        return true;
    log.Error << "CGraphicsDevice::PostVBIOS() - LoadSRIOVUcodes failed." << std::endl;
    return false;
}

bool CTarsa21GraphicsDevice::IsGPUInitialized()
{
    return (MMRegRead32(0x53) & 0x200u) != 0;
}

bool CTarsa21GraphicsDevice::IsStatusFlagSet()
{
    return (MMRegRead32(0xDE5) & 0x80000000u) != 0;
}

std::int32_t CTarsa21GraphicsDevice::GetASICRevisionId()
{
    switch ((MMRegRead32(0xD31) >> 24) & 0xF) {
    case 0:
        return 4;
    case 1:
        return 5;
    case 2:
        return 6;
    default:
        return -1;
    }
}

bool CTarsa21GraphicsDevice::IsProtectedRegister(std::uint32_t dwordIndex)
{
    return (dwordIndex >= 0x16C00 && dwordIndex <= 0x17EAA) || (dwordIndex >= 0x16800 && dwordIndex <= 0x168AD);
}

bool CTarsa21GraphicsDevice::MMRegWrite32(std::uint32_t index, std::uint32_t value)
{
    if (index == 0)
        m_nLastMMIndex = value;
    if (m_nSecureState == SECURE_STATE_LOCKED) {
        const std::uint32_t target = index == 1 ? m_nLastMMIndex >> 2 : index;
        if (IsProtectedRegister(target))
            CToolLog::Instance().Error
                << "CTarsa21GraphicsDevice::MMRegWrite32 - GPU is secured. Register write will fail for offset 0x "
                << std::hex << target << std::dec << std::endl;
    }
    return CGraphicsDevice::MMRegWrite32(index, value);
}

std::uint32_t CTarsa21GraphicsDevice::ReadSMNReg32(std::uint32_t address)
{
    auto& log = CToolLog::Instance();
    log.Register << "CTarsa21GraphicsDevice::ReadSMNReg32 - offset = 0x" << std::hex << address << std::dec
                 << std::endl;
    DeviceLock lock(RESOURCE_LOCK_SMU_INDEX + static_cast<ResourceLockId>(GetInstanceNumber()));
    if (!lock.held()) {
        log.Error << "CTarsa21GraphicsDevice::ReadSMNReg32 - cannot obtain resource lock on SMN indirect space "
                     "access."
                  << std::endl;
        return 0;
    }
    ++m_SMNReadCounts[address];
    MMRegWrite32(m_nSMNIndexReg, address);
    const std::uint32_t value = MMRegRead32(m_nSMNDataReg);
    const std::uint32_t now = MMRegRead32(m_nSMNIndexReg);
    if (now != address)
        log.Error << "CTarsa21GraphicsDevice::ReadSMNReg32 - SMN index was modified! SMN_INDEX = 0x" << std::hex
                  << m_nSMNIndexReg << ", offset = 0x" << address << ", offset now = 0x" << now << std::dec
                  << std::endl;
    return value;
}

void CTarsa21GraphicsDevice::WriteSMNReg32(std::uint32_t address, std::uint32_t value)
{
    auto& log = CToolLog::Instance();
    log.Register << "CTarsa21GraphicsDevice::WriteSMNReg32 - offset = 0x" << std::hex << address << ", data = 0x"
                 << value << std::dec << std::endl;
    DeviceLock lock(RESOURCE_LOCK_SMU_INDEX + static_cast<ResourceLockId>(GetInstanceNumber()));
    if (!lock.held()) {
        log.Error << "CTarsa21GraphicsDevice::WriteSMNIND32 - cannot obtain resource lock on SMC indirect space "
                     "access."
                  << std::endl;
        return;
    }
    ++m_SMNWriteCounts[address];
    if (m_nSecureState == SECURE_STATE_LOCKED && IsProtectedRegister(address >> 2))
        log.Error << "CTarsa21GraphicsDevice::WriteSMNIND32 - GPU is secured and access is blocked.Register write "
                     "will fail for offset 0x"
                  << std::hex << address << std::dec << std::endl;
    MMRegWrite32(m_nSMNIndexReg, address);
    MMRegWrite32(m_nSMNDataReg, value);
    const std::uint32_t now = MMRegRead32(m_nSMNIndexReg);
    if (now != address)
        log.Error << "CTarsa21GraphicsDevice::WriteSMNIND32 - SMN index was modified! SMN_INDEX = 0x" << std::hex
                  << m_nSMNIndexReg << ", offset = 0x" << address << ", offset now = 0x" << now << std::dec
                  << std::endl;
}

std::uint32_t CTarsa21GraphicsDevice::ReadPCIEReg32(std::uint32_t)
{
    CToolLog::Instance().Error << "CTarsa21GraphicsDevice::ReadPCIEReg32() - PCIE indirect space does not exist."
                               << std::endl;
    return 0;
}

void CTarsa21GraphicsDevice::WritePCIEReg32(std::uint32_t, std::uint32_t)
{
    CToolLog::Instance().Error << "CTarsa21GraphicsDevice::WritePCIEReg32() - PCIE indirect space does not exist."
                               << std::endl;
}

std::uint32_t CTarsa21GraphicsDevice::ReadPCIEPortReg32(std::uint32_t)
{
    CToolLog::Instance().Error
        << "CTarsa21GraphicsDevice::ReadPCIEPortReg32() - PCIE port indirect space does not exist." << std::endl;
    return 0;
}

void CTarsa21GraphicsDevice::WritePCIEPortReg32(std::uint32_t, std::uint32_t)
{
    CToolLog::Instance().Error
        << "CTarsa21GraphicsDevice::WritePCIEPortReg32() - PCIE port indirect space does not exist." << std::endl;
}

template <class T>
T* CTarsa21GraphicsDevice::NoControlWithLine(ControlSlot& slot, const char* title, const char* secondLine)
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    if (!slot.created()) {
        slot.markCreated();
        LogControlTitle(title);
        if (secondLine)
            LogControlLine(secondLine);
    }
    return nullptr;
}

template <class T>
T* CTarsa21GraphicsDevice::AbsentControl(ControlSlot& slot, const char* title, const char* secondLine)
{
    return KeepControl<T>(slot, title, secondLine, []() { return nullptr; }, [](T*) { return true; });
}

CGpuSmcControl* CTarsa21GraphicsDevice::GetSmcControl()
{
    return KeepControl<CGpuSmcControl>(m_SmcControl, "Tarsa21 SMC Control",
                                       [this]() -> CGpuSmcControl* { return new CTarsa21SMCControl(this); });
}

CSMUPMControl* CTarsa21GraphicsDevice::GetSMUPMControl()
{
    return KeepControl<CSMUPMControl>(m_SMUPMControl, "Tarsa21 SMU PM Control",
                                      [this]() -> CSMUPMControl* { return new CTarsa21SMUPMControl(this); });
}

CClockControl* CTarsa21GraphicsDevice::GetClockControl()
{
    return KeepControl<CClockControl>(
        m_ClockControl, "Clock Control", "== Preparing Clock Control ==",
        [this]() -> CClockControl* {
            const DeviceIdentity id = GetDeviceIdentity();
            if (IsTarsa21Device(id) || IsTarsa22Device(id))
                return new CTarsa21ClockControl(this);
            if (IsTarsa23Device(id))
                return new CTarsa23ClockControl(this);
            if (IsTarsa24Device(id))
                return new CTarsa24ClockControl(this);
            return nullptr;
        },
        [](CClockControl*) { return true; });
}

CVoltageControl* CTarsa21GraphicsDevice::GetVoltageControl()
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    if (!m_VoltageControl.created()) {
        LogControlTitle("Tarsa21 Voltage Control");
        // The voltage controls drive the regulators over I2C; without an I2C control there is none.
        if (GetI2CControl() != nullptr) {
            const DeviceIdentity id = GetDeviceIdentity();
            const char* line = nullptr;
            std::unique_ptr<CTarsa2xSVI2VoltageControl> shell;
            if (IsTarsa21Device(id))
                line = "=== Tarsa21 Voltage Control ===", shell = std::make_unique<CTarsa21HWVoltageControl>(this);
            else if (IsTarsa22Device(id))
                line = "=== Tarsa22 Voltage Control ===", shell = std::make_unique<CTarsa22HWVoltageControl>(this);
            else if (IsTarsa23Device(id))
                line = "=== Tarsa23 Voltage Control ===", shell = std::make_unique<CTarsa23HWVoltageControl>(this);
            else if (IsTarsa24Device(id))
                line = "=== Tarsa24 Voltage Control ===", shell = std::make_unique<CTarsa24HWVoltageControl>(this);
            if (line != nullptr) {
                auto& log = CToolLog::Instance();
                log.Debug << line << std::endl;
                if (shell->IsSVI2ControlUsable()) {
                    log.Debug << "using SVI2VoltageControl " << std::endl;
                    m_VoltageControl.set<CVoltageControl>(shell.release());
                } else {
                    auto hardware = std::make_unique<CHardwareVoltageControl>(this);
                    if (hardware->Detect()) {
                        log.Debug << "using HWVoltageControl " << std::endl;
                        m_VoltageControl.set<CVoltageControl>(hardware.release());
                    }
                }
            }
        }
        m_VoltageControl.markCreated();
    }
    return static_cast<CVoltageControl*>(m_VoltageControl.get());
}

CGavrelVoltageControl* CTarsa21GraphicsDevice::GetGavrelVoltageControl()
{
    return AbsentControl<CGavrelVoltageControl>(m_GavrelVoltageControl, "Tarsa21 Gavrel Voltage Control");
}

CThermalControl* CTarsa21GraphicsDevice::GetThermalControl()
{
    return KeepControl<CThermalControl>(m_ThermalControl, "Tarsa21 Thermal Control",
                                        [this]() -> CThermalControl* { return new CTarsa21ThermalControl(this); });
}

CCurrentControl* CTarsa21GraphicsDevice::GetCurrentControl()
{
    return KeepControl<CCurrentControl>(m_CurrentControl, "Tarsa21 Current Control", [this]() -> CCurrentControl* {
        auto control = std::make_unique<CSVI2CurrentControl>(this);
        if (!control->IsCurrentControlPresent())
            return nullptr;
        CToolLog::Instance().Debug << "CTarsa21GraphicsDevice:: using CSVI2CurrentControl " << std::endl;
        return control.release();
    });
}

CGenericI2CFlashControl* CTarsa21GraphicsDevice::GetI2CFlashControl()
{
    return KeepControl<CGenericI2CFlashControl>(
        m_I2CFlashControl, "Tarsa21 I2C Flash Control", [this]() -> CGenericI2CFlashControl* {
            if (GetI2CControl() == nullptr) {
                CToolLog::Instance().Error << "CTarsa21GraphicsDevice:: cannot support CGenericI2CFlashControl since "
                                              "I2C support not found."
                                           << std::endl;
                return nullptr;
            }
            return new CGenericI2CFlashControl(this);
        });
}

CGavrelControl* CTarsa21GraphicsDevice::GetGavrelControl()
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    if (!m_GavrelControl.created()) {
        m_GavrelControl.markCreated();
        auto& log = CToolLog::Instance();
        log.Debug << "== Tarsa21 Gavrel Control ==" << std::endl;
        try {
            auto control = std::make_unique<CTarsa21GavrelControl>(this);
            log.Debug << "Using CTarsa21GavrelControl." << std::endl;
            m_GavrelControl.set<CGavrelControl>(control.release());
        } catch (const std::exception&) {
            log.Error << "CTarsa21GraphicsDevice::GetGavrelControl - errors occurred." << std::endl;
        }
    }
    return static_cast<CGavrelControl*>(m_GavrelControl.get());
}

CMcControl* CTarsa21GraphicsDevice::GetMcControl()
{
    return KeepControl<CMcControl>(
        m_McControl, "MC Control", nullptr, [this]() -> CMcControl* { return new CTarsa21McControl(this); },
        [](CMcControl* control) { return static_cast<CTarsa21McControl*>(control)->InitMcControl(); });
}

CPCIEControl* CTarsa21GraphicsDevice::GetPCIEControl()
{
    return KeepControl<CPCIEControl>(m_PCIEControl, "PCIE Control", [this]() -> CPCIEControl* {
        auto make = Tarsa2xLateControlMakers().makePCIEControl;
        return make ? make(this) : nullptr;
    });
}

CClockObservationControl* CTarsa21GraphicsDevice::GetClockObservationControl()
{
    return KeepControl<CClockObservationControl>(
        m_ClockObservationControl, "Tarsa21 Clock Observation Control", [this]() -> CClockObservationControl* {
            const DeviceIdentity id = GetDeviceIdentity();
            if (IsTarsa21Device(id) || IsTarsa22Device(id))
                return new CTarsa21ClockObservationControl(this);
            if (IsTarsa23Device(id))
                return new CTarsa23ClockObservationControl(this);
            if (IsTarsa24Device(id))
                return new CTarsa24ClockObservationControl(this);
            return nullptr;
        });
}

CI2CControl* CTarsa21GraphicsDevice::GetI2CControl()
{
    return KeepControl<CI2CControl>(m_I2CControl, "Tarsa21 I2C Control", [this]() -> CI2CControl* {
        static const std::vector<std::int32_t> lines{9, 10, 6, 8};
        static const std::vector<std::int32_t> allLines{9, 10, 1, 2, 3, 4, 5, 6, 8};
        return new CTarsa21I2CControl(this, &lines, &allLines);
    });
}

CGavrelTable* CTarsa21GraphicsDevice::GetGavrelTable()
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    if (!m_GavrelTable.created()) {
        // Marked first: a failed build is not tried again.
        m_GavrelTable.markCreated();
        LogControlTitle("Gavrel Table");
        auto& log = CToolLog::Instance();
        if (GetVBIOSImage() == nullptr) {
            log.Error << "CTarsa21GraphicsDevice::GetGavrelTable() - cannot determine valid ROM image" << std::endl;
        } else {
            log.Debug << "CTarsa21GraphicsDevice::GetGavrelTable() - building gavrel table" << std::endl;
            auto table = std::make_unique<CTarsa21GavrelTable>(this, GetVBIOSImage(), GetVBIOSImageSize());
            if (table->Initialize()) {
                log.Debug << "CTarsa21GraphicsDevice::GetGavrelTable() - building VDDC List" << std::endl;
                m_GavrelTable.set<CGavrelTable>(table.release());
            } else {
                log.Error << "CTarsa21GraphicsDevice::GetGavrelTable() - failure during initialization of "
                             "CGavrelTable instance"
                          << std::endl;
            }
        }
    }
    return static_cast<CGavrelTable*>(m_GavrelTable.get());
}

CPowerManagementControl* CTarsa21GraphicsDevice::GetPowerManagementControl()
{
    const DeviceIdentity id = GetDeviceIdentity();
    const char* title = "";
    if (IsTarsa21Device(id) || IsTarsa22Device(id))
        title = "Tarsa21/Tarsa22 Power Management Control";
    else if (IsTarsa23Device(id))
        title = "Tarsa23 Power Management Control";
    return KeepControl<CPowerManagementControl>(m_PowerManagementControl, title,
                                                [this, id]() -> CPowerManagementControl* {
                                                    if (IsTarsa21Device(id) || IsTarsa22Device(id))
                                                        return new CTarsa21PowerManagementControl(this);
                                                    if (IsTarsa23Device(id))
                                                        return new CTarsa23PowerManagementControl(this);
                                                    return nullptr;
                                                });
}

CMicroEngineControl* CTarsa21GraphicsDevice::GetMicroEngineControl()
{
    return KeepControl<CMicroEngineControl>(m_MicroEngineControl, "Tarsa21 MicroEngine Control",
                                            [this]() -> CMicroEngineControl* {
                                                return new CTarsa21MicroEngineControl(this);
                                            });
}

CRegControl* CTarsa21GraphicsDevice::GetRegControl()
{
    return KeepControl<CRegControl>(
        m_RegControl, "Tarsa21 Register Control", nullptr,
        [this]() -> CRegControl* { return new CTarsa21RegControl(this); },
        [this](CRegControl* control) {
            control->GetRegAccessSeq(CRegControl::ACCESS_GFX, m_pGfxStatusAccessor, 0);
            return true;
        });
}

CRLCControl* CTarsa21GraphicsDevice::GetRLCControl()
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    // No heading: the RLC control is made quietly.
    if (!m_RLCControl.created()) {
        m_RLCControl.set<CRLCControl>(new CTarsa21RLCControl(this));
        m_RLCControl.markCreated();
    }
    return static_cast<CRLCControl*>(m_RLCControl.get());
}

CRASControl* CTarsa21GraphicsDevice::GetRASControl()
{
    LogControlTitle("Tarsa21 RAS Control");
    return nullptr;
}

CBTCControl* CTarsa21GraphicsDevice::GetBTCControl()
{
    return KeepControl<CBTCControl>(m_BTCControl, "Tarsa21 BTC Control",
                                    [this]() -> CBTCControl* { return new CTarsa21BTCControl(this); });
}

CJOQControl* CTarsa21GraphicsDevice::GetJOQControl()
{
    return KeepControl<CJOQControl>(m_JOQControl, "Tarsa21 JOQ Control",
                                    [this]() -> CJOQControl* { return new CTarsa21JOQControl(this); });
}

CJEZControl* CTarsa21GraphicsDevice::GetJEZControl()
{
    return KeepControl<CJEZControl>(m_JEZControl, "JEZ Control",
                                    [this]() -> CJEZControl* { return new CTarsa21JEZControl(this); });
}

CDCCounterControl* CTarsa21GraphicsDevice::GetDCCounterControl()
{
    return KeepControl<CDCCounterControl>(m_DCCounterControl, "DC Counter Control", [this]() -> CDCCounterControl* {
        return new CTarsa21DCCounterControl(this);
    });
}

CDisplayControl* CTarsa21GraphicsDevice::GetDisplayControl()
{
    return KeepControl<CDisplayControl>(m_DisplayControl, "Display Control",
                                        [this]() -> CDisplayControl* { return new CTarsa21DisplayControl(this); });
}

CSIDControl* CTarsa21GraphicsDevice::GetSIDControl()
{
    return KeepControl<CSIDControl>(
        m_SIDControl, "Tarsa21 SID Control", "CTarsa21GraphicsDevice:: instantiating CSIDControl member",
        [this]() -> CSIDControl* { return new CTarsa21SIDControl(this); }, [](CSIDControl*) { return true; });
}

CEfuseControl* CTarsa21GraphicsDevice::GetEfuseControl()
{
    return KeepControl<CEfuseControl>(m_EfuseControl, "Efuse Control",
                                      [this]() -> CEfuseControl* { return new CTarsa21EfuseControl(this); });
}

CHWIDControl* CTarsa21GraphicsDevice::GetHWIDControl()
{
    return KeepControl<CHWIDControl>(m_HWIDControl, "Tarsa21 HWID Control",
                                     [this]() -> CHWIDControl* { return new CTarsa21HWIDControl(this); });
}

COSKControl* CTarsa21GraphicsDevice::GetOskControl()
{
    return KeepControl<COSKControl>(m_OskControl, "OSK Control",
                                    [this]() -> COSKControl* { return new CTarsa21OskControl(this); });
}

CSMUDebugControl* CTarsa21GraphicsDevice::GetSMUDebugControl()
{
    return KeepControl<CSMUDebugControl>(m_SMUDebugControl, "Tarsa21 SMU Debug Control",
                                         [this]() -> CSMUDebugControl* { return new CTarsa21SmuDebugControl(this); });
}

CPrysControl* CTarsa21GraphicsDevice::GetPrysControl()
{
    return KeepControl<CPrysControl>(m_PrysControl, "Tarsa21 Prys Control",
                                     [this]() -> CPrysControl* { return new CTarsa21PrysControl(this, 0); });
}

CDataAgentControl* CTarsa21GraphicsDevice::GetDataAgentControl()
{
    return KeepControl<CDataAgentControl>(m_DataAgentControl, "Tarsa21 Data Agent Control",
                                          [this]() -> CDataAgentControl* { return new CTarsa21DataAgentControl(this); });
}

CPCIEMarginControl* CTarsa21GraphicsDevice::GetPCIEMarginControl()
{
    return KeepControl<CPCIEMarginControl>(
        m_PCIEMarginControl, "PCIE Margin Control", nullptr,
        [this]() -> CPCIEMarginControl* {
            auto make = Tarsa2xLateControlMakers().makePCIEMarginControl;
            return make ? make(this) : new CTarsa21PCIMarginControl(this);
        },
        [](CPCIEMarginControl* control) { return control->Init(); });
}

CPaceControl* CTarsa21GraphicsDevice::GetPaceControl()
{
    return KeepControl<CPaceControl>(m_PaceControl, "Tarsa21 PACE data Control",
                                     [this]() -> CPaceControl* { return new CTarsa21PaceControl(this); });
}

CTaControl* CTarsa21GraphicsDevice::GetTaControl()
{
    return KeepControl<CTaControl>(m_TaControl, "TARSA21 TA Control",
                                   [this]() -> CTaControl* { return new CTarsa2xTaControl(this); });
}

CROCaptureControl* CTarsa21GraphicsDevice::GetROCaptureControl()
{
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    if (!m_ROCaptureControl.created()) {
        m_ROCaptureControl.markCreated();
        LogControlTitle("Tarsa2x RO Capture Control");
        const DeviceIdentity id = GetDeviceIdentity();
        Tarsa2xLateControls::Chip chip = Tarsa2xLateControls::Tarsa21;
        const char* line = nullptr;
        if (IsTarsa21Device(id)) {
            line = "Tarsa21 RO Capture Control";
        } else if (IsTarsa22Device(id)) {
            chip = Tarsa2xLateControls::Tarsa22;
            line = "Tarsa22 RO Capture Control";
        } else if (IsTarsa23Device(id)) {
            chip = Tarsa2xLateControls::Tarsa23;
            line = "Tarsa23 RO Capture Control";
        } else if (IsTarsa24Device(id)) {
            chip = Tarsa2xLateControls::Tarsa24;
            line = "Tarsa24 RO Capture Control";
        }
        if (line != nullptr) {
            LogControlTitle(line);
            const auto& makers = Tarsa2xLateControlMakers();
            if (makers.makeROCaptureControl && makers.deleteROCaptureControl) {
                if (CROCaptureControl* control = makers.makeROCaptureControl(this, chip))
                    m_ROCaptureControl.setWithDeleter(control, reinterpret_cast<void (*)(void*)>(
                                                                   makers.deleteROCaptureControl));
            } else if (CROCaptureControl* control = MakeTarsa2xROCaptureControl(this, chip)) {
                m_ROCaptureControl.set<CROCaptureControl>(control);
            }
        }
    }
    return static_cast<CROCaptureControl*>(m_ROCaptureControl.get());
}

CQoltControl* CTarsa21GraphicsDevice::GetQoltControl()
{
    if (IsTarsa23Device(GetDeviceIdentity()))
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
    if (m_QoltControl.created())
        return static_cast<CQoltControl*>(m_QoltControl.get());
    LogControlTitle("Tarsa21 Qolt Control");
    const auto& makers = Tarsa2xLateControlMakers();
    if (!makers.makeQoltControl || !makers.setupQoltControl || !makers.deleteQoltControl) {
        m_QoltControl.markCreated();
        return nullptr;
    }
    CQoltControl* control = makers.makeQoltControl(this);
    if (control != nullptr) {
        m_QoltControl.setWithDeleter(control, reinterpret_cast<void (*)(void*)>(makers.deleteQoltControl));
        if (!makers.setupQoltControl(control)) {
            // Not marked: the next call builds and sets up a new one.
            m_QoltControl.Release();
            throw std::runtime_error("Qolt Setup failed ");
        }
    }
    m_QoltControl.markCreated();
    return static_cast<CQoltControl*>(m_QoltControl.get());
}

CQOLTMarginControl* CTarsa21GraphicsDevice::GetQOLTMarginControl()
{
    if (IsTarsa23Device(GetDeviceIdentity()))
        return nullptr;
    return KeepControl<CQOLTMarginControl>(m_QOLTMarginControl, "QN21 QOLT MARGIN Control",
                                           [this]() -> CQOLTMarginControl* {
                                               auto make = Tarsa2xLateControlMakers().makeQOLTMarginControl;
                                               return make ? make(this) : nullptr;
                                           });
}

CGavrelClockControl* CTarsa21GraphicsDevice::GetGavrelClockControl()
{
    return NoControlWithLine<CGavrelClockControl>(m_GavrelClockControl, "Tarsa21 Gavrel Clock Control",
                                                  "Gavrel support in driver not detected. ");
}

CResetControl* CTarsa21GraphicsDevice::GetResetControl()
{
    LogControlTitle("Tarsa21 Reset Control");
    return nullptr;
}

CUSBPDControl* CTarsa21GraphicsDevice::GetUSBPDControl()
{
    return NoControlWithLine<CUSBPDControl>(m_USBPDControl, "USBP PD Control", nullptr);
}

std::uint32_t CTarsa21GraphicsDevice::GetReferenceClock()
{
    if (m_bReferenceClockRead)
        return m_nReferenceClock;
    auto& log = CToolLog::Instance();
    std::uint32_t fromImage = 0;
    CBranoxCmdDataControl* vbios = GetBranoxCmdDataControl();
    if (vbios != nullptr && vbios->GetReferenceClock(&fromImage, 0)) {
        log.Debug << "CTarsa21GraphicsDevice::GetReferenceClock() - Reference Clock from VBIOS = " << fromImage
                  << std::endl;
        m_nReferenceClock = fromImage;
        log.Debug << "Reference Clock = " << m_nReferenceClock << std::endl;
        m_bReferenceClockRead = true;
        return m_nReferenceClock;
    }
    if (g_referenceClockReentry == 0) {
        g_referenceClockReentry = 1;
        log.Debug << "CTarsa21GraphicsDevice::GetReferenceClock() - Reference clock from VBIOS not found." << std::endl;
        if (GetClockObservationControl() != nullptr) {
            log.Debug << "CTarsa21GraphicsDevice::GetReferenceClock() - Attempting to obtain reference clock speed "
                         "using clock counters, based on BCLK."
                      << std::endl;
            // A counter named BCLK measures the reference; the Tarsa21/22 counters have none.
            CClockObservationControl* observation = GetClockObservationControl();
            const std::uint32_t count = observation->GetClockCounterCount();
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string name;
                std::uint32_t frequency = 0;
                if (observation->GetClockCounterName(i, name) && name == "BCLK" &&
                    observation->GetClockMeasured(i, &frequency) && frequency != 0) {
                    m_nReferenceClock = frequency;
                    log.Debug << "Reference Clock = " << m_nReferenceClock << std::endl;
                    m_bReferenceClockRead = true;
                    --g_referenceClockReentry;
                    return m_nReferenceClock;
                }
            }
        }
        --g_referenceClockReentry;
    }
    log.Error << "CTarsa21GraphicsDevice::GetReferenceClock() - Cannot determine referenc clock. Clocks reported "
                 "will be incorrect."
              << std::endl;
    m_nReferenceClock = 1;
    log.Debug << "Reference Clock = " << m_nReferenceClock << std::endl;
    m_bReferenceClockRead = true;
    return m_nReferenceClock;
}

bool CTarsa21GraphicsDevice::ReadVBIOSFromROM(std::uint32_t validationFlags)
{
    auto& log = CToolLog::Instance();
    const std::uint16_t command = static_cast<std::uint16_t>(ReadPCIReg32(4) & 0xFFFF);
    DeviceLock lock(RESOURCE_LOCK_VBIOS + static_cast<ResourceLockId>(GetInstanceNumber()));
    if (!lock.held()) {
        log.Error << "CTarsa21GraphicsDevice::ReadVBIOSFromROM - cannot obtain resource lock on ..." << std::endl;
        return false;
    }
    // I/O, memory and bus-master decoding must be on for the ROM window. Only the command word is
    // written, so the status register's write-one-to-clear bits stay as they are.
    const bool restore = (command & 0x7) != 0x7 && m_pPCIDevice != nullptr;
    if (restore)
        m_pPCIDevice->WritePCIReg16(4, static_cast<std::uint16_t>(command | 0x7));
    // ROM_DATA advances by itself: one index write, then consecutive dwords.
    std::vector<std::uint8_t> window(ROM_WINDOW_DWORDS * 4);
    MMRegWrite32(ROM_INDEX_REG, 0);
    for (std::uint32_t i = 0; i < ROM_WINDOW_DWORDS; ++i) {
        const std::uint32_t value = MMRegRead32(ROM_DATA_REG);
        std::memcpy(window.data() + i * 4, &value, 4);
    }
    const bool valid = AcceptImage(window.data(), window.size(), validationFlags);
    log.Debug << "Read ROM via ROM_INDEX/ROM_DATA, status = " << valid << std::endl;
    if (restore)
        m_pPCIDevice->WritePCIReg16(4, command);
    return valid;
}

bool CTarsa21GraphicsDevice::GetISRNumber(std::uint32_t&, std::uint32_t&)
{
    return false;
}

bool CTarsa21GraphicsDevice::IsGfxStatusBit31Clear()
{
    if (GetRegControl() == nullptr)
        return true;
    std::uint32_t value = 0;
    if (m_pGfxStatusAccessor)
        m_pGfxStatusAccessor->ReadRegister32(GFX_STATUS_REG, &value, false);
    return (value & 0x80000000u) == 0;
}

bool CTarsa21GraphicsDevice::GetGfxActivity(double& activity)
{
    // The activity is the Gavrel control's busy value of engine 0 (GFX).
    CGavrelControl* control = GetGavrelControl();
    std::uint32_t percent = 0;
    if (control == nullptr || !control->GetEngineBusyPercent(0, percent) || percent > 100)
        return false;
    activity = percent;
    return true;
}

bool CTarsa21GraphicsDeviceVF::PostVBIOS(bool, bool)
{
    CToolLog::Instance().Debug << "CGraphicsDevice::PostVBIOS() - LoadSRIOVUcodes VF Entry." << std::endl;
    return true;
}

bool CTarsa21GraphicsDeviceVF::Initialize()
{
    if (m_bInitialized)
        return true;
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21GraphicsDeviceVF::Initialize() begin." << std::endl;
    {
        LogSettingsScope scope("CTarsa21GraphicsDeviceVF() : ");
        CGraphicsDevice* pf = GetPFDevice();
        if (!pf) {
            log.Error << "Need PF to properly initialize VF" << std::endl;
            return false;
        }
        m_bSecured = pf->IsSecured();
        m_bSecureCheckDone = pf->IsSecureCheckDone();
        CopyPFVBIOSImage();
        // A VF's own base address registers read 0 in its configuration space: its apertures come from the
        // environment, as the PF's do, or register access would land at physical address 0.
        // When the environment cannot tell them, the base stays 0 and the VF has no register access.
        GetBaseAddressInfo();
        if (GetRegisterBase() == 0 || !DetectRegisterAperture()) {
            log.Error << "register aperture not available (MM/IO mapped), device not available" << std::endl;
            return false;
        }
        InitDevice(0);
    }
    log.Debug << "CTarsa21GraphicsDevice::Initialize() complete" << std::endl;
    return true;
}

bool CTarsa21GraphicsDeviceVF::InitVFIov()
{
    CGraphicsDevice* pf = GetPFDevice();
    if (pf == nullptr)
        return false;
    auto* pcie = dynamic_cast<CGraphicsPCIEControl*>(pf->GetPCIEControl());
    if (pcie == nullptr)
        return false;
    auto* function = dynamic_cast<vestrel::CPCIVFDevice*>(GetPCIDevice());
    if (function == nullptr)
        return false;
    const std::uint32_t vf = function->GetVFIndex();
    return pcie->GpuIovInit(vf, vf);
}

bool CTarsa21GraphicsDeviceVF::ReadROMImage()
{
    CGraphicsDevice* pf = GetPFDevice();
    return pf != nullptr && pf->ReadROMImage();
}

void CTarsa21GraphicsDeviceVF::CopyPFVBIOSImage()
{
    const std::uint8_t* image = ReadROMImage() ? GetPFDevice()->GetVBIOSImage() : nullptr;
    // The VF never reads a ROM of its own: it keeps a copy of the PF's image, or none.
    const std::uint32_t size = image ? std::min<std::uint32_t>(GetPFDevice()->GetVBIOSImageSize(), 0x100000) : 0;
    std::lock_guard<std::mutex> guard(m_romMutex);
    std::fill(m_RomImage.begin(), m_RomImage.end(), 0);
    if (size != 0) {
        if (m_RomImage.size() < size)
            m_RomImage.resize(size);
        std::memcpy(m_RomImage.data(), image, size);
    }
    m_nRomImageSize = size;
    m_bRomRead = true;
    m_bRomValid = size != 0;
}

namespace {
std::unique_ptr<CGraphicsDevice> makeTarsa21(vestrel::CPCIDevice* function, std::uint64_t registers,
                                             std::uint64_t memory, std::uint16_t io)
{
    return std::make_unique<CTarsa21GraphicsDevice>(function, registers, memory, io);
}
std::unique_ptr<CGraphicsDevice> makeTarsa21VF(vestrel::CPCIDevice* function, std::uint64_t registers,
                                               std::uint64_t memory, std::uint16_t io)
{
    return std::make_unique<CTarsa21GraphicsDeviceVF>(function, registers, memory, io);
}
} // namespace

void RegisterTarsa2xDeviceClasses()
{
    CTool::RegisterDeviceClass(DeviceFamily::Tarsa2x, makeTarsa21);
    CTool::RegisterDeviceClass(DeviceFamily::Tarsa21VF, makeTarsa21VF);
    RegisterTarsa21PCIEControl();
}

Tarsa2xLateControls& Tarsa2xLateControlMakers()
{
    static Tarsa2xLateControls makers;
    return makers;
}
