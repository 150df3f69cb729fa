// The security-processor (OSK) loader of a physical function: the command ring, the boot-loader
// sequence that brings up the secure OS, and the firmware and TMR loads.
#pragma once

#include "kmd/OskUcodeLoad.h"
#include "kmd/loaders/OskGfxCmd.h"

#include <chrono>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

class CKMDDev;
class CMemAccess;
class CMemManager;
class CMicrocodeLoadHelper;
class HwIpTable;
class IMMRegAccess;
struct HwIpRecord;

using OskFirmwareList = std::vector<OskFirmwareEntry>;

namespace osk {
// Dword offsets of the OSK register block (C2PMSG_n at 0x40 + n).
constexpr std::uint32_t C2PMSG(std::uint32_t n)
{
    return 0x40 + n;
}
constexpr std::uint32_t kMp0FwStatus = 0x9C;
// Frame-buffer allocations of the OSK loaders.
constexpr std::uint32_t kAllocTmr = 0, kAllocBootLoader = 1, kAllocFirmware = 2, kAllocFence = 3, kAllocRing = 4,
                        kAllocCmdBuf = 5, kAllocToc = 7, kAllocIfwi = 13;
// Device-state items.
constexpr std::uint32_t kStateTmrInit = 4, kStateTmrSize = 6, kStateRingCreated = 11, kStateRingTeardown = 12,
                        kStateKeyDbLoaded = 15, kStateSkipTraining = 16, kStateSosAlive = 22;
} // namespace osk

// A register the security processor programs on the driver's behalf.
struct OskProgramRegisterRequest {
    std::uint64_t value = 0;
    std::uint32_t regId = 0;
    std::uint32_t targetVfId = 0xFFFFFFFF; // none
    std::uint32_t scratchReg = 0;          // absolute dword index
};

class COSK11AutoLoad : public COskUcodeLoad {
public:
    COSK11AutoLoad(CKMDDev* device, const HwIpTable* ipTable, CMicrocodeLoadHelper* helper, bool autoLoad);
    ~COSK11AutoLoad() override = default;
    COSK11AutoLoad(const COSK11AutoLoad&) = delete;
    COSK11AutoLoad& operator=(const COSK11AutoLoad&) = delete;

    bool Initialize() override;
    bool LoadMicroEngineUcodes(std::vector<OskFirmwareEntry>& list, std::uint32_t mode) override;
    bool OskBootloaderLoadSw(std::uint32_t type, const std::uint8_t* image, std::uint32_t size) override;
    bool LoadOSKSoSDrv(const std::string& sosFile, const std::string& drvFile) override;
    void SetSkipMemoryTraining(bool skip) override { m_bSkipMemoryTraining = skip; }
    bool LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size, std::uint64_t cmdBufMc,
                                std::uint32_t cmdBufSize, std::uint32_t* sessionId) override;
    bool UnloadTrustedApplication(std::uint32_t sessionId) override;
    bool InvokeTrustedApplicationCommand(std::uint32_t sessionId, std::uint32_t taCmdId) override;
    bool LoadAsd(const std::uint8_t* image, std::uint32_t size, std::uint32_t* sessionId) override;
    bool UnloadAsd(std::uint32_t sessionId) override;
    bool LoadIFWI(const std::string& fileName) override;
    bool BootConfigControl(std::uint32_t subCmd, std::uint32_t bootConfig, std::uint32_t* status) override;
    bool SriovSpatialPartMode(std::uint32_t mode) override;
    bool NpsMode(std::uint32_t numParts) override;
    bool CopyVfChipletRegs(std::uint32_t sourceVfId) override;
    bool SetQOLTSpeed(std::uint32_t speed) override;
    bool SetULDOVoltage(std::uint32_t voltage) override;
    bool SendPbAPICmd(std::uint32_t requestFbOffset, std::uint32_t requestSize, std::uint32_t responseFbOffset,
                      std::uint32_t* responseSize) override
    {
        return SendPbAPICmd(std::uint64_t{requestFbOffset}, requestSize, std::uint64_t{responseFbOffset}, responseSize);
    }
    bool SendPbAPICmd(std::uint64_t requestFbOffset, std::uint32_t requestSize, std::uint64_t responseFbOffset,
                      std::uint32_t* responseSize);
    bool ProgramRegister(const OskProgramRegisterRequest* request);

    virtual bool HasAutoLoadUcode(const OskFirmwareList& list);
    virtual bool LoadTOC(std::uint32_t* tmrSize);
    virtual bool SendAutoLoad();
    virtual bool BootSecureOs();
    virtual bool OskTmrInit(const OskFirmwareList& list);
    virtual bool WaitForSecureOsSignOfLife(std::uint32_t seconds);
    virtual bool OskBootloaderLoadRootkey(const void* image, std::uint32_t size);
    virtual bool OskRingInit(int ringType);
    virtual bool OskRingsDestroy();
    virtual bool OskRingCmdSubmit(osk::GfxCmd* cmd, std::uint32_t fenceValue, bool ownRing);
    virtual bool OskRingCmdSubmitWait(const std::uint64_t* fenceFbOffset, const std::uint32_t* expected,
                                      std::uint32_t* readBack);
    virtual bool OskNpFwLoad(OskFirmwareList& list);
    virtual bool GetOskFwType(osk_firmware_id id, std::uint32_t* fwType);
    virtual void OnRingCommandDone() {}

    bool InitSriovLoad(std::uint32_t* reply);
    bool IsTmrInitialized();
    void SetTmrInitialized(bool initialized);
    bool NeedsTocLoad(const OskFirmwareList& list);
    bool IsMemoryTrainingNeeded(std::uint8_t* type);
    bool OskTrainMemory(std::uint8_t type);
    void CallLoadSdmaLite();

    std::uint32_t ReadOskRegister(std::uint32_t offset, std::uint32_t segment);
    bool WriteOskRegister(std::uint32_t offset, std::uint32_t segment, std::uint32_t value);

    // The invoke fence draws from a generator of this object, seeded from the platform clock.
    void SeedForTests(std::uint32_t seed) { m_random.seed(seed); }
    std::uint32_t NextRandom() { return static_cast<std::uint32_t>(m_random() & 0x7FFFFFFF); }

    std::uint64_t m_ringMcAddress = 0;
    std::uint64_t m_ringFbOffset = 0;
    std::uint32_t m_ringSize = 0;
    bool m_bTmrSetupTried = false;
    bool m_bAutoLoadPending = false;
    bool m_bAutoLoad;
    std::int32_t m_sriovMode = 0;
    bool m_bSkipMemoryTraining = false;
    std::uint32_t m_lastStatus = 0;
    bool m_bNoTimeouts = false;
    CKMDDev* m_pDevice;
    CMemAccess* m_pMemAccess = nullptr;
    IMMRegAccess* m_pRegAccess = nullptr;
    CMemManager* m_pMemManager = nullptr;
    CMicrocodeLoadHelper* m_pHelper;
    const HwIpRecord* m_pOskIpEntry = nullptr;

protected:
    // Polls a condition with a whole-second limit; 0 is the one-hour cap of the no-time-out mode.
    bool WaitFor(const std::function<bool()>& done, std::uint32_t seconds);
    // The register limit of a wait that keeps its time-out only outside the no-time-out mode.
    std::uint32_t Limit(std::uint32_t seconds) const { return m_bNoTimeouts ? 0 : seconds; }
    bool StateItem(std::uint32_t item, std::uint32_t& value);
    void SetStateItem(std::uint32_t item, std::uint32_t value);
    // Writes the record, the frame and the write pointer, waits for the fence and reads the record back.
    // The write pointer is checked first: a value that is no frame slot is refused before anything is
    // written. `fenceRead` receives the fence read back.
    bool SubmitInline(osk::GfxCmd& cmd, std::uint32_t fenceValue, std::uint64_t fenceFb, std::uint64_t fenceMc,
                      std::uint64_t cmdFb, std::uint64_t cmdMc, const char* method, std::uint32_t& fenceRead);
    bool Allocation(std::uint32_t id, std::uint64_t& fbOffset, std::uint64_t& mcAddress);
    bool WriteFb(std::uint64_t offset, const void* data, std::uint32_t bytes);
    bool ReadFb(std::uint64_t offset, void* data, std::uint32_t bytes);

private:
    // The common path of the one-command services: secure OS, record, submission with its own ring.
    bool SendService(osk::GfxCmd& cmd, const char* successText);
    std::mt19937 m_random;
};
