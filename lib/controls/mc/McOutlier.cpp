// The outlier collector's base: the fold of the stored samples into per-lane histograms and the report.
#include "controls/mc/McOutlier.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "access/ToolLog.h"

namespace {

// One table of lane entries: its lanes per channel, first index, summary label and raw column names.
struct LaneTable {
    std::uint32_t lanes;
    std::uint32_t first;
    const char* label;  // summary label; DQ tables add the byte digit and L/H
    const char* prefix; // raw heading prefix
    const char* name;   // raw heading name; DQ lanes add a hex digit
    bool dq;
};

// In index order; the Rx tables are the first eight, the Tx tables the other sixteen.
constexpr LaneTable kTables[] = {
    {32, 0, "Rx0DqB", "R0", "Dq", true},        {4, 256, "Rx0Dbi  ", "R0", "Dbi", false},
    {4, 288, "Rx0Wck  ", "R0", "Wck", false},   {4, 320, "Rx0Edc  ", "R0", "Edc", false},
    {32, 352, "Rx1DqB", "R1", "Dq", true},      {4, 608, "Rx1Dbi  ", "R1", "Dbi", false},
    {4, 640, "Rx1Wck  ", "R1", "Wck", false},   {4, 672, "Rx1Edc  ", "R1", "Edc", false},
    {32, 704, "Tx0DqB", "T0", "Dq", true},      {4, 960, "Tx0Dbi  ", "T0", "Dbi", false},
    {4, 992, nullptr, "T0", "Wck", false},      {4, 1024, nullptr, "T0", "Edc", false},
    {2, 1056, "Tx0Ck   ", "T0", "Ck", false},   {8, 1072, "Tx0Adr", "T0", "Ad", false},
    {4, 1136, "Tx0ACmd ", "T0", "AC", false},   {4, 1168, "Tx0Cmd  ", "T0", "Cmd", false},
    {32, 1200, "Tx1DqB", "T1", "Dq", true},     {4, 1456, "Tx1Dbi  ", "T1", "Dbi", false},
    {4, 1488, nullptr, "T1", "Wck", false},     {4, 1520, nullptr, "T1", "Edc", false},
    {2, 1552, "Tx1Ck   ", "T1", "Ck", false},   {8, 1568, "Tx1Adr", "T1", "Ad", false},
    {4, 1632, "Tx1ACmd ", "T1", "AC", false},   {4, 1664, "Tx1Cmd  ", "T1", "Cmd", false},
};
constexpr std::uint32_t kRxTables = 8;
constexpr std::uint32_t kTableCount = sizeof(kTables) / sizeof(kTables[0]);
constexpr std::uint32_t kAddressTables[] = {13, 21};

std::uint32_t entryIndex(const LaneTable& table, std::uint32_t channel, std::uint32_t lane)
{
    return table.first + channel * table.lanes + lane;
}

std::string banner(std::uint32_t channel)
{
    if (channel > 5)
        return {};
    const std::string cell = "MCD" + std::to_string(channel);
    std::string line = "  " + cell;
    for (int i = 1; i < 16; ++i)
        line += " -- " + cell;
    return line + "  ";
}

void appendField(std::string& line, std::int64_t value, std::size_t width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*lld", static_cast<int>(width), static_cast<long long>(value));
    line += text;
}

std::string rawHeading(std::uint32_t tableBegin, std::uint32_t tableEnd)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string line = " ";
    for (std::uint32_t t = tableBegin; t < tableEnd; ++t) {
        for (std::uint32_t k = 0; k < kTables[t].lanes; ++k) {
            std::string cell = std::string(kTables[t].prefix) + kTables[t].name;
            if (kTables[t].dq)
                cell += kHex[k % 16];
            else
                cell += std::to_string(k);
            cell.resize(6, ' ');
            line += cell;
        }
    }
    return line;
}

} // namespace

CMcOutlier::CMcOutlier(CDevice* device, const char*, bool) : device(device)
{
    std::memset(histograms, 0, sizeof histograms);
    edgeRows = false;
}

CMcOutlier::~CMcOutlier() = default;

void CMcOutlier::AccumulateHistograms()
{
    // A table's entries of channels 0..n-1 are one contiguous range of indexes.
    const std::uint32_t channels = reportedChannels();
    for (const OutlierSample& sample : samples) {
        for (const LaneTable& table : kTables) {
            const std::uint32_t end = table.first + channels * table.lanes;
            for (std::uint32_t index = table.first; index < end; ++index) {
                const std::uint32_t code = static_cast<std::uint32_t>(sample.values[index]);
                if (code < kCodes)
                    ++histograms[index][code];
            }
        }
    }
}

std::int32_t CMcOutlier::DelayDistance(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    const std::uint32_t x = (c - a) & 63u;
    const std::uint32_t y = (d - b) & 63u;
    const std::uint32_t up = (y - x) & 63u;
    const std::uint32_t down = (x - y) & 63u;
    return static_cast<std::int32_t>(up < down ? up : down);
}

bool CMcOutlier::WriteReport()
{
    AccumulateHistograms();
    const bool append = sampleCounter > kBlockSamples && rawRows;
    std::FILE* file = std::fopen(fileName, append ? "a" : "w");
    if (!file) {
        CToolLog::Instance().Error << "CMcOutlier::WriteReport() - cannot open the report file " << fileName
                                   << std::endl;
        return false;
    }
    auto put = [file](const std::string& line) {
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
    };
    const std::uint32_t channels = reportedChannels();

    // The bucket summary: five code ranges per lane, four lanes to a row.
    auto bucketRow = [&](const std::string& label, const LaneTable& table, std::uint32_t channel,
                         std::uint32_t firstLane, std::uint32_t laneCount) {
        static const std::int32_t kBuckets[6] = {0, 6, 10, 11, 16, 64};
        std::string line = label;
        for (std::uint32_t k = firstLane; k < firstLane + laneCount; ++k) {
            const std::int32_t* row = histograms[entryIndex(table, channel, k)];
            for (int b = 0; b < 5; ++b) {
                std::int64_t sum = 0;
                for (std::int32_t code = kBuckets[b]; code < kBuckets[b + 1]; ++code)
                    sum += row[code];
                line += ' ';
                appendField(line, sum, 5);
            }
        }
        if (laneCount < 4)
            line.append(30 * (4 - laneCount), ' ');
        put(line);
    };
    for (std::uint32_t c = 0; c < channels; ++c) {
        put(banner(c));
        put("BitField           Value 0                       Value 1                       Value 2                 "
            "      Value 3            ");
        put(" Value    0-5   6-9    A    B-F  10-3F  0-5   6-9    A    C-F  10-3F  0-5   6-9    A    C-F  10-3F  "
            "0-5   6-9    A    C-F  10-3F");
        for (std::uint32_t t = 0; t < kTableCount; ++t) {
            const LaneTable& table = kTables[t];
            if (!table.label)
                continue;
            const bool address = t == kAddressTables[0] || t == kAddressTables[1];
            if (table.dq || address) {
                for (std::uint32_t first = 0; first < table.lanes; first += 4) {
                    std::string label = table.label;
                    if (table.dq)
                        label += std::to_string(first / 8);
                    label += (first % 8) < 4 ? "L" : "H";
                    label.resize(8, ' ');
                    bucketRow(label, table, c, first, 4);
                }
            } else {
                bucketRow(table.label, table, c, 0, table.lanes);
            }
        }
        put("");
    }

    // The raw rows: every sample's codes, with its edge pairs below when edgeRows is set.
    auto rawSection = [&](std::uint32_t channel, std::uint32_t tableBegin, std::uint32_t tableEnd) {
        put(banner(channel));
        put(rawHeading(tableBegin, tableEnd));
        auto row = [&](char lead, const OutlierSample& sample, int edge) {
            std::string line(1, lead);
            for (std::uint32_t t = tableBegin; t < tableEnd; ++t) {
                for (std::uint32_t k = 0; k < kTables[t].lanes; ++k) {
                    const std::uint32_t index = entryIndex(kTables[t], channel, k);
                    appendField(line, edge < 0 ? sample.values[index] : sample.edges[index][edge], 5);
                    line += ' ';
                }
            }
            put(line);
        };
        for (const OutlierSample& sample : samples) {
            row(' ', sample, -1);
            if (edgeRows) {
                row('^', sample, 0);
                row('v', sample, 1);
            }
        }
        put("");
    };
    if (rawRows && channels != 0) {
        for (std::uint32_t c = 0; c < channels; ++c)
            rawSection(c, 0, kRxTables);
        for (std::uint32_t c = 0; c < channels; ++c)
            rawSection(c, kRxTables, kTableCount);
    }
    std::fclose(file);
    return true;
}
