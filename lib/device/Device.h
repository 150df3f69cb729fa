// Device objects: the common base, the graphics device and the CPU-side device.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "access/DeviceAccess.h"
#include "access/DevicePorts.h"

class CClockControl;
class CSmcControl;
class CGpuSmcControl;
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
class CPaceControl;
class CTaControl;
class CROCaptureControl;
class CQoltControl;
class CQOLTMarginControl;
class CGavrelClockControl;
class CResetControl;
class CRegCaptureControl;
class CUSBPDControl;
class CRLCControl;
class CPowerManagementControl;
class CJOQControl;
class CSIDControl;
class CPCIEMarginControl;
class CDCCounterControl;
class CBranoxCmdDataControl;
class CGavrelTable;
class CGavrelVoltageControl;
class CMP2Control;
class CJIRControl;
class COSKControl;
class CRASControl;
class CUSRControl;
class CVIDVoltageControl;
class CLCLKDPMControl;
class CGenericI2CFlashControl;
class CJEZControl;
class CDisplayControl;
class CJOQPllControl;
class CJEZPllControl;
namespace vestrel {
class CPCIDevice;
}

// The per-device record whose address is a first-generation device handle. Standard layout: its first
// field is the device's index in the registry's graphics-device list, which other code reads directly.
struct DeviceData {
    std::uint32_t index = 0;
};

// The index a record keeps once its device is released: it names no entry of the graphics list.
inline constexpr std::uint32_t kRetiredDeviceIndex = 0xFFFFFFFFu;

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
    // One kept feature control: made on the first request and deleted with the device. The deleter is
    // taken where the control's full type is known, so this header needs no control header.
    class ControlSlot {
    public:
        ControlSlot() = default;
        ~ControlSlot() { Release(); }
        ControlSlot(const ControlSlot&) = delete;
        ControlSlot& operator=(const ControlSlot&) = delete;
        bool created() const { return m_bCreated; }
        void* get() const { return m_pControl; }
        void markCreated() { m_bCreated = true; }
        template <class T> void set(T* control)
        {
            Release();
            m_pControl = control;
            m_pDelete = [](void* p) { delete static_cast<T*>(p); };
        }
        // A control whose type is only declared here: the maker hands its own deleter.
        void setWithDeleter(void* control, void (*deleter)(void*))
        {
            Release();
            m_pControl = control;
            m_pDelete = deleter;
        }
        // Deletes the control; the slot stays marked so that it is not made again.
        void Release()
        {
            if (m_pControl && m_pDelete)
                m_pDelete(m_pControl);
            m_pControl = nullptr;
            m_pDelete = nullptr;
        }

    private:
        void* m_pControl = nullptr;
        void (*m_pDelete)(void*) = nullptr;
        bool m_bCreated = false;
    };

    // The control of the slot, made by make() (returning a new T*, or null when the chip lacks the
    // feature) on the first call only. The first call writes the line "== <title> ==" on the Debug stream
    // (no line for an empty title); an exception from make() is logged and leaves the feature null.
    // T is the type the slot's getter answers (the control is deleted through it).
    template <class T, class Make> T* KeepControl(ControlSlot& slot, const char* title, Make&& make)
    {
        return KeepControl<T>(slot, title, nullptr, std::forward<Make>(make), [](T*) { return true; });
    }
    // The same with an optional second Debug line after the heading (null: none) and a step after
    // construction: when accept(control) answers false the control is deleted and null is kept.
    template <class T, class Make, class Accept>
    T* KeepControl(ControlSlot& slot, const char* title, const char* secondLine, Make&& make, Accept&& accept)
    {
        std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
        if (!slot.created()) {
            slot.markCreated();
            if (title && *title)
                LogControlTitle(title);
            if (secondLine)
                LogControlLine(secondLine);
            try {
                auto control = make();
                // make() of a feature whose class is not built answers nullptr_t: nothing to keep or delete.
                if constexpr (!std::is_same_v<decltype(control), std::nullptr_t>) {
                    if (control) {
                        slot.set<T>(control);
                        if (!accept(static_cast<T*>(control)))
                            slot.Release();
                    }
                }
            } catch (const std::exception& e) {
                LogControlFailure(title, e.what());
                slot.Release();
            }
        }
        return static_cast<T*>(slot.get());
    }
    // For a feature whose class is not there: marks the slot and logs its line once; always null.
    template <class T> T* NoControl(ControlSlot& slot, const char* title)
    {
        std::lock_guard<std::recursive_mutex> guard(m_controlMutex);
        if (!slot.created()) {
            slot.markCreated();
            if (title && *title)
                LogControlTitle(title);
        }
        return static_cast<T*>(slot.get());
    }
    static void LogControlTitle(const char* title);
    static void LogControlLine(const char* line);
    static void LogControlFailure(const char* title, const char* what);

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

    std::recursive_mutex m_controlMutex;

private:
    std::once_flag m_secureOnce;
    std::uint32_t m_nSecureState = 1;
};

// A GPU: registers through its aperture (by dword index), SMN through its family's overrides.
class CGraphicsDevice : public CDevice, public hvx::access::GpuDevicePort, public hvx::access::VbiosDevicePort {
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
    // The forced board id: when not empty, every board-identification control made afterwards reports
    // it as its board name. Process-wide, set by the flat interface before the start.
    static void SetBoardID(const std::string& boardId);
    static std::string GetBoardID();
    // Tests only: puts every switch back to 0 and clears the forced board id.
    static void ResetSwitchesForTests();

    // Flags word bits reported by the initialisation status.
    static constexpr std::uint32_t FLAG_APERTURE_FAILED = 0x1; // neither the aperture nor I/O works
    static constexpr std::uint32_t FLAG_IO_ACCESS = 0x2;       // registers through the I/O index/data pair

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
    // The firmware's memory-mapped register space (SMC space) by byte address; the base has none:
    // std::logic_error "Not supported".
    virtual std::uint32_t ReadSMCReg32(std::uint32_t address);
    virtual void WriteSMCReg32(std::uint32_t address, std::uint32_t value);
    // Other names callers use for the same operation.
    std::uint32_t ReadSMUMemory32(std::uint32_t address) { return ReadSMCReg32(address); }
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
    std::uint32_t ReadIOReg32(std::uint16_t offset) override;
    bool WriteIOReg32(std::uint16_t offset, std::uint32_t value) override;

    // Frame-buffer access at a byte offset under the device's "Fb" lock, in units of 1, 2 or 4 bytes; units
    // 2 and 4 need an offset aligned to the unit. False on a lock, alignment, unit or mapping failure.
    bool MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t unit) override;
    bool MemWrite(std::uint64_t offset, const void* source, std::uint32_t length, std::uint32_t unit) override;

    void MicroSecondDelay(std::uint32_t microseconds) override;
    vestrel::CPCIDevice* GetPCIDevice() const override { return m_pPCIDevice; }

    // Video BIOS. The image is read once, on the first request, and kept while the device lives; null when
    // no valid image could be read (or the search is switched off).
    const std::uint8_t* GetVBIOSImage() override;
    // Size in bytes of the kept image (0 without one); the buffer behind it is 1 MB.
    std::uint32_t GetVBIOSImageSize() const override { return m_nRomImageSize; }
    // Reads the image once and answers whether it is available. A virtual function takes its PF's image.
    virtual bool ReadROMImage();
    // Tries the sources of the mask in this order and keeps the first valid image: the configured file
    // (only with m_bUseVbiosImage), the firmware's VFCT copy, the device's own ROM, the expansion ROM BAR
    // (when the device's own read was not already that), the legacy shadow at 0xC0000.
    static constexpr std::uint32_t ROM_SOURCE_FILE = 0x1;
    static constexpr std::uint32_t ROM_SOURCE_VFCT = 0x2;
    static constexpr std::uint32_t ROM_SOURCE_ROM = 0x4;
    static constexpr std::uint32_t ROM_SOURCE_PCI_ROM = 0x8;
    static constexpr std::uint32_t ROM_SOURCE_C000 = 0x10;
    bool ReadROM(std::uint32_t sourceMask, std::uint32_t validationFlags);
    // The configured image file (SetVBIOSImageFile), else "branox%04x.bin" with the device id.
    bool ReadVBIOSFromFile(std::uint32_t validationFlags);
    // The shadow copy in system memory at 0xC0000.
    bool ReadVBIOSFromC000(std::uint32_t validationFlags);
    // The image the platform firmware hands over in its ACPI VFCT table.
    bool ReadVBIOSFromVFCT(std::uint32_t validationFlags);
    // The device's own ROM; the base reads the PCI expansion ROM, families may use a ROM window.
    virtual bool ReadVBIOSFromROM(std::uint32_t validationFlags);
    // The PCI expansion ROM through the ROM BAR.
    bool ReadVBIOSFromPCIROM(std::uint32_t validationFlags);
    // Checks the buffer: bit 0 signature 0x55 0xAA, bit 1 signature text at 0x30, bit 2 checksum,
    // bits 0x88 the device id of the PCI data structure.
    bool ValidateROM(std::uint32_t flags);
    // Writes the kept image as raw bytes; false when the write fails.
    bool DumpROMImage(const std::string& fileName);
    // The ISR number stored at the end of the image behind its "ISR" signature.
    virtual bool GetISRNumber(std::uint32_t& first, std::uint32_t& second);
    // The image file configured for every device (process-wide; empty = "branox%04x.bin").
    static void SetVBIOSImageFile(const std::string& fileName);
    static std::string GetVBIOSImageFile();
    // Whether the kept image came from a file, and that file's name.
    bool IsVBIOSImageFromFile() const { return m_bImageFromFile; }
    const std::string& GetVBIOSImageFileName() const { return m_sImageFileName; }

    // Identity and location.
    DeviceIdentity GetDeviceIdentity() const;
    std::uint16_t GetDeviceID() const;
    std::uint16_t GetVendorID() const;
    std::uint8_t GetRevisionID() const;
    virtual std::uint32_t GetSegment() const;
    std::uint32_t GetBusNumber() const override;
    std::uint32_t GetDevFn() const override;
    // 0x10 PCI Express, 2 AGP, 0 neither (the first of the two capabilities found).
    std::uint32_t GetBusInterfaceType() const;
    virtual bool IsIntegratedGraphics() const { return false; }
    virtual bool IsOtherFormFactor() const { return false; }

    // The graphics-list index, also the first field of the device record and the lock instance.
    void SetGraphicsIndex(std::uint32_t index);
    std::uint32_t GetIndex() const { return m_nGraphicsIndex; }
    std::uint32_t GetInstanceNumber() const { return m_nGraphicsIndex; }
    DeviceData* GetVestrelHandle() { return m_pDeviceData; }

    std::uint64_t GetRegisterBase() const { return m_nRegisterBase; }
    std::uint64_t GetMemoryBase() const { return m_nMemoryBase; }
    std::uint16_t GetIOBase() const { return m_nIOBase; }
    std::uint32_t GetReferenceClockValue() const { return m_nReferenceClock; }
    std::uint32_t GetReferenceClock() override { return m_nReferenceClock; }
    // The SMC control's I2C bus grant and table transfer, and the Gavrel mode pair, for the I2C engines.
    bool HasSmcControl() override;
    bool ObtainI2CBusControl() override;
    bool ReleaseI2CBusControl() override;
    bool CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                             const std::uint8_t* data, std::uint32_t readBackLength) override;
    bool GetGavrelPPMode(std::uint32_t* mode) override;
    bool GetGavrelModeValue(std::uint32_t* value) override;
    std::uint32_t GetFlags() const { return m_nFlags; }
    std::uint32_t GetActiveLoggers() const { return m_nActiveLoggers; }
    void SetActiveLoggers(std::uint32_t word) { m_nActiveLoggers = word; }
    std::uint32_t GetScratchRegIndex() const { return m_nScratchRegIndex; }
    bool IsULPSEnabled() const { return m_bULPSEnabled; }

    // Virtual functions and their physical function.
    bool IsVF() const override { return false; }
    // The device kind for the firmware data interfaces.
    std::int32_t GetDeviceKind() const override { return static_cast<std::int32_t>(m_eType); }
    CGraphicsDevice* GetPFDevice() const { return m_pPFDevice; }
    void SetPFDevice(CGraphicsDevice* pf) { m_pPFDevice = pf; }

    // Initialisation steps.
    // Enables memory and I/O decoding, then checks the register aperture through the family's
    // TestRegAperture; when the aperture fails and the device has an I/O range, registers are reached
    // through the I/O index/data pair instead. False (kept in the flags) when neither works.
    bool DetectRegisterAperture();
    bool UsesIOAccess() const { return (m_nFlags & FLAG_IO_ACCESS) != 0; }
    virtual bool TestRegAperture() { return true; }
    virtual bool IsGPUInitialized() { return true; }
    virtual bool PostVBIOS(bool alreadyInitialized, bool loadSriovUcode);
    // flags: bit 0 asks for the SR-IOV microcode load; other bits are refused.
    bool InitDevice(std::uint32_t flags);
    bool HasApertureFailed() const { return (m_nFlags & FLAG_APERTURE_FAILED) != 0; }

    // Instance selection of multi-instance devices.
    virtual std::uint32_t GetInstanceCount() const { return 1; }
    virtual bool SelectInstance(std::uint32_t) { return true; }
    bool IsMCMDevice() override { return false; }
    bool IsMCMMaster() override { return false; }
    virtual bool IsMCMSlave() { return false; }
    // Whether the graphics engine is busy; false (no answer) when the family cannot tell.
    virtual bool GetGfxBusy(bool&) { return false; }
    // Clock stretcher state per index (0..6) or as one word: no family reports it.
    virtual bool GetClockStretcherStatus(std::uint32_t, std::uint8_t&) { return false; }
    virtual bool GetClockStretcherStatus(std::uint32_t&) { return false; }
    // True without a Gavrel control or when driver power management is off.
    virtual bool IsGavrelDisabled();
    // Status and identity queries each family answers from its own registers; the base knows none of them.
    virtual bool IsStatusFlagSet() { return false; }
    virtual bool IsGfxStatusBit31Clear() { return false; }
    virtual std::int32_t GetASICRevisionId() { return -1; }
    // Whether the family measures clocks through a clock-observation control.
    virtual bool HasClockObservation() { return false; }
    // Graphics-engine activity in percent; false when the family cannot tell.
    virtual bool GetGfxActivity(double&) { return false; }
    virtual std::uint32_t GetClockFromCounter() { return 0; }
    // Hooks around a memory clock change.
    virtual bool PreMemoryClockChange() { return true; }
    virtual bool PostMemoryClockChange() { return true; }
    virtual void BeforeMemoryClockChange() {}
    virtual void AfterMemoryClockChange() {}
    // Stored fuse values; 0 until a family reads them.
    std::uint32_t GetStoredLeakageID() const { return m_nStoredLeakageID; }
    float GetStoredLeakageValue() const { return m_fStoredLeakageValue; }
    std::uint64_t GetStoredSerialID() const { return m_nStoredSerialID; }

    // Feature controls: made on the first call and kept by the device; null when the chip lacks the feature.
    // The base answers its kept pointer (null until a chip's getter makes the control), except for the
    // few it makes itself from the video BIOS image.
    virtual CClockControl* GetClockControl();
    virtual CGpuSmcControl* GetSmcControl() { return Kept<CGpuSmcControl>(m_SmcControl); }
    virtual CRegControl* GetRegControl() { return Kept<CRegControl>(m_RegControl); }
    virtual CBoardIDControl* GetBoardIDControl();
    virtual CBranoxCmdDataControl* GetBranoxCmdDataControl();
    virtual CVoltageControl* GetVoltageControl();
    virtual CDataAgentControl* GetDataAgentControl();
    virtual CSMUPMControl* GetSMUPMControl() { return Kept<CSMUPMControl>(m_SMUPMControl); }
    virtual CBTCControl* GetBTCControl() { return Kept<CBTCControl>(m_BTCControl); }
    virtual CI2CControl* GetI2CControl() { return Kept<CI2CControl>(m_I2CControl); }
    virtual CSMUDebugControl* GetSMUDebugControl() { return Kept<CSMUDebugControl>(m_SMUDebugControl); }
    virtual CVbiosControl* GetVbiosControl() { return Kept<CVbiosControl>(m_VbiosControl); }
    virtual CPrysControl* GetPrysControl() { return Kept<CPrysControl>(m_PrysControl); }
    virtual CGavrelControl* GetGavrelControl() { return Kept<CGavrelControl>(m_GavrelControl); }
    virtual CGavrelTable* GetGavrelTable() { return Kept<CGavrelTable>(m_GavrelTable); }
    virtual CGavrelVoltageControl* GetGavrelVoltageControl()
    {
        return Kept<CGavrelVoltageControl>(m_GavrelVoltageControl);
    }
    virtual CThermalControl* GetThermalControl() { return Kept<CThermalControl>(m_ThermalControl); }
    virtual CCurrentControl* GetCurrentControl() { return Kept<CCurrentControl>(m_CurrentControl); }
    virtual CPCIEControl* GetPCIEControl() { return Kept<CPCIEControl>(m_PCIEControl); }
    virtual CClockObservationControl* GetClockObservationControl()
    {
        return Kept<CClockObservationControl>(m_ClockObservationControl);
    }
    virtual CEfuseControl* GetEfuseControl() { return Kept<CEfuseControl>(m_EfuseControl); }
    virtual CHWIDControl* GetHWIDControl() { return Kept<CHWIDControl>(m_HWIDControl); }
    virtual CMP2Control* GetMP2Control() { return Kept<CMP2Control>(m_MP2Control); }
    virtual CMcControl* GetMcControl() { return Kept<CMcControl>(m_McControl); }
    virtual CMicroEngineControl* GetMicroEngineControl() { return Kept<CMicroEngineControl>(m_MicroEngineControl); }
    virtual CRLCControl* GetRLCControl() { return Kept<CRLCControl>(m_RLCControl); }
    virtual CPowerManagementControl* GetPowerManagementControl()
    {
        return Kept<CPowerManagementControl>(m_PowerManagementControl);
    }
    virtual CJOQControl* GetJOQControl() { return Kept<CJOQControl>(m_JOQControl); }
    virtual CJIRControl* GetJIRControl() { return Kept<CJIRControl>(m_JIRControl); }
    virtual CSIDControl* GetSIDControl() { return Kept<CSIDControl>(m_SIDControl); }
    virtual CPCIEMarginControl* GetPCIEMarginControl() { return Kept<CPCIEMarginControl>(m_PCIEMarginControl); }
    virtual CDCCounterControl* GetDCCounterControl() { return Kept<CDCCounterControl>(m_DCCounterControl); }
    virtual COSKControl* GetOskControl() { return Kept<COSKControl>(m_OskControl); }
    virtual CRASControl* GetRASControl() { return Kept<CRASControl>(m_RASControl); }
    virtual CUSRControl* GetUSRControl() { return Kept<CUSRControl>(m_USRControl); }
    virtual CGenericI2CFlashControl* GetI2CFlashControl() { return Kept<CGenericI2CFlashControl>(m_I2CFlashControl); }
    virtual CJEZControl* GetJEZControl() { return Kept<CJEZControl>(m_JEZControl); }
    virtual CDisplayControl* GetDisplayControl() { return Kept<CDisplayControl>(m_DisplayControl); }
    // No class makes these two.
    virtual CVIDVoltageControl* GetVIDVoltageControl() { return nullptr; }
    virtual CLCLKDPMControl* GetLCLKDPMControl() { return nullptr; }
    // Controls only some families have; null here.
    virtual CPaceControl* GetPaceControl() { return nullptr; }
    virtual CTaControl* GetTaControl() { return nullptr; }
    virtual CROCaptureControl* GetROCaptureControl() { return nullptr; }
    virtual CQoltControl* GetQoltControl() { return nullptr; }
    virtual CQOLTMarginControl* GetQOLTMarginControl() { return nullptr; }
    virtual CGavrelClockControl* GetGavrelClockControl() { return nullptr; }
    virtual CResetControl* GetResetControl() { return nullptr; }
    // Made on the first request and kept until the device goes (every graphics device has one).
    virtual CRegCaptureControl* GetRegCaptureControl();
    // Status facts that register capture records; no family answers them.
    virtual bool IsTmonCalibrated() { return false; }
    virtual bool IsSQThrottlerEnabled() { return false; }
    virtual bool IsGFXPowerGatingEnabled() { return false; }
    virtual bool IsTDPClampingEnabled() { return false; }
    virtual CUSBPDControl* GetUSBPDControl() { return nullptr; }
    // The video decoder and encoder PLL controls: no class sets them (tests do, through the setters).
    virtual CJOQPllControl* GetJOQPllControl() { return m_pJOQPllControl; }
    virtual CJEZPllControl* GetJEZPllControl() { return m_pJEZPllControl; }
    // Deletes every kept control (the slots stay marked, so none is made again).
    void ReleaseControls() override;

protected:
    // Replaces the register base (a family that reads its BARs itself); a new access object is made.
    void SetRegisterBase(std::uint64_t base);
    template <class T> T* Kept(const ControlSlot& slot) const { return static_cast<T*>(slot.get()); }
    // One 32-bit frame-buffer word: through the memory aperture below its size, else the register window.
    bool FbReadWord(std::uint64_t address, std::uint32_t& value);
    bool FbWriteWord(std::uint64_t address, std::uint32_t value);
    bool FbCopy(bool write, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length, std::uint32_t unit);
    // Copies a candidate image into the buffer and checks it; true when it is valid.
    bool AcceptImage(const std::uint8_t* data, std::size_t size, std::uint32_t validationFlags);

    vestrel::CPCIDevice* m_pPCIDevice = nullptr;
    std::uint64_t m_nRegisterBase;
    std::uint64_t m_nMemoryBase = 0;
    std::uint16_t m_nIOBase;
    std::uint32_t m_nGraphicsIndex = 0;
    // Owned by the record store, retired (not freed) with the device.
    DeviceData* m_pDeviceData;
    std::uint32_t m_nScratchRegIndex = 0;
    std::uint32_t m_nReferenceClock = 2700;
    std::uint32_t m_nDirectApertureSize = 0x40000;
    std::uint64_t m_nMemApertureSize = 0x20000000;
    std::uint32_t m_nFlags = 0;
    std::uint32_t m_nActiveLoggers = 0;
    bool m_bULPSEnabled = false;
    bool m_bPosted = false;
    CGraphicsDevice* m_pPFDevice = nullptr;
    // 1 MB image buffer; m_nRomImageSize bytes of it hold a valid image.
    std::vector<std::uint8_t> m_RomImage;
    std::uint32_t m_nRomImageSize = 0;
    bool m_bRomRead = false;
    bool m_bRomValid = false;
    bool m_bImageFromFile = false;
    bool m_bPciRomTried = false; // within one ReadROM: the expansion ROM was already read
    std::string m_sImageFileName;
    std::uint32_t m_nStoredLeakageID = 0;
    float m_fStoredLeakageValue = 0.0f;
    std::uint64_t m_nStoredSerialID = 0;
    std::mutex m_romMutex;
    static std::string m_sBoardID;

    ControlSlot m_ClockControl, m_SmcControl, m_RegControl, m_BoardIDControl, m_BranoxCmdDataControl, m_VoltageControl,
        m_DataAgentControl, m_SMUPMControl, m_BTCControl, m_I2CControl, m_SMUDebugControl, m_VbiosControl,
        m_PrysControl, m_GavrelControl, m_GavrelTable, m_GavrelVoltageControl, m_ThermalControl, m_CurrentControl,
        m_PCIEControl, m_ClockObservationControl, m_EfuseControl, m_HWIDControl, m_MP2Control, m_McControl,
        m_MicroEngineControl, m_RLCControl, m_PowerManagementControl, m_JOQControl, m_JIRControl, m_SIDControl,
        m_PCIEMarginControl, m_DCCounterControl, m_OskControl, m_RASControl, m_USRControl;
    ControlSlot m_I2CFlashControl;
    ControlSlot m_PaceControl, m_TaControl, m_ROCaptureControl, m_QoltControl, m_QOLTMarginControl,
        m_GavrelClockControl, m_USBPDControl;
    ControlSlot m_JEZControl, m_DisplayControl;
    ControlSlot m_RegCaptureControl;
    // Not owned; null unless a test sets them.
    void SetJOQPllControl(CJOQPllControl* control) { m_pJOQPllControl = control; }
    void SetJEZPllControl(CJEZPllControl* control) { m_pJEZPllControl = control; }
    CJOQPllControl* m_pJOQPllControl = nullptr;
    CJEZPllControl* m_pJEZPllControl = nullptr;
    std::map<std::uint32_t, std::uint32_t> m_SMNReadCounts;
    std::map<std::uint32_t, std::uint32_t> m_SMNWriteCounts;
};

class CCPUClockControl;
class CCXLControl;
class CUSBControl;
class CUSBMarginControl;
class CXGBEMarginControl;
class CDPTCControl;

// A device of the CPU tree: package, die, CCD, CCX, core or thread.
class CCPUDevice : public CDevice, public hvx::access::CpuDevicePort {
public:
    // function: the PCI function that serves the device (not owned; may be null for cores and threads).
    // For a core or thread the index is the logical CPU whose MSR device file serves it. Without an
    // access object of its own the device gets one from the OS factory.
    CCPUDevice(CDEVICE_TYPE kind, std::uint32_t index, vestrel::CPCIDevice* pciFunction,
               std::unique_ptr<CDeviceAccess> access = nullptr);
    ~CCPUDevice() override;

    std::int32_t GetDeviceKind() const override { return m_eType; }
    std::uint32_t GetDeviceIndex() const override { return m_nIndex; }
    vestrel::CPCIDevice* GetPCIFunction() const { return m_pPCIFunction; }
    vestrel::CPCIDevice* GetPCIDevice() const override { return m_pPCIFunction; }
    std::uint32_t GetIndex() const { return m_nIndex; }
    std::uint32_t GetID() const { return m_nID; }
    std::uint32_t GetNumber() const { return m_nNumber; }
    std::uint32_t GetLogicalIndex() const { return m_nLogicalIndex; }
    CCPUDevice* GetParent() const { return m_pParent; }
    // Makes this node the child's parent and appends the child (not owned). A null child is only logged.
    void AddChild(CCPUDevice* child);
    // The logger bits a package's pages started (0 at creation).
    std::uint32_t GetActiveLoggers() const { return m_nActiveLoggers; }
    void SetActiveLoggers(std::uint32_t word) { m_nActiveLoggers = word; }
    // CPU nodes keep no controls beyond their own kept pointers, which the destructor deletes.
    void ReleaseControls() override {}

    // SMN register through the register control when it is there and ready: 0 without one. With flag 1
    // the control takes the cross-process lock around this one access.
    std::uint32_t ReadSMNReg32(std::uint32_t address, std::uint8_t flag) override;
    // Does nothing without a ready register control; failures are only logged by the control.
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value, std::uint8_t flag) override;
    // The device's environment delay (one final overrider for both bases).
    void MicroSecondDelay(std::uint32_t microseconds) override { CDevice::MicroSecondDelay(microseconds); }
    std::uint32_t SMNRegRead32(std::uint32_t address, std::uint8_t flag) { return ReadSMNReg32(address, flag); }
    void SMNRegWrite32(std::uint32_t address, std::uint32_t value, std::uint8_t flag)
    {
        WriteSMNReg32(address, value, flag);
    }
    // Whether a register control is there and ready.
    virtual bool IsSMNAccessAvailable();
    // Item 0 family code, 3 revision code, 4 package code; the base answers none.
    virtual bool GetCPUDetails(std::int32_t item, std::uint32_t& value);

    // Feature controls: each base getter answers the kept pointer, null until a node class makes it.
    virtual CRegControl* GetRegControl() { return Kept<CRegControl>(m_RegControl); }
    virtual CSMUPMControl* GetSMUPMControl() { return Kept<CSMUPMControl>(m_SMUPMControl); }
    virtual CMP2Control* GetMP2Control() { return Kept<CMP2Control>(m_MP2Control); }
    virtual CThermalControl* GetThermalControl() { return Kept<CThermalControl>(m_ThermalControl); }
    virtual CSmcControl* GetSmcControl() { return Kept<CSmcControl>(m_SmcControl); }
    virtual CSMUDebugControl* GetSMUDebugControl() { return Kept<CSMUDebugControl>(m_SMUDebugControl); }
    virtual CSIDControl* GetSIDControl() { return Kept<CSIDControl>(m_SIDControl); }
    virtual CClockControl* GetClockControl() { return Kept<CClockControl>(m_ClockControl); }
    virtual CCPUClockControl* GetCPUClockControl() { return Kept<CCPUClockControl>(m_CPUClockControl); }
    virtual CVoltageControl* GetVoltageControl() { return Kept<CVoltageControl>(m_VoltageControl); }
    virtual CClockObservationControl* GetClockObservationControl()
    {
        return Kept<CClockObservationControl>(m_ClockObservationControl);
    }
    virtual CPCIEControl* GetPCIEControl() { return Kept<CPCIEControl>(m_PCIEControl); }
    virtual CPCIEControl* GetAuxPCIEControl() { return Kept<CPCIEControl>(m_AuxPCIEControl); }
    virtual CDPTCControl* GetDPTCControl() { return Kept<CDPTCControl>(m_DPTCControl); }
    virtual CPCIEMarginControl* GetPCIEMarginControl() { return Kept<CPCIEMarginControl>(m_PCIEMarginControl); }
    virtual CCXLControl* GetCXLControl() { return Kept<CCXLControl>(m_CXLControl); }
    virtual CUSBControl* GetUSBControl() { return Kept<CUSBControl>(m_USBControl); }
    virtual CUSBMarginControl* GetUSBMarginControl() { return Kept<CUSBMarginControl>(m_USBMarginControl); }
    virtual CXGBEMarginControl* GetXGBEMarginControl() { return Kept<CXGBEMarginControl>(m_XGBEMarginControl); }
    virtual COSKControl* GetOskControl() { return Kept<COSKControl>(m_OskControl); }
    virtual CMcControl* GetMcControl() { return Kept<CMcControl>(m_McControl); }

protected:
    template <class T> T* Kept(const ControlSlot& slot) const { return static_cast<T*>(slot.get()); }

    std::uint32_t m_nIndex;
    std::uint32_t m_nID;
    std::uint32_t m_nNumber;
    std::uint32_t m_nLogicalIndex;
    vestrel::CPCIDevice* m_pPCIFunction;
    CCPUDevice* m_pParent = nullptr;
    std::uint32_t m_nActiveLoggers = 0;

    ControlSlot m_RegControl, m_SMUPMControl, m_MP2Control, m_ThermalControl, m_SmcControl, m_SMUDebugControl,
        m_SIDControl, m_ClockControl, m_CPUClockControl, m_VoltageControl, m_ClockObservationControl, m_PCIEControl,
        m_AuxPCIEControl, m_DPTCControl, m_PCIEMarginControl, m_CXLControl, m_USBControl, m_USBMarginControl,
        m_XGBEMarginControl, m_OskControl, m_McControl;
};
