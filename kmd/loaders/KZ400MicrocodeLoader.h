// The KZ400 accelerator family (family code 26, the KZ450): its load helper, which has no built-in boot
// images, its three load maps, and its microcode loader, the KZ300-class loader with the KZ400's dies
// (no SDMA step, MEC at 0x2A008), its mailbox doorbell and its table buffer on every chip. The image
// table starts empty: only "firmware.ucfg" lines give it images.
#pragma once

#include "kmd/FirmwareDescriptor.h"
#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/KZ300MicrocodeLoader.h"

#include <vector>

class CKZ400MicrocodeLoadHelper : public CMicrocodeLoadHelper {
public:
    // Reads no configuration: no boot item comes from a file, none is switched off.
    explicit CKZ400MicrocodeLoadHelper(CKMDDev* device) : CMicrocodeLoadHelper(device) {}

    // The family has no built-in boot image: each getter delivers nothing.
    bool GetTocImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetSosImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetSysDrvImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetKeyDatabaseImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    // Writes nothing.
    bool ProgramSriovRegister() override { return false; }

    bool m_bProductionKeys = true;
    std::uint32_t m_sriovRegisterValue = 0;
    bool m_bSriovMode = false;
};

namespace KZ450 {
using LoadPairs = std::vector<std::pair<osk_firmware_id, bool>>;
// Appends nothing: the family has no built-in firmware image.
void BuildFirmwareList(std::vector<FirmwareDescriptor>& list);
LoadPairs BuildDefaultLoadMap();
LoadPairs BuildVfLoadMap();
LoadPairs BuildSriovLoadMap();
} // namespace KZ450

class CKZ400MicrocodeLoader : public CKZ300MicrocodeLoader {
public:
    explicit CKZ400MicrocodeLoader(CKMDDev* device);

    // Family code 26 only; the KZ400 helper, the three maps, one VF, then "firmware.ucfg".
    bool Initialize() override;
    void SetProductionKeys(bool production) override;
    CKZ400MicrocodeLoadHelper* KZ400Helper();

protected:
    std::uint32_t MailboxDoorbell() const override { return 0xA98D; }
    int MailboxTimeoutLine() const override { return 1229; }
    // A TA found loaded is taken as it is.
    bool RapReloadSendsInit() const override { return false; }
};

CMicrocodeLoader* MakeKZ400MicrocodeLoader(CKMDDev* device);
