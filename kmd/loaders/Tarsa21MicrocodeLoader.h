// The microcode loader of the Tarsa2x chips (family codes 3 to 6) and its load helper.
#pragma once

#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/FamilyLoaderCore.h"

class CTarsa21MicrocodeLoadHelper : public CMicrocodeLoadHelper {
public:
    explicit CTarsa21MicrocodeLoadHelper(CKMDDev* device) : CMicrocodeLoadHelper(device) {}

    bool GetTocImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size) override;
    int GetSplTableImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool ProgramSriovRegister() override { return true; }
    std::uint32_t SaveDisplayState() override;
    std::uint32_t RestoreDisplayState() override;
    bool SetUcodeLoadState(std::uint32_t word);

    bool m_bProductionKeys = true;
    bool m_bSriov = false;

private:
    // Index 0..3 of the chip, -1 outside the family.
    int Chip() const;
};

class CTarsa21MicrocodeLoader : public CFamilyMicrocodeLoader {
public:
    explicit CTarsa21MicrocodeLoader(CKMDDev* device);

    bool Initialize() override;
    bool LoadSRIOVUcodes(std::uint32_t flags) override;
    void SetProductionKeys(bool production) override;
    const std::uint8_t* GetAsdImage(std::uint32_t* size) override;

    bool WaitForAutoLoadComplete() override;
    bool UnHaltMicroEngines(const RequestSet& request) override;
    bool SetupSmuDriverBuffer() override;
    bool IsSmuInactive() override { return !IsSmuActive(); }
    bool BacoCheck() override;
    bool AreSriovMicroEnginesRunning() override;

    bool IsSmuActive();
    bool IsMicroEngineRunning(osk_firmware_id id);
    bool AreAllMicroEnginesRunning();
    bool ReadFirmwareStatusRegister(SOC_UCODE_ID mask, std::uint32_t* value);
    CTarsa21MicrocodeLoadHelper* Tarsa21Helper() { return static_cast<CTarsa21MicrocodeLoadHelper*>(Helper()); }

private:
    void InitializeMicrocodes();
    // Clears a halt bit when set, with its two lines; false when a register write failed.
    bool Unhalt(std::uint32_t reg, std::uint32_t haltBits, std::uint32_t clearMask, const std::string& stopped,
                const std::string& running);
};

// The family's loader, as the device factory makes it.
CMicrocodeLoader* MakeTarsa21MicrocodeLoader(CKMDDev* device);
