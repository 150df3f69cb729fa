// The microcode loader of the Xerrin-class SoCs (family codes 14, 19, 20, 23, 24, 25): the Tolmira
// loader's twin with MES, the RS64 command processor on request, the SMU's autoload message and ASD.
#pragma once

#include "kmd/loaders/TolmiraMicrocodeLoader.h"

class CXerrinMicrocodeLoader : public CSocMicrocodeLoader {
public:
    explicit CXerrinMicrocodeLoader(CKMDDev* device);

    bool LoadAsd(const std::uint8_t* image, std::uint32_t size) override;
    bool UnloadAsd() override { return Ready("UnloadAsd") && CFamilyMicrocodeLoader::UnloadAsd(); }
    // The engine versions: CP PFP, ME and MEC under their GRBM selection, RLC LX6, IMU.
    bool GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version) override;
    bool UnHaltMicroEngines(const RequestSet& request) override;

protected:
    void InitializeMicrocodes() override;
    bool TakesImageless(SOC_UCODE_ID mask) const override { return mask == kExtendedBase + 0x10; }
    void BeforeAutoLoadWait() override;
    void BeforeLoadedCheck() override;
};

CMicrocodeLoader* MakeXerrinMicrocodeLoader(CKMDDev* device);
