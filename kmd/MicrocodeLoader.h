// The base of the per-family microcode loaders: shared tables, the image-file readers, version lookups
// and the order of the loader operations.
#pragma once

#include "kmd/OskUcodeLoad.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CKMDDev;

using FirmwareLoadMap = std::map<osk_firmware_id, bool>;

struct FirmwareFileBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    char* versionText = nullptr; // 16 bytes
};

class CMicrocodeLoader {
public:
    using SOC_UCODE_ID = std::uint64_t;
    enum SOC_BL_BUFFER_ID : std::uint32_t { BL_KEY_DB_PRODUCTION = 0, BL_KEY_DB_NON_PRODUCTION = 3 };
    enum OSK_ITEM_TYPE : std::uint32_t {
        OSK_SYSTEM_DRIVER = 1,
        OSK_SECURE_OS = 2,
        OSK_KEY_DATABASE = 40000,
        OSK_SPL_TABLE = 80000,
        OSK_RLC_TOC = 80010,
    };
    static constexpr SOC_UCODE_ID kExtendedBase = 1ull << 57;
    static constexpr SOC_UCODE_ID kAllEngines = 0x3FFFFFFF;
    // The largest image a file reader takes when the family has no larger staging block.
    static constexpr std::uint32_t kDefaultImageLimit = 0x80000;

    explicit CMicrocodeLoader(CKMDDev* device);
    virtual ~CMicrocodeLoader();
    CMicrocodeLoader(const CMicrocodeLoader&) = delete;
    CMicrocodeLoader& operator=(const CMicrocodeLoader&) = delete;

    // Slots 2 onward, in order.
    virtual bool Initialize() { return false; }
    virtual bool LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags) = 0;
    virtual bool LoadSRIOVUcodes(std::uint32_t flags) = 0;
    virtual bool LoadSMCFirmwareImage(SOC_UCODE_ID mask, const std::string& path, std::uint32_t maxBytes,
                                      std::uint32_t loadingFlags);
    virtual bool LoadFirmwareConfig(const char* path);
    virtual bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) = 0;
    virtual bool LoadOSKSoSDrv(const std::string&, const std::string&) { return false; }
    virtual bool LoadBootLoaderBuffer(std::uint32_t, const std::uint8_t*, std::uint32_t) { return false; }
    virtual bool LoadIFWI(const std::string&) { return false; }
    virtual bool GetFirmwareLoadAddress(SOC_UCODE_ID mask, std::uint64_t& address) = 0;
    virtual bool LoadTrustedApplication(const std::uint8_t*, std::uint32_t, std::uint64_t, std::uint32_t,
                                        std::uint32_t*)
    {
        return false;
    }
    virtual bool LoadTrustedApplicationWithAlloc(const std::uint8_t*, std::uint32_t, std::uint32_t*) { return false; }
    virtual bool UnloadTrustedApplication(std::uint32_t) { return false; }
    virtual bool InvokeTrustedApplicationCommand(std::uint32_t, std::uint32_t) { return false; }
    virtual bool LoadRapTa(const std::uint8_t*, std::uint32_t) { return false; }
    // The register-access-policy trusted application from the caller's file.
    virtual bool LoadRapTa(const char*) { return false; }
    virtual bool InvokeRapCmd(std::uint32_t) { return false; }
    virtual std::uint32_t ReservedSlot() = 0;
    virtual void SetSmuInterface(void** holder);
    virtual bool LoadAsd(const std::uint8_t*, std::uint32_t) { return false; }
    virtual bool UnloadAsd() { return false; }
    virtual bool IsWhatVersionMicroCode(SOC_UCODE_ID mask, std::int32_t* version);
    virtual bool ProgramRegister(OskRegisterRequest) { return false; }
    virtual bool BootConfigControl(std::uint32_t, std::uint32_t, std::uint32_t*) { return false; }
    virtual bool SriovSpatialPartMode(std::uint32_t) { return false; }
    virtual bool NpsMode(std::uint32_t) { return false; }
    virtual bool CopyVfChipletRegs(std::uint32_t) { return false; }
    virtual bool StartMicroEngines(SOC_UCODE_ID, std::uint32_t) { return true; }
    virtual bool FinishMicroEngineStart() { return true; }
    virtual void SetNumberOfVfs(std::int32_t) {}
    virtual void SetTmrRelocationSize(std::uint32_t) {}
    virtual bool EnableAutoLoadHooks(bool) { return false; }
    virtual bool SendPbAPICmd(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) { return false; }
    virtual bool SetQOLTSpeed(std::uint32_t) { return false; }
    virtual bool SetULDOVoltage(std::uint32_t) { return false; }
    virtual bool GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) = 0;
    virtual bool GetRunningUcodeVersion(SOC_UCODE_ID, std::int32_t*) { return false; }
    virtual void SetProductionKeys(bool production) { m_bProductionKeys = production; }
    virtual bool AllocateFirmwareBuffer(SOC_UCODE_ID mask, FirmwareFileBuffer* out, std::uint32_t size);

    bool LoadFirmwareFromBinFile(SOC_UCODE_ID mask, const std::string& path, std::uint32_t maxBytes,
                                 std::uint32_t loadingFlags);
    bool LoadFirmwareFromHexFile(SOC_UCODE_ID mask, const std::string& path, std::uint32_t maxBytes,
                                 std::uint32_t loadingFlags);
    // The largest image this device's staging block takes.
    std::uint32_t MaxImageBytes() const;

    static bool GetOskFirmwareId(SOC_UCODE_ID mask, osk_firmware_id* id);
    static bool GetBootloaderSwType(std::uint32_t blId, std::uint32_t* type);
    static std::int32_t ParseVersionNumber(const char* text, int length);

    CKMDDev* m_pDevice;
    void** m_pSmuHolder = nullptr;
    std::map<osk_firmware_id, OskFirmwareEntry> m_imageTable;
    FirmwareLoadMap m_defaultLoadMap;
    FirmwareLoadMap m_vfLoadMap;
    FirmwareLoadMap m_sriovLoadMap;
    bool m_bProductionKeys = true;
    bool m_bUseF32Ucodes = false;
    bool m_bSriovPf = false;
    bool m_bTmrRelocated = false;
    bool m_bPpTableOverride = false;
    std::map<SOC_UCODE_ID, FirmwareFileBuffer> m_fileBuffers;
};

// Stands in for a family whose loader has not been built into this program: Initialize answers false
// with a Debug line naming the family; every load fails.
class CPendingMicrocodeLoader : public CMicrocodeLoader {
public:
    CPendingMicrocodeLoader(CKMDDev* device, const char* loaderName) : CMicrocodeLoader(device), m_name(loaderName) {}
    bool Initialize() override;
    bool LoadMicroEngineUcodes(SOC_UCODE_ID, std::uint32_t) override { return false; }
    bool LoadSRIOVUcodes(std::uint32_t) override { return false; }
    bool LoadFirmwareBuffer(SOC_UCODE_ID, const std::uint8_t*, std::uint32_t) override { return false; }
    bool GetFirmwareLoadAddress(SOC_UCODE_ID, std::uint64_t&) override { return false; }
    std::uint32_t ReservedSlot() override { return 0; }
    bool GetSpecialUcodeVersion(SOC_UCODE_ID, std::int32_t*) override { return false; }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
};
