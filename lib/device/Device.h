// Device objects: the common base, the graphics device and the CPU-side device.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "access/DeviceAccess.h"
#include "access/DevicePorts.h"

class CClockControl;
class CSmcControl;
class CRegControl;
class CBoardIDControl;
class CVoltageControl;
class CDataAgentControl;
class CSMUPMControl;
class CBTCControl;
class CI2CControl;
class CSMUDebugControl;
class CVbiosControl;
class CPrysControl;
class CGavrelControl;
class CThermalControl;
class CCurrentControl;
class CPCIEControl;
class CClockObservationControl;
class CEfuseControl;
class CHWIDControl;
class CMcControl;
class CMicroEngineControl;
class CRLCControl;
class CPowerManagementControl;
class CJOQControl;
class CSIDControl;
class CPCIEMarginControl;
class CDCCounterControl;
class CBranoxCmdDataControl;
namespace vestrel {
class CPCIDevice;
}

// The per-device record whose address is a first-generation device handle. Standard layout: its first
// field is the device's index in the registry's graphics-device list, which other code reads directly.
struct DeviceData {
    std::uint32_t index = 0;
};

// PCI device id (widened) and revision of a graphics device; the device-id predicates take it.
struct DeviceIdentity {
    std::uint32_t deviceId = 0;
    std::uint8_t revisionId = 0;
};

class CDevice {
public:
    enum CDEVICE_TYPE : std::int32_t {
        CDEVICE_TYPE_GRAPHICS = 1,
        CDEVICE_TYPE_PLATFORM = 64,
        CDEVICE_TYPE_PACKAGE = 128,
        CDEVICE_TYPE_DIE = 256,
        CDEVICE_TYPE_CCD = 512,
        CDEVICE_TYPE_CCX = 1024,
        CDEVICE_TYPE_CORE = 2048,
        CDEVICE_TYPE_THREAD = 4096,
    };

    // Every device takes the next number of this counter as its handle; 0 never names a device.
    static std::atomic<std::uint32_t> m_DeviceHandleCount;

    // The device takes ownership of its access object (may be null).
    CDevice(CDEVICE_TYPE kind, std::unique_ptr<CDeviceAccess> access);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    CDEVICE_TYPE GetDeviceType() const { return m_eType; }
    // True for the CPU-tree kinds 64 to 4096.
    static bool IsCPUNodeType(std::int32_t kind);
    // The second-generation handle of the device.
    std::uint32_t GetHandle() const { return m_nHandle; }

    // Waits through the registry's environment.
    virtual void MicroSecondDelay(std::uint32_t microseconds);
    // Microseconds since program start.
    virtual std::uint64_t GetTickCount();
    virtual std::string GetName() const { return m_sName; }
    void SetName(const std::string& name) { m_sName = name; }
    // The PCI function of the device (not owned), null without one.
    virtual vestrel::CPCIDevice* GetPCIDevice() const { return nullptr; }
    // Always true: 2 for a secured (production-fused) part, else 1; settled on the first call.
    virtual bool GetSecureASICState(std::uint32_t& state);
    virtual std::uint32_t GetSecurityStatus() { return 0; }
    virtual bool GetSocketId(std::uint32_t&) { return false; }
    virtual bool GetDieId(std::uint32_t&) { return false; }
    virtual void ReleaseControls() {}
    // The base only marks the device initialised.
    virtual bool Initialize();

    // Throws CToolException "m_pDeviceAccess not valid." when the device has none.
    CDeviceAccess* GetDeviceAccess();
    virtual std::uint32_t GetAuxStatusWord() { return 0; }
    virtual bool GetIdWord1(std::uint32_t&) { return false; }
    virtual bool GetIdWord2(std::uint32_t&) { return false; }

    bool IsSecureCheckDone() const { return m_bSecureCheckDone; }
    bool IsSecured() const { return m_bSecured; }
    bool IsInitialized() const { return m_bInitialized; }

    // Child devices (not owned): the dies of a package, the cores of a CCX ...
    const std::vector<CDevice*>& GetChildren() const { return m_Children; }

protected:
    // Whether the device's initialisation found a secured part; asked once.
    virtual bool DetectSecuredPart() { return false; }

    CDEVICE_TYPE m_eType;
    std::uint32_t m_nHandle;
    std::string m_sName;
    std::unique_ptr<CDeviceAccess> m_pDeviceAccess;
    bool m_bSecureCheckDone = false;
    bool m_bSecured = false;
    bool m_bInitialized = false;
    std::vector<CDevice*> m_Children;

private:
    std::once_flag m_secureOnce;
    std::uint32_t m_nSecureState = 1;
};

// A GPU: registers through its aperture (by dword index), SMN through its family's overrides.
class CGraphicsDevice : public CDevice, public hvx::access::GpuDevicePort {
public:
    // Process-wide switches set by the configuration flags (0 from program start).
    static bool m_bUseVbiosImage;
    static bool m_bSkipRegisterApertureCheck;
    static bool m_bSkipULPSCheck;
    static bool m_bSkipVBIOSSearch;
    static bool m_bSkipVBIOSPost;
    static bool m_bForceVBIOSPost;
    static bool m_bSkipSecurePartCheck;
    static bool m_bSkipMCUcodeLoading;
    // Tests only: puts every switch back to 0.
    static void ResetSwitchesForTests();

    // Flags word bits reported by the initialisation status.
    static constexpr std::uint32_t FLAG_APERTURE_FAILED = 0x1;

    // A device without a PCI function, reached through the given access object.
    CGraphicsDevice(std::uint64_t registerBase, std::uint16_t ioBase, std::unique_ptr<CDeviceAccess> access);
    // A device on a PCI function (not owned); its access object comes from the OS factory.
    CGraphicsDevice(vestrel::CPCIDevice* function, std::uint64_t registerBase, std::uint64_t memoryBase,
                    std::uint16_t ioBase);
    ~CGraphicsDevice() override;

    // The register at byte offset index * 4: directly below the aperture size, else through
    // MM_INDEX/MM_DATA; all ones when the access object cannot read it.
    std::uint32_t MMRegRead32(std::uint32_t index) override;
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override;
    // The base has no SMN: std::logic_error "Not supported".
    std::uint32_t ReadSMNReg32(std::uint32_t address) override;
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value) override;
    // No family has an SMU-indirect space: std::logic_error "Not supported".
    virtual std::uint32_t ReadSMUIndReg32(std::uint32_t index);
    virtual void WriteSMUIndReg32(std::uint32_t index, std::uint32_t value);
    bool GetSecureASICState(std::uint32_t& state) override { return CDevice::GetSecureASICState(state); }
    std::uint32_t GetGraphicsIndex() const override { return m_nGraphicsIndex; }
    hvx::access::SocClockSource* GetSocClockSource() override;

    // Configuration space through the PCI function (offset 0-255); all ones / nothing without one.
    std::uint32_t ReadPCIReg32(std::uint32_t offset);
    bool WritePCIReg32(std::uint32_t offset, std::uint32_t value);
    // The PCIe indirect spaces; the base has none and reads 0.
    virtual std::uint32_t ReadPCIEReg32(std::uint32_t index);
    virtual void WritePCIEReg32(std::uint32_t index, std::uint32_t value);
    virtual std::uint32_t ReadPCIEPortReg32(std::uint32_t index);
    virtual void WritePCIEPortReg32(std::uint32_t index, std::uint32_t value);
    std::uint32_t ReadIOReg32(std::uint16_t offset);
    bool WriteIOReg32(std::uint16_t offset, std::uint32_t value);

    void MicroSecondDelay(std::uint32_t microseconds) override;
    vestrel::CPCIDevice* GetPCIDevice() const override { return m_pPCIDevice; }

    // Identity and location.
    DeviceIdentity GetDeviceIdentity() const;
    std::uint16_t GetDeviceID() const;
    std::uint16_t GetVendorID() const;
    std::uint8_t GetRevisionID() const;
    virtual std::uint32_t GetSegment() const;
    virtual std::uint32_t GetBusNumber() const;
    virtual std::uint32_t GetDevFn() const;
    // 0x10 PCI Express, 2 AGP, 0 neither (the first of the two capabilities found).
    std::uint32_t GetBusInterfaceType() const;
    virtual bool IsIntegratedGraphics() const { return false; }
    virtual bool IsOtherFormFactor() const { return false; }

    // The graphics-list index, also the first field of the device record and the lock instance.
    void SetGraphicsIndex(std::uint32_t index);
    std::uint32_t GetIndex() const { return m_nGraphicsIndex; }
    std::uint32_t GetInstanceNumber() const { return m_nGraphicsIndex; }
    DeviceData* GetVestrelHandle() { return &m_DeviceData; }

    std::uint64_t GetRegisterBase() const { return m_nRegisterBase; }
    std::uint64_t GetMemoryBase() const { return m_nMemoryBase; }
    std::uint16_t GetIOBase() const { return m_nIOBase; }
    std::uint32_t GetReferenceClockValue() const { return m_nReferenceClock; }
    virtual std::uint32_t GetReferenceClock() { return m_nReferenceClock; }
    std::uint32_t GetFlags() const { return m_nFlags; }
    std::uint32_t GetActiveLoggers() const { return m_nActiveLoggers; }
    void SetActiveLoggers(std::uint32_t word) { m_nActiveLoggers = word; }
    std::uint32_t GetScratchRegIndex() const { return m_nScratchRegIndex; }
    bool IsULPSEnabled() const { return m_bULPSEnabled; }

    // Virtual functions and their physical function.
    virtual bool IsVF() const { return false; }
    CGraphicsDevice* GetPFDevice() const { return m_pPFDevice; }
    void SetPFDevice(CGraphicsDevice* pf) { m_pPFDevice = pf; }

    // Initialisation steps.
    // Checks the register aperture through the family's TestRegAperture; a failure is kept in the flags.
    bool DetectRegisterAperture();
    virtual bool TestRegAperture() { return true; }
    virtual bool IsGPUInitialized() { return true; }
    virtual bool PostVBIOS(bool alreadyInitialized, bool loadSriovUcode);
    // flags: bit 0 asks for the SR-IOV microcode load; other bits are refused.
    bool InitDevice(std::uint32_t flags);
    bool HasApertureFailed() const { return (m_nFlags & FLAG_APERTURE_FAILED) != 0; }

    // Instance selection of multi-instance devices.
    virtual std::uint32_t GetInstanceCount() const { return 1; }
    virtual bool SelectInstance(std::uint32_t) { return true; }
    virtual bool IsMCMDevice() { return false; }
    virtual bool IsMCMMaster() { return false; }
    virtual bool IsMCMSlave() { return false; }
    // Whether the graphics engine is busy; false (no answer) when the family cannot tell.
    virtual bool GetGfxBusy(bool&) { return false; }

    // Feature controls: made on the first call and kept by the device; null when the chip lacks the feature.
    virtual CClockControl* GetClockControl() { return nullptr; }
    virtual CSmcControl* GetSmcControl() { return nullptr; }
    virtual CRegControl* GetRegControl() { return nullptr; }
    virtual CBoardIDControl* GetBoardIDControl() { return nullptr; }
    virtual CBranoxCmdDataControl* GetBranoxCmdDataControl() { return nullptr; }
    virtual CVoltageControl* GetVoltageControl() { return nullptr; }
    virtual CDataAgentControl* GetDataAgentControl() { return nullptr; }
    virtual CSMUPMControl* GetSMUPMControl() { return nullptr; }
    virtual CBTCControl* GetBTCControl() { return nullptr; }
    virtual CI2CControl* GetI2CControl() { return nullptr; }
    virtual CSMUDebugControl* GetSMUDebugControl() { return nullptr; }
    virtual CVbiosControl* GetVbiosControl() { return nullptr; }
    virtual CPrysControl* GetPrysControl() { return nullptr; }
    virtual CGavrelControl* GetGavrelControl() { return nullptr; }
    virtual CThermalControl* GetThermalControl() { return nullptr; }
    virtual CCurrentControl* GetCurrentControl() { return nullptr; }
    virtual CPCIEControl* GetPCIEControl() { return nullptr; }
    virtual CClockObservationControl* GetClockObservationControl() { return nullptr; }
    virtual CEfuseControl* GetEfuseControl() { return nullptr; }
    virtual CHWIDControl* GetHWIDControl() { return nullptr; }
    virtual CMcControl* GetMcControl() { return nullptr; }
    virtual CMicroEngineControl* GetMicroEngineControl() { return nullptr; }
    virtual CRLCControl* GetRLCControl() { return nullptr; }
    virtual CPowerManagementControl* GetPowerManagementControl() { return nullptr; }
    virtual CJOQControl* GetJOQControl() { return nullptr; }
    virtual CSIDControl* GetSIDControl() { return nullptr; }
    virtual CPCIEMarginControl* GetPCIEMarginControl() { return nullptr; }
    virtual CDCCounterControl* GetDCCounterControl() { return nullptr; }

protected:
    // Replaces the register base (a family that reads its BARs itself); a new access object is made.
    void SetRegisterBase(std::uint64_t base);

    vestrel::CPCIDevice* m_pPCIDevice = nullptr;
    std::uint64_t m_nRegisterBase;
    std::uint64_t m_nMemoryBase = 0;
    std::uint16_t m_nIOBase;
    std::uint32_t m_nGraphicsIndex = 0;
    DeviceData m_DeviceData;
    std::uint32_t m_nScratchRegIndex = 0;
    std::uint32_t m_nReferenceClock = 2700;
    std::uint32_t m_nDirectApertureSize = 0x40000;
    std::uint64_t m_nMemApertureSize = 0x20000000;
    std::uint32_t m_nFlags = 0;
    std::uint32_t m_nActiveLoggers = 0;
    bool m_bULPSEnabled = false;
    bool m_bPosted = false;
    CGraphicsDevice* m_pPFDevice = nullptr;
    std::vector<std::uint8_t> m_RomImage;
    std::map<std::uint32_t, std::uint32_t> m_SMNReadCounts;
    std::map<std::uint32_t, std::uint32_t> m_SMNWriteCounts;
};

// A device of the CPU tree: package, die, CCD, CCX, core or thread.
class CCPUDevice : public CDevice, public hvx::access::CpuDevicePort {
public:
    // function: the PCI function that serves the device (not owned; may be null for cores and threads).
    CCPUDevice(CDEVICE_TYPE kind, std::uint32_t index, vestrel::CPCIDevice* pciFunction, std::unique_ptr<CDeviceAccess> access = nullptr);

    std::int32_t GetDeviceKind() const override { return m_eType; }
    std::uint32_t GetDeviceIndex() const override { return m_nIndex; }
    vestrel::CPCIDevice* GetPCIFunction() const { return m_pPCIFunction; }
    vestrel::CPCIDevice* GetPCIDevice() const override { return m_pPCIFunction; }

private:
    std::uint32_t m_nIndex;
    vestrel::CPCIDevice* m_pPCIFunction;
};
