// The video BIOS service of a bring-up device: data tables of the caller's image, command tables through
// the interpreter, and the firmware-information answers (reserved region, Gavrel table id).
#pragma once

#include "kmd/VbiosInterpreterSeam.h"

#include <cstdint>

class CKMDDev;

class IVbiosService {
public:
    virtual ~IVbiosService() = default;
    virtual bool Initialize() = 0;
    virtual bool ReadDataTable(std::uint32_t id, void* destination, std::uint32_t length) = 0;
    virtual bool ExecuteCmdTable(std::uint32_t id, void* parameterSpace) = 0;
    virtual bool GetGavrelTableId(std::uint32_t& id) = 0;
    virtual void SetGavrelTableOverride(const void* data, std::uint32_t size) = 0;
    virtual bool GetReservedSize(std::uint32_t& bytes) = 0;
    virtual bool TestFirmwareCapabilityBit10() = 0;
};

class CVbiosService : public IVbiosService {
public:
    static constexpr std::uint32_t kImageSize = 0x10000;

    CVbiosService(CKMDDev* device, const std::uint8_t* image) : m_pDevice(device), m_pImage(image) {}
    ~CVbiosService() override;
    CVbiosService(const CVbiosService&) = delete;
    CVbiosService& operator=(const CVbiosService&) = delete;

    bool Initialize() override;
    bool ReadDataTable(std::uint32_t id, void* destination, std::uint32_t length) override;
    bool ExecuteCmdTable(std::uint32_t id, void* parameterSpace) override;
    bool GetGavrelTableId(std::uint32_t& id) override;
    void SetGavrelTableOverride(const void* data, std::uint32_t size) override
    {
        m_pGavrelOverride = static_cast<const std::uint8_t*>(data);
        m_nOverrideSize = size;
    }
    bool GetReservedSize(std::uint32_t& bytes) override;
    bool TestFirmwareCapabilityBit10() override;

    const std::uint8_t* GetImage() const { return m_pImage; }
    // The table-id word (byte 60) of a firmware-information table of format revision 3, content revision
    // 3 or later; false otherwise.
    bool GetFirmwareInfoValue(std::uint32_t& value);
    // Null without an image, before Initialize, for an id without entry or an absent table.
    const std::uint8_t* GetDataTableAddress(std::uint32_t id);
    bool ExecuteBranoxCommand(BranoxParamBlock& block, std::uint32_t tableIndex);
    CKmdBranoxParserService* GetParserService() { return m_pParser; }

private:
    std::uint16_t u16(std::uint32_t offset) const;
    bool ReadFirmwareInfo(std::uint8_t (&info)[108]);

    CKMDDev* m_pDevice;
    const std::uint8_t* m_pImage;
    std::uint32_t m_nMasterDataList = 0; // offset from the image start; 0 before Initialize
    CKmdBranoxParserService* m_pParser = nullptr;
    const std::uint8_t* m_pGavrelOverride = nullptr;
    std::uint32_t m_nOverrideSize = 0;
};

// One-word holder of the SMU interface the loaders are handed.
class CSmuInterface;
void StoreHolderValue(void** holder, void* value);
