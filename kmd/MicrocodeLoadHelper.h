// The base of the per-family load helpers: the security processor's boot items, display state around
// memory training, auto-load hooks, and the items "firmware.ucfg" replaces or switches off.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CKMDDev;

struct OskItemBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

class CMicrocodeLoadHelper {
public:
    explicit CMicrocodeLoadHelper(CKMDDev* device) : m_pDevice(device) {}
    virtual ~CMicrocodeLoadHelper();
    CMicrocodeLoadHelper(const CMicrocodeLoadHelper&) = delete;
    CMicrocodeLoadHelper& operator=(const CMicrocodeLoadHelper&) = delete;

    virtual bool GetTocImage(const std::uint8_t** image, std::uint32_t* size) = 0;
    virtual bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) = 0;
    virtual bool GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size) = 0;
    virtual bool GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size) = 0;
    // 0 image returned, -2 the chip has no such item, anything else the item is missing.
    virtual int GetSplTableImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetSocDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetIntfDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetDbgDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetRasDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetHadDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetIpKeyMgrDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual int GetSpdmDrvImage(const std::uint8_t**, std::uint32_t*) { return -2; }
    virtual bool ProgramSriovRegister() = 0;
    virtual std::uint32_t SaveDisplayState() { return 0; }
    virtual std::uint32_t RestoreDisplayState() { return 0; }
    virtual void PreAutoLoad() {}
    virtual void PostAutoLoad() {}
    virtual std::uint32_t LoadSdmaLite() { return 1; }

    // Applies the security-processor table of "firmware.ucfg"; true. Replacement files pass the same
    // checks as micro-engine images (kmd::ReadReplacementFile) against `limit` bytes.
    bool LoadOSKConfig(const char* path, std::uint32_t limit = 0x80000);
    bool AllocateOskItemBuffer(std::uint64_t itemType, OskItemBuffer* out, std::uint32_t size);
    bool GetOskItemBuffer(std::uint64_t itemType, const std::uint8_t** image, std::uint32_t* size);
    bool IsOskItemDisabled(std::uint64_t itemType) const;

    CKMDDev* m_pDevice;
    std::uint32_t m_displayStatus = 0;
    std::map<std::uint64_t, OskItemBuffer> m_itemBuffers;
    std::vector<std::uint64_t> m_disabledItems;

protected:
    // MMIO registers of the device by dword index; false without a register path.
    bool ReadMM(std::uint32_t reg, std::uint32_t& value);
    bool WriteMM(std::uint32_t reg, std::uint32_t value);
    // The display's OTG control at a family's register: kept before a load, bit 0 set again after it when it
    // was set before. Both answer 1.
    std::uint32_t SaveDisplayStateAt(std::uint32_t otgControl);
    std::uint32_t RestoreDisplayStateAt(std::uint32_t otgControl);
};
