// The graphics device of the Tarsa2x family (Tarsa21 to Tarsa24) and its virtual-function device.
#pragma once

#include <cstdint>
#include <mutex>

#include "device/Device.h"

class CRegAccessSeq;
class CKMDInterface;

class CTarsa21GraphicsDevice : public CGraphicsDevice {
public:
    // Security states: 0 not yet known, 1 not secured, 2 secured and locked, 3 secured but unlocked.
    static constexpr std::uint32_t SECURE_STATE_UNKNOWN = 0;
    static constexpr std::uint32_t SECURE_STATE_NOT_SECURED = 1;
    static constexpr std::uint32_t SECURE_STATE_LOCKED = 2;
    static constexpr std::uint32_t SECURE_STATE_UNLOCKED = 3;

    // SMN registers the device uses.
    static constexpr std::uint32_t SMN_CONFIG_MIRROR = 0x10140000;
    static constexpr std::uint32_t SMN_SECURITY_FUSES = 0x038101C0;
    static constexpr std::uint32_t SMN_MP0_PUB_SCRATCH2 = 0x03810068;
    static constexpr std::uint32_t SMN_RSMU_UMC_INDEX_NBIF_GPU = 0x0906C7A4;
    static constexpr std::uint32_t SCRATCH_REG_INDEX = 0xE09;
    // The ROM window: ROM_INDEX takes a byte address, ROM_DATA reads the dword there and advances.
    static constexpr std::uint32_t ROM_INDEX_REG = 0x168E5;
    static constexpr std::uint32_t ROM_DATA_REG = 0x168E6;
    static constexpr std::uint32_t ROM_WINDOW_DWORDS = 0x4000;
    // GFX status register read through the register control's graphics accessor.
    static constexpr std::uint32_t GFX_STATUS_REG = 0x2004;

    CTarsa21GraphicsDevice(vestrel::CPCIDevice* function, std::uint64_t registerBase, std::uint64_t memoryBase,
                           std::uint16_t ioBase);
    ~CTarsa21GraphicsDevice() override;

    bool GetSecureASICState(std::uint32_t& state) override;
    // The controls are deleted with the device.
    void ReleaseControls() override {}
    bool TestRegAperture() override;
    bool PostVBIOS(bool alreadyInitialized, bool loadSriovUcode) override;
    bool Initialize() override;
    bool IsGPUInitialized() override;

    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override;
    std::uint32_t ReadSMNReg32(std::uint32_t address) override;
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value) override;
    std::uint32_t ReadPCIEReg32(std::uint32_t index) override;
    void WritePCIEReg32(std::uint32_t index, std::uint32_t value) override;
    std::uint32_t ReadPCIEPortReg32(std::uint32_t index) override;
    void WritePCIEPortReg32(std::uint32_t index, std::uint32_t value) override;

    // Reference clock in 10 kHz units: from the video BIOS, else from the clock counters, else 1.
    std::uint32_t GetReferenceClock() override;
    // Reads 64 KB through ROM_INDEX/ROM_DATA into the image buffer and validates it.
    bool ReadVBIOSFromROM(std::uint32_t validationFlags) override;
    // No ISR number is kept in this family's image.
    bool GetISRNumber(std::uint32_t& first, std::uint32_t& second) override;
    // True without a register control, else whether bit 31 of the GFX status register is clear.
    bool IsGfxStatusBit31Clear() override;
    bool HasClockObservation() override { return GetClockObservationControl() != nullptr; }
    std::uint32_t GetClockFromCounter() override { return 0; }
    // Graphics activity in percent from the Gavrel control; false without one or above 100.
    bool GetGfxActivity(double& activity) override;
    // No separate voltage controller device is probed on this family.
    virtual bool DetectVoltageControlDevice() { return false; }

    // Feature controls, made on the first request and kept. The chip classes of most features come with
    // their own subsystems; until then these getters log their heading once and answer null.
    CSMUPMControl* GetSMUPMControl() override;
    CClockControl* GetClockControl() override;
    CVoltageControl* GetVoltageControl() override;
    CGavrelVoltageControl* GetGavrelVoltageControl() override;
    CThermalControl* GetThermalControl() override;
    CCurrentControl* GetCurrentControl() override;
    CGavrelControl* GetGavrelControl() override;
    CMcControl* GetMcControl() override;
    CPCIEControl* GetPCIEControl() override;
    CClockObservationControl* GetClockObservationControl() override;
    CGpuSmcControl* GetSmcControl() override;
    CI2CControl* GetI2CControl() override;
    CGavrelTable* GetGavrelTable() override;
    CPowerManagementControl* GetPowerManagementControl() override;
    CMicroEngineControl* GetMicroEngineControl() override;
    CRegControl* GetRegControl() override;
    CRLCControl* GetRLCControl() override;
    // Logs its heading on every call; no control is ever made.
    CRASControl* GetRASControl() override;
    CBTCControl* GetBTCControl() override;
    CJOQControl* GetJOQControl() override;
    CDCCounterControl* GetDCCounterControl() override;
    CSIDControl* GetSIDControl() override;
    CGenericI2CFlashControl* GetI2CFlashControl() override;
    CEfuseControl* GetEfuseControl() override;
    CHWIDControl* GetHWIDControl() override;
    COSKControl* GetOskControl() override;
    CSMUDebugControl* GetSMUDebugControl() override;
    CPrysControl* GetPrysControl() override;
    CDataAgentControl* GetDataAgentControl() override;
    CPCIEMarginControl* GetPCIEMarginControl() override;
    CPaceControl* GetPaceControl() override;
    CTaControl* GetTaControl() override;
    CROCaptureControl* GetROCaptureControl() override;
    // Null at once on Tarsa23. A failed set-up deletes the control, throws std::runtime_error("Qolt Setup
    // failed ") and is tried again on the next call.
    CQoltControl* GetQoltControl() override;
    CQOLTMarginControl* GetQOLTMarginControl() override;
    // Always null: the family's Gavrel clocks are the firmware's.
    CGavrelClockControl* GetGavrelClockControl() override;
    // Logs its heading on every call; no control is ever made.
    CResetControl* GetResetControl() override;
    CRegCaptureControl* GetRegCaptureControl() override { return nullptr; }
    CUSBPDControl* GetUSBPDControl() override;

    // The firmware bring-up library's device interface of this GPU, made on the first successful call;
    // null when the proprietary driver is in charge or the library has no device for it.
    CKMDInterface* GetBrundleDevice();
    CKMDInterface* GetKMDInterface() { return GetBrundleDevice(); }

    // Bit 31 of register dword 0xDE5.
    bool IsStatusFlagSet() override;
    // Bits 27..24 of register dword 0xD31: 0, 1, 2 give 4, 5, 6; anything else -1.
    std::int32_t GetASICRevisionId() override;
    std::uint32_t GetSecureState() const { return m_nSecureState; }
    // Guards every set-up/clean-up of the GFX register access and every select-then-read run of the
    // graphics registers of this device, whichever thread runs them.
    std::recursive_mutex& GetGfxMutex() { return m_gfxMutex; }
    // Size of the register BAR as the environment gives it (the direct aperture when it cannot tell).
    std::uint32_t GetRegisterApertureSize() const { return m_nRegApertureSize; }
    // Whether a write to this dword index of a secured and locked GPU is blocked.
    static bool IsProtectedRegister(std::uint32_t dwordIndex);

protected:
    // Decides the security state once and unlocks the scratch register of an accessible part.
    void InitSecureState();
    // Register and frame-buffer BARs through the environment.
    void GetBaseAddressInfo();

    std::uint32_t m_nSMNIndexReg = 0x14;
    std::uint32_t m_nSMNDataReg = 0x15;
    std::uint32_t m_nLastMMIndex = 0;
    std::uint32_t m_nSecureState = SECURE_STATE_UNKNOWN;
    // Register accessor of the graphics space handed out by the register control; used for the GFX status.
    CRegAccessSeq* m_pGfxStatusAccessor = nullptr;
    bool m_bReferenceClockRead = false;
    std::recursive_mutex m_gfxMutex;
    std::uint32_t m_nRegApertureSize = 0x80000;
    CKMDInterface* m_pBrundleDevice = nullptr;

private:
    // A feature whose chip class is not part of this build: logs the heading (and an optional second
    // Debug line) on the first call only and answers null from then on.
    // A feature this family never has: logs the heading (and an optional second line) once; always null.
    template <class T> T* NoControlWithLine(ControlSlot& slot, const char* title, const char* secondLine);
    template <class T> T* AbsentControl(ControlSlot& slot, const char* title, const char* secondLine = nullptr);
};

// A virtual function of a Tarsa2x GPU: borrows its physical function's security flags and is never posted.
class CTarsa21GraphicsDeviceVF : public CTarsa21GraphicsDevice {
public:
    using CTarsa21GraphicsDevice::CTarsa21GraphicsDevice;

    bool TestRegAperture() override { return true; }
    bool PostVBIOS(bool alreadyInitialized, bool loadSriovUcode) override;
    bool Initialize() override;
    bool IsVF() const override { return true; }
    bool IsGPUInitialized() override { return true; }

    // Controls that make no sense inside a VF answer null without a log line.
    CSMUPMControl* GetSMUPMControl() override { return nullptr; }
    CBTCControl* GetBTCControl() override { return nullptr; }
    CVoltageControl* GetVoltageControl() override { return nullptr; }
    CThermalControl* GetThermalControl() override { return nullptr; }
    CGavrelControl* GetGavrelControl() override { return nullptr; }
    CI2CControl* GetI2CControl() override { return nullptr; }

    // The PF's image; false without a PF.
    bool ReadROMImage() override;
    // Sets up I/O virtualisation of this VF through the PF's PCIe control (this VF as first and last);
    // false without a PF, its PCIe control or a VF function object.
    bool InitVFIov();
    // Copies the PF's whole image buffer when the PF has an image.
    void CopyPFVBIOSImage();
};

// Registers both classes with the device registry's detection.
void RegisterTarsa2xDeviceClasses();
