// The microcode loader of the Tarsa4x chips (family codes 21 and 22) and its load helper.
#pragma once

#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/FamilyLoaderCore.h"

class CTarsa4xMicrocodeLoadHelper : public CMicrocodeLoadHelper {
public:
    // Reads the security-processor table of "firmware.ucfg".
    explicit CTarsa4xMicrocodeLoadHelper(CKMDDev* device);

    // The getters answer as the security processor's boot steps read them: a configured file answers
    // false from the TOC, secure-OS and system-driver getters and 0 from the optional ones.
    bool GetTocImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetSplTableImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetSocDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetIntfDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetDbgDrvImage(const std::uint8_t**, std::uint32_t*) override { return -2; }
    int GetRasDrvImage(const std::uint8_t**, std::uint32_t*) override { return -2; }
    int GetHadDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetIpKeyMgrDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool ProgramSriovRegister() override;
    std::uint32_t SaveDisplayState() override;
    std::uint32_t RestoreDisplayState() override;
    // With the hooks on, 0xE010 bit 0 marks the autoload (set before it, cleared after it).
    void PreAutoLoad() override;
    void PostAutoLoad() override;
    std::uint32_t LoadSdmaLite() override;
    bool AutoLoadHookSet();

    bool m_bProductionKeys = true;
    std::uint32_t m_sriovRegisterValue = 0;
    bool m_bSriovMode = false;
    bool m_bAutoLoadHooks = false;

private:
    bool Serves() const;
    // A built-in optional boot item after the configured one: 0, else -2 outside the family.
    int Optional(std::uint32_t type, std::uint32_t bytes, const char* name, const std::uint8_t** image,
                 std::uint32_t* size);
};

class CTarsa4xMicrocodeLoader : public CFamilyMicrocodeLoader {
public:
    explicit CTarsa4xMicrocodeLoader(CKMDDev* device);

    bool Initialize() override;
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadAsd(const std::uint8_t* image, std::uint32_t size) override;
    void SetProductionKeys(bool production) override;
    bool StartMicroEngines(SOC_UCODE_ID mask, std::uint32_t flags) override;
    bool FinishMicroEngineStart() override;
    bool EnableAutoLoadHooks(bool enable) override;
    bool GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    bool GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;

    bool FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded) override;
    void BeforeSriovLoad() override;
    bool ForceSingleImageLoad() override;
    bool AfterNativeLoad(bool result) override;
    void SingleImageLoaded(const OskFirmwareEntry& entry) override;
    bool WaitForAutoLoadComplete() override;
    bool UnHaltMicroEngines(const RequestSet& request) override { return UnHaltMicroEngines(request, false); }
    bool UnHaltMicroEngines(const RequestSet& request, bool restart);
    bool SetupSmuDriverBuffer() override;
    bool IsSmuInactive() override { return !IsSmuActive(); }
    bool BacoCheck() override;

    bool IsSmuActive();
    bool ProgramDoorbells();
    bool PowerUpJIR();
    // The power-play table image (1..12) the chip's ids, fuses, memory size and video BIOS call for; 0
    // when no row matches.
    int ChoosePpTable();
    bool LoadPpTableOverride();
    CTarsa4xMicrocodeLoadHelper* Tarsa4xHelper() { return static_cast<CTarsa4xMicrocodeLoadHelper*>(Helper()); }

private:
    void InitializeMicrocodes();
};

// The family's loader, as the device factory makes it.
CMicrocodeLoader* MakeTarsa4xMicrocodeLoader(CKMDDev* device);
