// The microcode loader of the KZ200 accelerator (family code 8) and the load helper of the accelerator
// families (8, 15, 16, 17), which hands the security processor its boot images.
#pragma once

#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/FamilyLoaderCore.h"

class CKZ200MicrocodeLoadHelper : public CMicrocodeLoadHelper {
public:
    // Chooses the KZ200's boot images, then reads the security-processor table of "firmware.ucfg".
    explicit CKZ200MicrocodeLoadHelper(CKMDDev* device);

    bool GetTocImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    // True for a built-in image; false for a configured file or another family.
    bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    // True when an image, configured or built in, was given.
    bool GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetSocDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetIntfDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetRasDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetHadDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    // Publishes the load-state word in register 0xC040.
    bool ProgramSriovRegister() override;
    // KZ200 only: 0x160A4 byte 2 of 0xA0, else 0x1ACBB bit 0, selects the alternate boot images.
    void DetectAlternateBootImages();

    bool m_bProductionKeys = true;
    bool m_bAlternateBootImages = false;
    std::uint32_t m_loadState = 0;

private:
    int Driver(std::uint32_t type, std::uint32_t bytes, const char* name, const std::uint8_t** image,
               std::uint32_t* size);
};

class CKZ200MicrocodeLoader : public CFamilyMicrocodeLoader {
public:
    explicit CKZ200MicrocodeLoader(CKMDDev* device);

    bool Initialize() override;
    bool LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags) override;
    bool LoadSRIOVUcodes(std::uint32_t flags) override;
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t*, std::uint32_t, std::uint32_t*) override { return false; }
    bool LoadAsd(const std::uint8_t* image, std::uint32_t size) override;
    bool UnloadAsd() override;
    bool BootConfigControl(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool StartMicroEngines(SOC_UCODE_ID mask, std::uint32_t flags) override;
    bool GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    void SetProductionKeys(bool production) override;
    bool IsForceLoadAllowed(SOC_UCODE_ID mask) override;

    bool FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded) override;
    bool UnHaltMicroEngines(const RequestSet& request) override;
    bool SetupSmuDriverBuffer() override;
    bool IsSmuInactive() override { return !IsSmuActive(); }
    bool AreSriovMicroEnginesRunning() override;

    bool IsSmuActive();
    bool IsMicroEngineRunning(osk_firmware_id id);
    bool AreAllMicroEnginesRunning();
    // A register of a virtual function's window: the value to 0xC040, the register with bit 31 to 0xC041,
    // the doorbell 0xECCC, then bit 31 of 0xC041 clears. False when the write failed or the mailbox stayed
    // busy for a second.
    bool WriteVfRegister(std::uint32_t reg, std::uint32_t value);
    CKZ200MicrocodeLoadHelper* KZ200Helper() { return static_cast<CKZ200MicrocodeLoadHelper*>(Helper()); }

    // The SMU driver buffer, allocated once per loader (0: not yet).
    std::uint64_t m_smuDriverBuffer = 0;

private:
    bool Ready(const char* operation);
};

CMicrocodeLoader* MakeKZ200MicrocodeLoader(CKMDDev* device);

// The accelerators' force rule: a virtual function may force JIR or JIR1 alone; a physical function, with
// device-state item 4 set, a mask naming JIR, JIR1, RLC_G, SDMA0-4 or MEC.
bool AcceleratorForceAllowed(bool virtualFunction, std::uint32_t forceItem, std::uint64_t mask);
