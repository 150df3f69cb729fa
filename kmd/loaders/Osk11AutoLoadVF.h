// The security-processor loader of a virtual function: its own ring on C2PMSG_101-103 with a doorbell,
// no secure-OS boot and no TMR of its own (the host owns both).
#pragma once

#include "kmd/OskUcodeLoad.h"
#include "kmd/loaders/OskGfxCmd.h"

#include <cstdint>
#include <vector>

class CKMDDev;
class CMemAccess;
class CMemManager;
class HwIpTable;
class IMMRegAccess;
struct HwIpRecord;

class COSK11AutoLoadVF : public COskUcodeLoad {
public:
    COSK11AutoLoadVF(CKMDDev* device, const HwIpTable* ipTable, bool autoLoad);
    ~COSK11AutoLoadVF() override = default;
    COSK11AutoLoadVF(const COSK11AutoLoadVF&) = delete;
    COSK11AutoLoadVF& operator=(const COSK11AutoLoadVF&) = delete;

    bool Initialize() override;
    // The mode argument of the interface is not used on a virtual function.
    bool LoadMicroEngineUcodes(std::vector<OskFirmwareEntry>& list, std::uint32_t mode) override;

    virtual bool HasAutoLoadUcode(const std::vector<OskFirmwareEntry>& list);
    virtual bool SendAutoLoad();
    virtual bool BootSecureOs() { return true; }
    virtual bool osk_tmr_init();
    virtual bool WaitForSecureOsSignOfLife(std::uint32_t) { return true; }
    virtual bool OskRingInit(int ringType);
    virtual bool OskRingsDestroy();
    virtual bool OskRingCmdSubmit(osk::GfxCmd* cmd, std::uint32_t fenceValue);
    virtual bool OskNpFwLoad(std::vector<OskFirmwareEntry>& list);

    // The firmware type of an image on a virtual function; false (type 0) for ids without one.
    static bool GetVfFwType(osk_firmware_id id, std::uint32_t* fwType);

    std::uint32_t ReadOskRegister(std::uint32_t offset);
    bool WriteOskRegister(std::uint32_t offset, std::uint32_t value);

    CKMDDev* m_pDevice;
    IMMRegAccess* m_pRegAccess = nullptr;
    CMemManager* m_pMemManager = nullptr;
    CMemAccess* m_pMemAccess = nullptr;
    const HwIpRecord* m_pOskIpEntry = nullptr;
    std::uint64_t m_ringMcAddress = 0;
    std::uint64_t m_ringFbOffset = 0;
    std::uint32_t m_ringSize = 0;
    bool m_bAutoLoad;

private:
    bool WaitDone(std::uint32_t seconds);
    bool Allocation(std::uint32_t id, std::uint64_t& fbOffset, std::uint64_t& mcAddress);
};
