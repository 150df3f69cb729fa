// The micro-engine control of the Tarsa2x GPUs: firmware loads through the bring-up library's
// micro-engine interface, run checks of each engine, SMC firmware files and the security processor's
// ASD, key database and trusted applications.
#pragma once

#include <cstdint>
#include <string>

#include "controls/MicroEngineControl.h"

class CTarsa21GraphicsDevice;
class CMicroEngineInterface;
class CRegAccessSeq;

class CTarsa21MicroEngineControl : public CMicroEngineControl {
public:
    static constexpr ME_CONTROL_UCODE_ID UCODE_RLC_G = 0x1;
    static constexpr ME_CONTROL_UCODE_ID UCODE_SDMA0 = 0x2;
    static constexpr ME_CONTROL_UCODE_ID UCODE_SDMA1 = 0x4;
    static constexpr ME_CONTROL_UCODE_ID UCODE_CP_CE = 0x8;
    static constexpr ME_CONTROL_UCODE_ID UCODE_CP_PFP = 0x10;
    static constexpr ME_CONTROL_UCODE_ID UCODE_CP_ME = 0x20;
    static constexpr ME_CONTROL_UCODE_ID UCODE_CP_MEC = 0x40;
    static constexpr ME_CONTROL_UCODE_ID UCODE_RLC_V = 0x400;
    static constexpr ME_CONTROL_UCODE_ID UCODE_JOQ0 = 0x800;
    static constexpr ME_CONTROL_UCODE_ID UCODE_ACP = 0x4000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_MMSCH = 0x8000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_RLC_RESTORE_LIST_GPM_MEM = 0x10000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_RLC_RESTORE_LIST_SRM_CNTL = 0x20000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_RLC_RESTORE_LIST_SRM_MEM = 0x40000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_SMU_FW = 0x100000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_JOQ1 = 0x400000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_ASD = 0x40000000;
    static constexpr ME_CONTROL_UCODE_ID UCODE_KEY_DATABASE = 0x10000000000001ull;
    static constexpr ME_CONTROL_UCODE_ID ALL_UCODES = 0x3FFFFFFF;
    // The engines AreAllMicroEnginesRunning walks; the constructor sets both support masks to it.
    static constexpr std::uint32_t ALL_RUNNING_MASK = 0x10007F;

    static constexpr std::uint32_t SMC_IMAGE_BYTES = 0x40300;
    static constexpr std::uint32_t ENGINE_IMAGE_BYTES = 0x40000;

    // Engine status registers (dword indexes).
    static constexpr std::uint32_t mmRLC_CNTL = 0xEC00;
    static constexpr std::uint32_t mmSDMA0_F32_CNTL = 0x128A;
    static constexpr std::uint32_t mmSDMA1_F32_CNTL = 0x188A;
    static constexpr std::uint32_t mmCP_ME_CNTL = 0x21B6;
    static constexpr std::uint32_t mmCP_MEC_CNTL = 0x21B5;
    static constexpr std::uint32_t mmRLC_V_STATUS = 0xFB46;
    static constexpr std::uint32_t mmMMSCH_STATUS = 0x7807;
    static constexpr std::uint32_t mmRLC_GPM_STATUS = 0xEC80;
    static constexpr std::uint32_t mmJOQ0_STATUS = 0x7E80;
    static constexpr std::uint32_t mmJOQ1_STATUS = 0x12080;

    explicit CTarsa21MicroEngineControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21MicroEngineControl() override;

    using CMicroEngineControl::AreAllMicroEnginesRunning;
    using CMicroEngineControl::InvokeTrustedApplicationCommand;
    using CMicroEngineControl::IsMicroEngineRunning;
    using CMicroEngineControl::LoadMEUcodesImage;
    using CMicroEngineControl::LoadOSKSoSDrv;
    using CMicroEngineControl::LoadTrustedApplication;
    using CMicroEngineControl::RestartSMC;
    using CMicroEngineControl::UnloadTrustedApplication;

    // The library's SMC restart: a named file is refused there (flag 1).
    bool RestartSMC() override { return RestartSMC("", 1); }
    virtual bool RestartSMC(const char* fileName, std::uint32_t loadingFlag);
    bool LoadFirmwareImage(const char* fileName) override;
    virtual bool LoadMEUcodesImage(const char* fileName, ME_CONTROL_UCODE_ID id);
    virtual bool LoadOSKSoSDrv(const char* sosFile, const char* driverFile);
    bool LoadMicrocodes(ME_CONTROL_UCODE_ID mask, bool selective, bool third) override;
    bool LoadMicrocodes(ME_CONTROL_UCODE_ID mask, bool selective) override;
    bool LoadMicroEngineUcodesZFB() override;
    bool LoadSRIOVUcodes() override;
    // Seven lines "    <engine> microcode is running.\n"; false (buffer untouched) when they do not fit.
    bool GetMicroEngineStatus(char* buffer, std::uint32_t length) override;
    bool GetUcodeLoadAddress(ME_CONTROL_UCODE_ID id, std::uint64_t* address) override;
    virtual bool LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size, std::uint64_t cmdAddress,
                                        std::uint32_t cmdSize, std::uint32_t* session);
    virtual bool UnloadTrustedApplication(std::uint32_t session);
    virtual bool InvokeTrustedApplicationCommand(std::uint32_t session, std::uint32_t command);
    bool AreAllMicroEnginesRunning() override;
    // False for an id without a check, an unreadable engine or a missing GFX register access.
    bool IsMicroEngineRunning(ME_CONTROL_UCODE_ID id) override;
    bool IsWhatVersionMicroCode(ME_CONTROL_UCODE_ID id, std::int32_t* version) override;
    bool LoadMEUcodeBuffer(ME_CONTROL_UCODE_ID id, const void* buffer, std::uint32_t size) override;
    // The library allocates the command buffer; the address stays 0 where it does not tell.
    virtual bool LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size,
                                                 std::uint64_t* cmdAddress, std::uint32_t cmdSize,
                                                 std::uint32_t* session);
    virtual bool AreSriovMicroEnginesRunning(ME_CONTROL_UCODE_ID mask);
    virtual bool PrepareSmuTableBuffer();
    virtual bool AllocateToolsBuffer(std::uint32_t size, std::uint64_t* handle, std::uint64_t* address);
    // Writes "testSystemCfg.txt" (KEYDB=1) for the library, then loads with allocation.
    virtual bool LoadTrustedApplicationWithKeyDatabase(const std::uint8_t* image, std::uint32_t size,
                                                       std::uint64_t* cmdAddress, std::uint32_t cmdSize,
                                                       std::uint32_t* session);
    virtual bool LoadSMCFirmwareImage(const char* fileName, std::uint32_t loadingFlag);
    virtual bool LoadSMCFirwareImageDefault();
    virtual bool LoadSMCFirmwareFromHexFile(const char* fileName, std::uint32_t capacity, std::uint32_t loadingFlag);
    virtual bool LoadSMCFirmwareFromBinFile(const char* fileName, std::uint32_t capacity, std::uint32_t loadingFlag);
    virtual bool LoadSMCFirmwareFromBuffer(const std::uint8_t* buffer, std::uint32_t size);
    virtual bool IsSignedUcodeLoadingSupported(std::uint32_t mask);
    virtual bool LoadMEFirmwareFromBinFile(const char* fileName, ME_CONTROL_UCODE_ID id, std::uint32_t capacity);

    // The library's id of one control id; false (Error line, output untouched) when it has none.
    static bool GetKmdId(ME_CONTROL_UCODE_ID id, std::uint64_t& kmdId);
    static bool TranslateUcodeMask(ME_CONTROL_UCODE_ID mask, std::uint64_t& kmdMask);
    // Parses the hexadecimal SMC image text: 8 digits and one separator per dword, up to the first
    // character that is not a digit; answers the number of complete dwords written (at most `capacity`).
    static std::uint32_t ParseHexImage(const char* text, std::size_t length, std::uint32_t* dwords,
                                       std::uint32_t capacity);

    bool LoadAsd(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t* cell);
    bool LoadKeyDatabase(const std::uint8_t* buffer, std::uint32_t size);

    CMicroEngineInterface* GetInterface() const { return m_pInterface; }

protected:
    // For tests and subclasses: a control over a given interface (may be null), without asking the library.
    CTarsa21MicroEngineControl(CTarsa21GraphicsDevice* device, CMicroEngineInterface* iface);
    // The interface LoadMicrocodes uses: asked of the device afresh on each call (logs the failures).
    virtual CMicroEngineInterface* FreshInterface();
    // Runs the VF's I/O virtualisation set-up before a VF load; false when it fails.
    virtual bool InitVFIov();

    CTarsa21GraphicsDevice* m_pTarsaDevice;
    CMicroEngineInterface* m_pInterface = nullptr;
    CRegAccessSeq* m_pGfxAccess = nullptr;

private:
    void TakeGfxAccess();
    // Reads a GFX status register inside the GFX access; false when there is no access or its set-up fails.
    bool ReadGfxRegister(std::uint32_t index, std::uint32_t& value);
    bool WalkEngineList(const ME_CONTROL_UCODE_ID* list, std::size_t count, ME_CONTROL_UCODE_ID mask);
};
