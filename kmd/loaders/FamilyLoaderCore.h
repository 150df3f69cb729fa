// The load skeleton every family's microcode loader runs: request sets from the load maps and the
// caller's mask, the "already loaded" skip, the bus-master guard, the SMU image first, one ordered call
// into the security-processor loader, the full-load check, and the shared boot-loader, ASD and
// trusted-application paths. A family supplies its traits (class name of its texts, load order) and
// its engine hooks.
#pragma once

#include "kmd/MicrocodeLoader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class COskUcodeLoad;
class CMicrocodeLoadHelper;
class IMMRegAccess;
class CSMNRegAccess;
class CPCIRegAccess;
class CKMDDevState;

using RequestSet = std::map<osk_firmware_id, std::uint8_t>;

struct FamilyLoaderTraits {
    const char* className;                   // prefix of the family's log texts
    std::vector<osk_firmware_id> loadOrder;  // the order images reach the security processor
    std::uint32_t mandatoryStateItem = 2;    // device-state item "micro-engine firmware loaded"
    // The one-bit masks a forced load may name (with device-state item 4 set).
    std::vector<std::uint64_t> forceMasks = {0x2000, 0x8000000000ull};
    // An SR-IOV host (the configuration's SRIOV_PF) loads through LoadSRIOVUcodes.
    bool sriovHostLoadsSriovSet = false;
    // The Debug line before the SMU image of a native load (after the class name), and whether the
    // caller's mask follows it.
    const char* smuFirstText = "::LoadMicroEngineUcodes() - Unsigned LoadFirmwareBuffer(OSK_FIRMWARE_ID__SMU, NULL, 0) "
                               "default SMC firmware loading: ulUcodeIdBitMap: 0x";
    bool smuFirstTextShowsMask = true;
    // An enabled id without an image is left out with a Warning line, and a load left with no image sends
    // nothing and fails (families whose images may come from files only).
    bool skipsImagelessIds = false;
    // The Error line of an ordered id the supported set does not flag (followed by the id).
    const char* unsupportedIdText = "CMicrocodeLoader::LoadFirmwareImage - FwId not supported ";
};

class CFamilyMicrocodeLoader : public CMicrocodeLoader {
public:
    CFamilyMicrocodeLoader(CKMDDev* device, FamilyLoaderTraits traits);
    ~CFamilyMicrocodeLoader() override;

    bool LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags) override;
    bool LoadSRIOVUcodes(std::uint32_t flags) override;
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadOSKSoSDrv(const std::string& sosFile, const std::string& drvFile) override;
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size) override;
    bool GetFirmwareLoadAddress(SOC_UCODE_ID mask, std::uint64_t& address) override;
    bool LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size, std::uint64_t address,
                                std::uint32_t allocationSize, std::uint32_t* sessionId) override;
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size, std::uint32_t* sessionId) override;
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size, std::uint64_t* address,
                                         std::uint32_t allocationSize, std::uint32_t* sessionId);
    bool UnloadTrustedApplication(std::uint32_t sessionId) override;
    bool InvokeTrustedApplicationCommand(std::uint32_t sessionId, std::uint32_t taCmdId) override;
    std::uint32_t ReservedSlot() override { return 0; }
    bool LoadAsd(const std::uint8_t* image, std::uint32_t size) override;
    bool UnloadAsd() override;
    bool BootConfigControl(std::uint32_t subCmd, std::uint32_t bootConfig, std::uint32_t* status) override;
    bool LoadIFWI(const std::string& file) override;
    bool ProgramRegister(OskRegisterRequest request) override;
    void SetNumberOfVfs(std::int32_t count) override;
    bool GetSpecialUcodeVersion(SOC_UCODE_ID, std::int32_t*) override { return false; }
    void SetProductionKeys(bool production) override;

    bool LoadVFUcodes(SOC_UCODE_ID mask, std::uint32_t flags);
    bool LoadMicroEngineUcodesLFB(RequestSet& request, const FirmwareLoadMap& loadSet, bool force);
    bool IsFullLoad(const RequestSet& request) const;
    virtual bool IsForceLoadAllowed(SOC_UCODE_ID mask);

    // Engine hooks of the family.
    virtual bool WaitForAutoLoadComplete() { return true; }
    virtual bool UnHaltMicroEngines(const RequestSet&) { return true; }
    virtual bool SetupSmuDriverBuffer() { return true; }
    virtual bool IsSmuInactive() { return false; }
    virtual bool BacoCheck() { return false; }
    virtual bool AreSriovMicroEnginesRunning() { return true; }
    // After the security processor took the images of a frame-buffer load: the family's wait and start.
    // The default waits for the autoload, records the load addresses and unhalts the engines.
    virtual bool FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded);
    // After every frame-buffer load, whatever its result.
    virtual void AfterFrameBufferLoad(bool) {}
    // A native load's last step before its "already loaded" test.
    virtual void BeforeLoadedCheck() {}
    // Called by the SR-IOV load once it goes ahead (not on the "already loaded" skip).
    virtual void BeforeSriovLoad() {}
    // After a native load and its "all ucodes" line, before the device state records it; false keeps the
    // load from counting as complete.
    virtual bool AfterNativeLoad(bool) { return true; }
    // Each image of a single-image load, after the security processor took it.
    virtual void SingleImageLoaded(const OskFirmwareEntry&) {}
    // The force argument of a single-image load.
    virtual bool ForceSingleImageLoad() { return false; }
    // Sends one message through the SMU message service the device interface handed over. Until that
    // service reaches the loaders nothing is sent and the answer is false.
    virtual bool SendSmuMessage(std::uint32_t message, std::uint32_t argument);
    // The built-in ASD image of the family; null without one.
    virtual const std::uint8_t* GetAsdImage(std::uint32_t* size)
    {
        *size = 0;
        return nullptr;
    }
    // Where the alternate OSK setting (skip memory training) is asked for: flags 0x10 or the family's rule.
    virtual bool WantsAlternateSetting(std::uint32_t flags);

    std::uint32_t ReadMMRegister(std::uint32_t reg);
    bool WriteMMRegister(std::uint32_t reg, std::uint32_t value);
    bool ReadSmn(std::uint32_t address, std::uint32_t& value);
    std::uint32_t StateItem(std::uint32_t item);
    void SetStateItem(std::uint32_t item, std::uint32_t value);

    COskUcodeLoad* Osk() { return m_pOsk.get(); }
    CMicrocodeLoadHelper* Helper() { return m_pHelper.get(); }

    struct TaAllocation {
        std::uint64_t size = 0;
        std::uint64_t gpuAddress = 0;
        std::uint64_t gpuAddress2 = 0;
    };
    std::map<std::uint32_t, TaAllocation> m_taAllocations;
    std::uint32_t m_asdSession = 0;

protected:
    // Creates the OSK loader (VF or PF) and takes the accessors; true when the OSK loader initialised.
    // `tocMode` false: no TOC, the helper's secure OS, system driver and key database instead.
    bool InitializeOsk(std::unique_ptr<CMicrocodeLoadHelper> helper, bool tocMode = true);
    // Turns a descriptor list into the firmware table.
    void FillFirmwareTable(const std::vector<struct FirmwareDescriptor>& list);
    // Copies the load addresses the security processor handed back into the image table.
    void RecordLoadAddresses(const std::vector<OskFirmwareEntry>& loaded);

    // Command-processor start shared by the RS64 families. The program-counter start address of an image
    // (0, with an empty record left, when there is none).
    std::uint64_t StartAddress(osk_firmware_id id);
    // Writes a register and logs `text` with the value; false when the accessor refused the write.
    bool WriteLogged(std::uint32_t reg, std::uint32_t value, const std::string& text);
    // A START register takes address bits 2..33, its START_HI register bits 34..63.
    bool WriteProgramCounter(std::uint32_t lo, std::uint32_t hi, std::uint64_t address, const std::string& loText,
                             const std::string& hiText);
    // The MES scheduler (pipe 0, the MES image) and its KIQ (pipe 1, the MES_KIQ image) from their start
    // addresses, then the scheduler released.
    bool StartMesPipes();
    // Sets and clears `bits` of CP_ME_CNTL (a reset pulse), each write logged.
    bool PulseMeCntl(std::uint32_t bits);
    // The ordered images of a request to the security processor, then the family's finish.
    bool LoadOrderedImages(RequestSet& request, const FirmwareLoadMap& loadSet, bool force);
    bool BuildRequestSet(SOC_UCODE_ID& mask, bool forced, const FirmwareLoadMap& set, const char* unsupportedText,
                         RequestSet& request);
    bool SetBusMaster(std::uint16_t& saved);
    void RestoreBusMaster(std::uint16_t saved);
    std::string Text(const char* rest) const { return std::string(m_traits.className) + rest; }

    FamilyLoaderTraits m_traits;
    std::unique_ptr<CMicrocodeLoadHelper> m_pHelper;
    std::unique_ptr<COskUcodeLoad> m_pOsk;
    IMMRegAccess* m_pMMIO = nullptr;
    CSMNRegAccess* m_pSMN = nullptr;
    CPCIRegAccess* m_pPCI = nullptr;
    CKMDDevState* m_pState = nullptr;
};
