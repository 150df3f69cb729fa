// The micro-engine interface: the tool's face of a device's microcode loader. It guards virtual
// functions, translates the caller's microcode ids into the loader's and forwards.
#pragma once

#include "kmd/MicrocodeLoader.h"

#include <cstdint>
#include <string>

class CKMDInterface;
class CKMDDev;

class CMicroEngineInterface {
public:
    using ME_UCODE_ID = std::uint64_t;
    static constexpr ME_UCODE_ID kExtendedBase = 0x0800000000000000ull;

    CMicroEngineInterface(CKMDInterface* owner, CKMDDev* device) : m_pOwner(owner), m_pDevice(device) {}
    virtual ~CMicroEngineInterface() = default;

    bool Initialize();

    virtual bool LoadMicroEngineUcodes(ME_UCODE_ID mask, std::uint32_t flags);
    virtual bool LoadSRIOVUcodes(std::uint32_t flags);
    virtual bool LoadSMCFirmwareImage(ME_UCODE_ID id, const std::string& path, std::uint32_t maxBytes,
                                      std::uint32_t loadingFlags);
    virtual bool LoadFirmwareConfig(const char* path);
    virtual bool LoadFirmwareBuffer(ME_UCODE_ID id, const std::uint8_t* image, std::uint32_t size);
    virtual bool LoadOSKSoSDrv(const std::string& sos, const std::string& driver);
    virtual bool LoadIFWI(const std::string& path);
    virtual bool GetLoadedImageAddress(ME_UCODE_ID id, std::uint64_t& address);
    virtual std::uint32_t Reserved10() { return 0; }
    virtual bool LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size, std::uint64_t cmdAddress,
                                        std::uint32_t cmdSize, std::uint32_t* session);
    virtual bool LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size, std::uint32_t* session);
    virtual bool UnloadTrustedApplication(std::uint32_t session);
    virtual bool InvokeTrustedApplicationCommand(std::uint32_t session, std::uint32_t command);
    virtual bool LoadRapTa(const std::uint8_t* image, std::uint32_t size);
    virtual bool InvokeRapCmd(std::uint32_t command);
    virtual bool LoadAsd(const std::uint8_t* image, std::uint32_t size);
    virtual bool UnloadAsd();
    virtual bool IsWhatVersionMicroCode(ME_UCODE_ID id, std::int32_t* version);
    virtual bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size);
    virtual bool ProgramRegister(OskRegisterRequest request);
    virtual bool BootConfigControl(std::uint32_t sub, std::uint32_t config, std::uint32_t* status);
    // Starts the engines and answers the loader's result; turns graphics clock gating on for the
    // Tarsa3x and Tarsa4x families.
    virtual bool FinishAfterLoad(ME_UCODE_ID mask, std::uint32_t flags);
    // True whatever the loader answers.
    virtual bool SetNumberOfVfs(std::int32_t count);
    virtual bool SriovSpatialPartMode(std::uint32_t mode);
    virtual bool NpsMode(std::uint32_t partitions);
    virtual bool CopyVfChipletRegs(std::uint32_t vf);
    virtual bool EnableAutoLoadHooks(bool enable);
    virtual bool SendPbAPICmd(std::uint32_t requestOffset, std::uint32_t requestSize, std::uint32_t responseOffset,
                              std::uint32_t* responseSize);
    virtual bool SetQOLTSpeed(std::uint32_t speed);
    virtual bool SetULDOVoltage(std::uint32_t voltage);

    // The loader's id of a caller's single id; false when it has none.
    static bool TranslateUcodeId(ME_UCODE_ID id, CMicrocodeLoader::SOC_UCODE_ID& out);
    // 0x3FFFFFFF passes unchanged; otherwise every set bit must translate.
    static bool TranslateMask(ME_UCODE_ID mask, CMicrocodeLoader::SOC_UCODE_ID& out);
    static bool TranslateBootLoaderId(std::uint32_t id, std::uint32_t& out);

private:
    bool vfRefused() const;

    CKMDInterface* m_pOwner;
    CKMDDev* m_pDevice;
    CMicrocodeLoader* m_pLoader = nullptr;
};
