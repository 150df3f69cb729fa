// The microcode loader of the KZ300-class accelerators (family codes 15, 16, 17): the load on the family
// core with the KZ200 load helper, and the die-by-die start of every AID's SDMA engines and every present
// XCD's RLC, MEC and restore list through the AID's SMN space.
#pragma once

#include "kmd/loaders/FamilyLoaderCore.h"

class CKZ200MicrocodeLoadHelper;

class CKZ300MicrocodeLoader : public CFamilyMicrocodeLoader {
public:
    explicit CKZ300MicrocodeLoader(CKMDDev* device);

    bool Initialize() override;
    bool LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags) override;
    bool LoadSRIOVUcodes(std::uint32_t flags) override;
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadAsd(const std::uint8_t* image, std::uint32_t size) override;
    bool UnloadAsd() override;
    bool SriovSpatialPartMode(std::uint32_t mode) override;
    bool NpsMode(std::uint32_t parts) override;
    bool CopyVfChipletRegs(std::uint32_t sourceVf) override;
    bool SetQOLTSpeed(std::uint32_t speed) override;
    bool SetULDOVoltage(std::uint32_t voltage) override;
    bool SendPbAPICmd(std::uint32_t request, std::uint32_t requestSize, std::uint32_t response,
                      std::uint32_t* responseSize) override;
    bool StartMicroEngines(SOC_UCODE_ID mask, std::uint32_t flags) override;
    // The register-access-policy TA: loaded with block 7 as its 4096-byte command buffer, its session and
    // the block's offset kept in device-state items 17-20 across runs, one 64-byte record per command.
    bool LoadRapTa(const char* path) override;
    bool LoadRapTa(const std::uint8_t* image, std::uint32_t size) override;
    bool InvokeRapCmd(std::uint32_t command) override;
    // Masks 0x200000 and 0x800000: the version registers 0x1607A and 0x1607B.
    bool GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    // Mask 1: the running RLC version of the first AID with an XCD.
    bool GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    void SetProductionKeys(bool production) override;
    bool IsForceLoadAllowed(SOC_UCODE_ID mask) override;

    bool FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded) override;
    void AfterFrameBufferLoad(bool result) override;
    // A single image of an SR-IOV host goes out forced.
    bool ForceSingleImageLoad() override { return m_bSriovPf; }
    bool UnHaltMicroEngines(const RequestSet& request) override;
    bool AreSriovMicroEnginesRunning() override;

    // Each answers the AID count.
    virtual std::uint32_t ApplyXcdRegisterSettings();
    virtual std::uint32_t ApplyAidRegisterSettings();
    virtual std::uint32_t DisableRlcSmuHandshake();
    // True when every engine of the id is running on every AID and present XCD; a halted one is logged.
    bool IsMicroEngineRunning(osk_firmware_id id);
    bool AreAllMicroEnginesRunning();
    // Through the VF register mailbox: value to 0xC040, register with bit 31 to 0xC041, 1 to the doorbell;
    // false when a write failed or the busy bit stayed set for a second.
    bool WriteMMRegister(std::uint32_t reg, std::uint32_t value, bool throughMailbox);
    bool NeedsSmuTableBuffer();
    // The SMU's table buffer, allocated once per loader; messages 15 and 16 hand it to the SMU.
    bool PrepareSmuTableBuffer();
    // The KZ200 load helper; null on a family with a helper of its own.
    CKZ200MicrocodeLoadHelper* KZ200Helper();

    std::uint64_t m_smuTableBuffer = 0;

    // What a later accelerator family of this loader's design does differently on its dies.
    struct DieTraits {
        bool sdmaAndRlcV = true;           // SDMA halts per AID and RLC_V are part of start and checks
        std::uint32_t mec = 0x8234;        // CP MEC control per XCD
        bool registerSettings = true;      // ApplyXcdRegisterSettings and ApplyAidRegisterSettings write
        bool tableBufferOnEveryChip = false; // no device id is spared the SMU table buffer
        int unhaltEntryLine = 1154, unhaltExitLine = 1245, finishLine = 448;
    };

protected:
    CKZ300MicrocodeLoader(CKMDDev* device, const char* className, DieTraits dies);

    bool Ready(const char* operation);
    bool ReadDie(std::uint32_t aid, std::uint32_t address, std::uint32_t& value);
    bool WriteDie(std::uint32_t aid, std::uint32_t address, std::uint32_t value);
    // The family's VF mailbox doorbell register.
    virtual std::uint32_t MailboxDoorbell() const { return 0xECCC; }
    virtual int MailboxTimeoutLine() const { return 1276; }
    // Whether LoadRapTa on a TA loaded already sends the initialisation command again.
    virtual bool RapReloadSendsInit() const { return true; }
    bool RapAlreadyLoaded(bool& result);

    DieTraits m_dies;
};

CMicrocodeLoader* MakeKZ300MicrocodeLoader(CKMDDev* device);
