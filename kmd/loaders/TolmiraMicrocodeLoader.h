// The microcode loaders of the SoC chips whose security processor already runs: the shared SoC part, the
// Tolmira loader (family codes 7, 9, 10, 13) and the load helper both SoC loaders use.
#pragma once

#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/FamilyLoaderCore.h"

#include <string>

// Supplies the chip's TOC and nothing else: the secure OS of these chips is running already.
class CTolmiraMicrocodeLoadHelper : public CMicrocodeLoadHelper {
public:
    using CMicrocodeLoadHelper::CMicrocodeLoadHelper;

    bool GetTocImage(const std::uint8_t** image, std::uint32_t* size) override;
    bool GetSosImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetSysDrvImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetKeyDatabaseImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool ProgramSriovRegister() override { return false; }

    bool m_bProductionKeys = true;
};

// What the Tolmira and Xerrin loaders share: set-up in TOC mode, the single-image load, the autoload wait
// and the running tests on the chip's register numbers.
class CSocMicrocodeLoader : public CFamilyMicrocodeLoader {
public:
    struct Registers {
        std::uint32_t bootLoadStatus, bootLoadDone; // RLC_RLCS_BOOTLOAD_STATUS and its done bits
        std::uint32_t cpMeCntl, cpMecCntl, sdma0Cntl;
        int timeoutLine, statusLine, doneLine; // numbers of the wait's log lines
    };

    CSocMicrocodeLoader(CKMDDev* device, FamilyLoaderTraits traits, Registers registers, std::uint32_t families);

    bool Initialize() override;
    bool LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags) override;
    bool LoadSRIOVUcodes(std::uint32_t) override { return false; }
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size) override;
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t*, std::uint32_t, std::uint32_t*) override { return false; }
    bool LoadAsd(const std::uint8_t*, std::uint32_t) override { return false; }
    bool UnloadAsd() override { return false; }
    bool BootConfigControl(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    // The firmware status registers: mask 0x200000 reads 0x1607A, 0x800000 reads 0x1607B.
    bool GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    void SetProductionKeys(bool production) override;

    bool FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded) override;
    bool WaitForAutoLoadComplete() override;
    bool IsMicroEngineRunning(osk_firmware_id id);
    bool AreAllMicroEnginesRunning();
    CTolmiraMicrocodeLoadHelper* SocHelper() { return static_cast<CTolmiraMicrocodeLoadHelper*>(Helper()); }

protected:
    // A mask whose single-image load goes out as given, also without an image.
    virtual bool TakesImageless(SOC_UCODE_ID) const { return false; }
    // Between the security processor's load and the autoload wait.
    virtual void BeforeAutoLoadWait() {}
    virtual void InitializeMicrocodes();
    // False, with an Error line naming the operation, when Initialize did not take the loader's objects.
    bool Ready(const char* operation);
    std::string Prefix(const char* method) const { return Text("::") + method + ": "; }

    Registers m_regs;
    std::uint32_t m_families; // bit set of the family codes this loader serves
};

class CTolmiraMicrocodeLoader : public CSocMicrocodeLoader {
public:
    explicit CTolmiraMicrocodeLoader(CKMDDev* device);

    bool UnHaltMicroEngines(const RequestSet& request) override;
};

// The family's loaders, as the device factory makes them.
CMicrocodeLoader* MakeTolmiraMicrocodeLoader(CKMDDev* device);
