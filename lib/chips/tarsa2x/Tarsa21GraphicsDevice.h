// The graphics device of the Tarsa2x family (Tarsa21 to Tarsa24) and its virtual-function device.
#pragma once

#include <cstdint>
#include <memory>

#include "device/Device.h"

class CTarsa21SMCControl;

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

    CSmcControl* GetSmcControl() override;

    // Bit 31 of register dword 0xDE5.
    bool IsStatusFlagSet();
    // Bits 27..24 of register dword 0xD31: 0, 1, 2 give 4, 5, 6; anything else -1.
    std::int32_t GetASICRevisionId();
    std::uint32_t GetSecureState() const { return m_nSecureState; }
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
    std::unique_ptr<CTarsa21SMCControl> m_pSmcControl;
    bool m_bSmcControlCreated = false;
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
};

// Registers both classes with the device registry's detection.
void RegisterTarsa2xDeviceClasses();
