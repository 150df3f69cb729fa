// The hardware-IP table of a bring-up device: IP index -> IP record (versions and register-segment bases),
// decoded from the family's built-in IP base table.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CKMDDev;

constexpr int OSK_IP_INDEX = 75;

// 172 words: IP index, instance count, then ten instances of 17 words (major, minor, revision, 0, 1, 0,
// 10, 0, 0, segment bases 0-5, 0, 0). Stored in a 692-byte slot.
struct HwIpRecord {
    std::uint32_t words[173] = {};
    std::uint32_t ipIndex() const { return words[0]; }
    std::uint32_t instanceCount() const { return words[1]; }
    std::uint32_t major(unsigned i) const { return words[2 + i * 17]; }
    std::uint32_t minor(unsigned i) const { return words[2 + i * 17 + 1]; }
    std::uint32_t revision(unsigned i) const { return words[2 + i * 17 + 2]; }
    std::uint32_t segmentBase(unsigned i, unsigned s) const { return words[2 + i * 17 + 9 + s]; }
};
static_assert(sizeof(HwIpRecord) == 692, "an IP record slot is 692 bytes");

// One entry of a built-in IP base table.
struct HwIpEntry {
    std::uint32_t instanceCount;
    std::uint32_t packed;             // bits 20-31 hardware IP id, 13-19 major, 6-12 minor, 0-5 revision
    std::vector<std::uint32_t> bases; // six per instance; missing ones read 0
};
using HwIpRow = std::vector<HwIpEntry>;

constexpr std::uint32_t PackIp(std::uint32_t hwId, std::uint32_t major, std::uint32_t minor, std::uint32_t rev)
{
    return (hwId << 20) | (major << 13) | (minor << 6) | rev;
}

// The program's IP index of a 12-bit hardware IP id; 0 for ids not listed.
int hw_ip_id_to_ip_index(std::uint32_t hwId);

class HwIpTable {
public:
    explicit HwIpTable(CKMDDev* device) : m_pDevice(device) {}

    // Empties the table and fills it from the family's row; false only for a row the decoder refuses.
    bool Rebuild();
    // Decodes one row (more than 20 entries: false, nothing changed).
    bool Decode(const HwIpRow& row);
    const HwIpRecord* Find(int ipIndex) const;
    // The record of an index the caller needs; null with an Error line naming index and family.
    const HwIpRecord* Require(int ipIndex) const;
    std::size_t size() const { return m_records.size(); }

    // Tests only: rows that replace the built-in table of every family (empty restores it).
    static void InstallTableForTests(std::map<int, HwIpRow> rowsByFamily);

private:
    CKMDDev* m_pDevice;
    std::map<int, HwIpRecord> m_records;
};

const HwIpRecord* FindHwIpRecord(const HwIpTable* table, int ipIndex);
