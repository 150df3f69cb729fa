// The microcode loader of the Tarsa3x chips (family codes 11, 12 and 18) and its load helper.
#pragma once

#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/FamilyLoaderCore.h"

#include <string>

class CTarsa31MicrocodeLoadHelper : public CMicrocodeLoadHelper {
public:
    // Reads the security-processor table of "firmware.ucfg".
    explicit CTarsa31MicrocodeLoadHelper(CKMDDev* device);

    bool GetTocImage(const std::uint8_t** image, std::uint32_t* size) override;
    // A configured image answers false (the boot loader takes it all the same); the built-in one true.
    bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetSplTableImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetSocDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetIntfDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetDbgDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetRasDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool ProgramSriovRegister() override { return true; }
    std::uint32_t SaveDisplayState() override;
    std::uint32_t RestoreDisplayState() override;
    // Marks the autoload (0xE010 bit 0) when the marker switch is on.
    void PreAutoLoad() override;
    std::uint32_t LoadSdmaLite() override;
    bool SetUcodeLoadState(std::uint32_t word);
    // 0xE010 bit 0: the security processor started the engines with the autoload.
    bool AutoLoadMarkerSet();

    bool m_bProductionKeys = true;
    bool m_bTocSwitch = false;
    bool m_bMarkerSwitch = false;
    std::uint32_t m_loadStateWord = 0;

private:
    // A built-in boot driver of Tarsa32 (code 18) after the configured one: 0, else -2.
    int Driver(std::uint32_t type, std::uint32_t bytes, const char* name, const std::uint8_t** image,
               std::uint32_t* size);
    int Family() const;
};

class CTarsa31MicrocodeLoader : public CFamilyMicrocodeLoader {
public:
    explicit CTarsa31MicrocodeLoader(CKMDDev* device);

    bool Initialize() override;
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override;
    void SetProductionKeys(bool production) override;
    bool StartMicroEngines(SOC_UCODE_ID mask, std::uint32_t flags) override;
    // The step after graphics clock gating: 0x3C0000 into 0x3049.
    bool FinishMicroEngineStart() override;
    bool EnableAutoLoadHooks(bool enable) override;
    bool GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    bool GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;

    bool FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded) override;
    void BeforeSriovLoad() override;
    bool ForceSingleImageLoad() override;
    bool WaitForAutoLoadComplete() override;
    bool UnHaltMicroEngines(const RequestSet& request) override { return UnHaltMicroEngines(request, false); }
    bool UnHaltMicroEngines(const RequestSet& request, bool force);
    bool SetupSmuDriverBuffer() override;
    bool IsSmuInactive() override { return !IsSmuActive(); }
    bool BacoCheck() override;

    bool IsSmuActive();
    bool IsMicroEngineRunning(osk_firmware_id id);
    bool AreAllMicroEnginesRunning();
    bool ProgramDoorbells();
    bool PowerUpJIR();
    bool ReadFirmwareStatusRegister(SOC_UCODE_ID mask, std::uint32_t* value);
    bool GetMicroEngineVersion(SOC_UCODE_ID mask, std::uint32_t* value);
    CTarsa31MicrocodeLoadHelper* Tarsa31Helper() { return static_cast<CTarsa31MicrocodeLoadHelper*>(Helper()); }

private:
    void InitializeMicrocodes();
};

// The family's loader, as the device factory makes it.
CMicrocodeLoader* MakeTarsa31MicrocodeLoader(CKMDDev* device);
