// IP index map and the built-in IP base tables. Only entries whose register bases this program relies
// on are carried: the Tarsa4x table in full, and for the other families (Tarsa2x, Tarsa3x, the SoCs, the accelerators) the
// security-processor and SMU blocks at 0x16000 that their mailboxes (0x16282/0x16292/0x1629A) and the
// boot-loader registers (0x1607A/0x1607B, 0x160B3/0x160B4) are addressed from.
#include "kmd/loaders/HwIpTable.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/loaders/DeviceTopology.h"

#include <mutex>
#include <optional>

namespace {

struct Run {
    std::uint32_t firstId, lastId;
    int firstIndex;
};
constexpr Run kRuns[] = {{1, 6, 4},      {10, 15, 10},   {16, 16, 17},   {17, 18, 19},   {19, 20, 22},   {24, 24, 24},
                         {28, 28, 25},   {32, 32, 26},   {34, 67, 27},   {70, 70, 61},   {80, 80, 62},   {89, 90, 63},
                         {100, 100, 65}, {108, 108, 66}, {124, 124, 67}, {128, 128, 68}, {144, 144, 69}, {150, 150, 70},
                         {168, 168, 71}, {170, 170, 72}, {176, 176, 73}, {216, 216, 74}, {255, 261, 75}, {271, 271, 16},
                         {272, 272, 18}, {274, 274, 21}};

// The security processor (hardware id 255) and SMU (hardware id 1) share the block at 0x16000.
HwIpRow mpRow(std::uint32_t major, std::uint32_t minor, std::uint32_t rev)
{
    return {{1, PackIp(255, major, minor, rev), {0x16000}}, {1, PackIp(1, major, minor, rev), {0x16000}}};
}

HwIpRow tarsa4xRow(bool tarsa44)
{
    auto v = [&](std::uint32_t a1, std::uint32_t b1, std::uint32_t c1, std::uint32_t a2, std::uint32_t b2,
                 std::uint32_t c2,
                 std::uint32_t id) { return tarsa44 ? PackIp(id, a2, b2, c2) : PackIp(id, a1, b1, c1); };
    return {
        {1, v(3, 3, 0, 6, 3, 1, 108), {0x0, 0x14, 0xD20, 0x10400}},
        {1, v(6, 5, 0, 6, 3, 1, 70), {0x0, 0x14, 0xD20, 0x10400}},
        {1, v(11, 0, 6, 14, 0, 2, 4), {0x16800, 0x16A00}},
        {1, v(12, 0, 1, 12, 0, 0, 11), {0x1260, 0xA000}},
        {1, v(2, 1, 0, 4, 1, 0, 34), {0x1A000}},
        {1, v(5, 0, 3, 7, 0, 0, 41), {0xF20}},
        {4, v(8, 7, 0, 8, 7, 0, 150), {0x14000}},
        {1, v(2, 1, 0, 4, 1, 0, 35), {0xC00}},
        {1, v(3, 7, 1, 3, 7, 1, 46), {0x7000}},
        {1, v(14, 0, 3, 14, 0, 2, 255), {0x16000}},
        {1, v(14, 0, 3, 14, 0, 2, 1), {0x16000, 0x16200}},
        {1, v(5, 2, 0, 5, 2, 0, 42), {0x1260, 0xA000}},
        {1, v(5, 2, 0, 5, 2, 0, 43), {0x1260, 0xA000}},
        {1, v(2, 2, 0, 2, 2, 0, 12), {0x7800, 0x7E00}},
        {1, v(3, 0, 0, 3, 0, 0, 271), {0x12, 0xC0, 0x34C0, 0x9000}},
    };
}

// The Tarsa2x graphics core (10.3.x by family) beside the shared security-processor and SMU block.
HwIpRow tarsa2xRow(std::uint32_t gcRevision)
{
    HwIpRow row = mpRow(11, 0, 7);
    row.push_back({1, PackIp(11, 10, 3, gcRevision), {0x1260, 0xA000}});
    return row;
}

// The KZ200: graphics core 9.4.2 with its die-configuration and hash-source blocks, five SDMA engines.
HwIpRow kz200Row()
{
    HwIpRow row = mpRow(13, 0, 2);
    row.push_back({1, PackIp(11, 9, 4, 2), {0x1260, 0xA000}});
    row.push_back({1, PackIp(4, 13, 0, 2), {0x16800}});
    row.push_back({1, PackIp(46, 7, 4, 0), {0x7000}});
    row.push_back({1, PackIp(42, 4, 4, 0), {0x4980}});
    row.push_back({1, PackIp(43, 4, 4, 0), {0x6180}});
    row.push_back({1, PackIp(256, 4, 4, 0), {0x0, 0x38000}});
    row.push_back({1, PackIp(257, 4, 4, 0), {0x0, 0x38800}});
    row.push_back({1, PackIp(258, 4, 4, 0), {0x0, 0x39000}});
    return row;
}

std::optional<HwIpRow> builtInRow(int familyCode)
{
    switch (familyCode) {
    case 3:
        return tarsa2xRow(0);
    case 4:
        return tarsa2xRow(2);
    case 5:
        return tarsa2xRow(4);
    case 6:
        return tarsa2xRow(5);
    case 11:
    case 12:
    case 18:
        return mpRow(13, 0, 0);
    case 8:
        return kz200Row();
    case 15:
    case 16:
    case 17:
    case 26:
        return mpRow(13, 0, 6);
    case 7:
    case 9:
    case 10:
    case 13:
        return mpRow(11, 0, 5);
    case 14:
    case 19:
    case 20:
    case 23:
    case 24:
    case 25:
        return mpRow(13, 0, 5);
    case 21:
        return tarsa4xRow(false);
    case 22:
        return tarsa4xRow(true);
    default:
        return std::nullopt;
    }
}

std::mutex g_testMutex;
std::map<int, HwIpRow> g_testRows;

} // namespace

int hw_ip_id_to_ip_index(std::uint32_t hwId)
{
    for (const auto& r : kRuns)
        if (hwId >= r.firstId && hwId <= r.lastId)
            return r.firstIndex + static_cast<int>(hwId - r.firstId);
    return 0;
}

void HwIpTable::InstallTableForTests(std::map<int, HwIpRow> rowsByFamily)
{
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_testRows = std::move(rowsByFamily);
}

bool HwIpTable::Rebuild()
{
    m_records.clear();
    const int code = m_pDevice ? m_pDevice->GetFamilyCode() : 0;
    {
        std::lock_guard<std::mutex> lock(g_testMutex);
        if (!g_testRows.empty()) {
            auto found = g_testRows.find(code);
            return found == g_testRows.end() || Decode(found->second);
        }
    }
    auto row = builtInRow(code);
    return !row || Decode(*row);
}

bool HwIpTable::Decode(const HwIpRow& row)
{
    if (row.size() > 20)
        return false;
    for (const auto& entry : row) {
        HwIpRecord record;
        const int index = hw_ip_id_to_ip_index(entry.packed >> 20);
        const std::uint32_t count = std::min<std::uint32_t>(entry.instanceCount, 10);
        record.words[0] = static_cast<std::uint32_t>(index);
        record.words[1] = count;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t* w = record.words + 2 + i * 17;
            w[0] = (entry.packed >> 13) & 0x7F;
            w[1] = (entry.packed >> 6) & 0x7F;
            w[2] = entry.packed & 0x3F;
            w[4] = 1;
            w[6] = 10;
            for (unsigned s = 0; s < 6; ++s) {
                const std::size_t at = i * 6 + s;
                w[9 + s] = at < entry.bases.size() ? entry.bases[at] : 0;
            }
        }
        m_records[index] = record;
    }
    return true;
}

const HwIpRecord* HwIpTable::Find(int ipIndex) const
{
    auto found = m_records.find(ipIndex);
    return found == m_records.end() ? nullptr : &found->second;
}

const HwIpRecord* HwIpTable::Require(int ipIndex) const
{
    const HwIpRecord* record = Find(ipIndex);
    if (!record) {
        const int code = m_pDevice ? m_pDevice->GetFamilyCode() : 0;
        kmd::Error() << "No hardware-IP entry for IP index " << ipIndex << " on family " << FamilyName(code)
                     << " (code " << code << ")" << std::endl;
    }
    return record;
}

const HwIpRecord* FindHwIpRecord(const HwIpTable* table, int ipIndex)
{
    return table ? table->Find(ipIndex) : nullptr;
}
