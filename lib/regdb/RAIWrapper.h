// Register-description file choice per device and register lookup: CRAIWrapper and CRAIManager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class cCHIP;
class cREGISTER;

// Kind of an address space as the register lookup sees it.
enum RegSpaceKind : std::int32_t {
    REG_SPACE_NONE = 0,
    REG_SPACE_CFG = 1,
    REG_SPACE_MM = 2,
    REG_SPACE_IO = 3,
    REG_SPACE_INDIRECT = 4,
};

struct RegSpaceInfo {
    std::string name;
    std::int32_t kind = REG_SPACE_NONE;
    std::string indexSpace;
    std::string indexRegName;
    std::string indexFieldName;
    std::string dataSpace;
    std::string dataRegName;
    std::string dataFieldName;
};

struct FieldAlphaEntry {
    std::string name;
    std::int32_t value = 0;
};

// One opened register-description file of a chip and the lookups over it.
class CRAIWrapper {
public:
    // Replaces the chip-type detection (the ASIC detection table by default); null restores the default.
    using ChipTypeDetector = std::uint32_t (*)(std::uint16_t vendorId, std::uint16_t deviceId, std::uint16_t revision);
    static void SetChipTypeDetector(ChipTypeDetector detector);
    // The file name for a chip type and device id; empty when none fits.
    static std::string ChooseFileName(std::uint32_t chipType, std::uint32_t deviceId);
    // RAIPATH joined with the file name.
    static std::string BuildPath(const std::string& fileName);

    CRAIWrapper();
    virtual ~CRAIWrapper();
    CRAIWrapper(const CRAIWrapper&) = delete;
    CRAIWrapper& operator=(const CRAIWrapper&) = delete;

    bool OpenRAIFile(std::string path);
    bool OpenRAIByDeviceID(std::uint32_t vendorId, std::uint32_t deviceId);
    bool IsMatch(std::uint32_t vendorId, std::uint32_t deviceId) const;
    bool IsOpen() const { return m_pChip != nullptr; }
    const cCHIP* GetChip() const { return m_pChip; }
    const std::string& GetPath() const { return m_sPath; }

    cREGISTER* FindRegister(std::string space, std::string name);
    bool GetRegisterOffset(std::string space, std::string name, std::uint32_t& offset, int instance);
    bool GetFieldBitRange(std::string space, std::string name, std::string field, std::uint32_t& start,
                          std::uint32_t& end);
    bool GetFieldAlphaList(std::string space, std::string name, std::string field, std::vector<FieldAlphaEntry>& list);
    bool GetRegisterFieldNames(std::string space, std::string name, std::vector<std::string>& list);
    bool GetAddressSpaceList(std::vector<RegSpaceInfo>& list);
    bool GetAddressSpaceInfo(std::string name, RegSpaceInfo& info);
    bool GetBlockList(std::vector<std::string>& list);
    bool GetBlockRegisterList(std::string block, std::vector<std::string>& list);
    bool GetRegistersInSpace(std::string space, std::vector<std::string>& list);
    bool FindRegistersByText(std::string text, std::vector<std::pair<std::string, std::string>>& list);
    bool FindFieldsByText(std::string text, std::vector<std::pair<std::string, std::string>>& list);

    static std::string SafeString(const char* text);

private:
    void ClearCache();
    void BuildIndex();

    cCHIP* m_pChip = nullptr;
    std::string m_sPath;
    std::uint32_t m_nVendorId = 0;
    std::uint32_t m_nDeviceId = 0;
    std::string m_sCachedSpace;
    std::string m_sCachedName;
    cREGISTER* m_pCachedRegister = nullptr;
    // Registers by name in walk order (blocks in order, registers in order), built on the first lookup.
    bool m_bIndexed = false;
    std::unordered_map<std::string, std::vector<cREGISTER*>> m_index;
};

// The process-wide owner of the wrappers, one per PCI vendor and device id.
class CRAIManager {
public:
    static CRAIManager* GetInstance();
    virtual ~CRAIManager();

    // The wrapper of the ids, opened on the first request; throws std::runtime_error when none can be opened.
    CRAIWrapper* GetRAIWrapper(std::uint32_t vendorId, std::uint32_t deviceId, std::string fileName);

    // Tests only: deletes the manager and its wrappers; the next GetInstance builds a fresh one.
    static void ResetForTests();

private:
    CRAIManager() = default;
    std::vector<std::unique_ptr<CRAIWrapper>> m_wrappers;
};
