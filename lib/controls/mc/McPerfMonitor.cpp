// The memory-channel performance monitor of both UMC register layouts.
#include "controls/mc/McPerfMonitor.h"

#include <iomanip>
#include <ostream>

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "controls/RegControl.h"
#include "controls/mc/McOutput.h"
#include "platform/Platform.h"

const CMcPerfMonitor::Variant CMcPerfMonitor::kUmc87{1, 2, 0x8200003F, true, 16, 16};
const CMcPerfMonitor::Variant CMcPerfMonitor::kUmc810{3, 3, 0x82001FFF, false, 24, 16};

namespace {
constexpr std::size_t kFirstCell = 10;
constexpr std::size_t kCell = 19;
// The timed reports wait seconds * 1,000,000 microseconds in 32 bits.
constexpr std::uint32_t kMaxSeconds = 4294;

std::string hex64(std::uint64_t value, int digits)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(digits) << std::setfill('0') << value;
    return s.str();
}
} // namespace

CMcPerfMonitor::CMcPerfMonitor(CDevice* device, CRegControl* regControl, const std::uint32_t* regs,
                               std::uint32_t umcCount, std::uint32_t channelsPerUmc, const std::uint8_t* enabled,
                               std::uint32_t countersPerChannel, const Variant& variant)
    : m_pDevice(device), m_nSelectReg(regs[0]), m_nCounterReg(regs[1]), m_nControlReg(regs[2]),
      m_nClockCounterReg(regs[3]), m_nSpareReg(regs[4]), m_nUmcCount(umcCount), m_nChannelsPerUmc(channelsPerUmc),
      m_pUmcEnabled(enabled), m_nCountersPerChannel(countersPerChannel), m_pRegControl(regControl),
      m_variant(variant)
{
    if (!m_variant.umc87)
        for (std::uint32_t c = 0; c < channelCount() && c < 256; ++c)
            if (this->umcEnabled(c)) {
                m_nFirstChannel = static_cast<std::uint8_t>(c);
                break;
            }
}

bool CMcPerfMonitor::umcEnabled(std::uint32_t channel) const
{
    if (m_pUmcEnabled == nullptr || m_nChannelsPerUmc == 0)
        return false;
    const std::uint32_t umc = channel / m_nChannelsPerUmc;
    return umc < m_nUmcCount && m_pUmcEnabled[umc] != 0;
}

CRegAccessSeq* CMcPerfMonitor::window(std::uint32_t channel) const
{
    CRegAccessSeq* seq = nullptr;
    if (m_pRegControl == nullptr || channel > 255 ||
        !m_pRegControl->GetRegAccessSeq(kChannelAccess, seq, static_cast<std::uint8_t>(channel)))
        return nullptr;
    return seq;
}

std::uint32_t CMcPerfMonitor::read(std::uint32_t channel, std::uint32_t reg) const
{
    std::uint32_t value = 0;
    if (CRegAccessSeq* seq = window(channel))
        seq->ReadRegister32(reg, &value, false);
    return value;
}

void CMcPerfMonitor::write(std::uint32_t channel, std::uint32_t reg, std::uint32_t value) const
{
    if (CRegAccessSeq* seq = window(channel))
        seq->WriteRegister32(reg, value, false);
}

std::string CMcPerfMonitor::GetEventName(std::uint32_t index) const
{
    return index < m_Events.size() ? m_Events[index].name : std::string();
}

std::string CMcPerfMonitor::GetEventDescription(std::uint32_t index) const
{
    return index < m_Events.size() ? m_Events[index].description : std::string();
}

bool CMcPerfMonitor::SelectEventById(std::uint32_t channel, std::uint32_t counter, std::uint32_t eventId,
                                     std::uint32_t mode)
{
    CRegAccessSeq* seq = window(channel);
    if (seq == nullptr || counter >= m_nCountersPerChannel)
        return false;
    bool found = false;
    for (const McPerfEvent& e : m_Events)
        found = found || e.id == eventId;
    if (!found)
        return false;
    std::uint32_t qualifier = 0;
    if (m_variant.umc87)
        qualifier = mode == 0 ? 1 : mode == 1 ? 2 : 0;
    else
        qualifier = mode == 1 ? 1 : mode == 2 ? 2 : 0;
    std::uint32_t select = 0;
    seq->ReadRegister32(selectReg(counter), &select, false);
    select = (select & ~0x3FFu) | 0x80000000u | (eventId & 0xFF) | qualifier << 8;
    seq->WriteRegister32(selectReg(counter), select, false);
    seq->WriteRegister32(m_nControlReg, m_variant.controlWord, false);
    return true;
}

bool CMcPerfMonitor::SelectEventByIndex(std::uint32_t channel, std::uint32_t counter, std::int32_t eventIndex,
                                        std::uint32_t mode)
{
    CRegAccessSeq* seq = window(channel);
    if (seq == nullptr || counter >= m_nCountersPerChannel)
        return false;
    if (eventIndex != -1 && (eventIndex < 0 || static_cast<std::size_t>(eventIndex) >= m_Events.size()))
        return false;
    std::uint32_t select = 0;
    seq->ReadRegister32(selectReg(counter), &select, false);
    select |= 0x80000000u;
    if (eventIndex != -1)
        select = (select & ~0xFFu) | (m_Events[static_cast<std::size_t>(eventIndex)].id & 0xFF);
    int qualifier = -1;
    if (m_variant.umc87)
        qualifier = mode == 0 ? 1 : mode == 1 ? 2 : mode == 2 ? 0 : -1;
    else
        qualifier = mode == 1 ? 1 : mode == 2 ? 2 : mode == 0 ? 0 : -1;
    if (qualifier >= 0)
        select = (select & ~0x300u) | static_cast<std::uint32_t>(qualifier) << 8;
    seq->WriteRegister32(selectReg(counter), select, false);
    seq->WriteRegister32(m_nControlReg, m_variant.controlWord, false);
    seq->WriteRegister32(countReg(counter), 0, false);
    seq->WriteRegister32(countReg(counter) + 1, 0, false);
    return true;
}

bool CMcPerfMonitor::StartCounters(const std::uint32_t* values)
{
    if (values == nullptr)
        return false;
    for (std::uint32_t c = 0; c < channelCount(); ++c) {
        if (!(values[0] >> (c % 32) & 1) || skipped(c))
            continue;
        for (std::uint32_t i = 0; i < m_nCountersPerChannel; ++i)
            write(c, selectReg(i), values[1 + i] | 0x80000000u);
        write(c, m_nControlReg, m_variant.controlWord);
    }
    return true;
}

void CMcPerfMonitor::ClearChannelCounters(std::uint32_t channel)
{
    if (skipped(channel))
        return;
    for (std::uint32_t i = 0; i < m_nCountersPerChannel; ++i) {
        write(channel, countReg(i), 0);
        write(channel, countReg(i) + 1, 0);
    }
    write(channel, m_nClockCounterReg, 0);
    write(channel, m_nClockCounterReg + 1, 0);
}

bool CMcPerfMonitor::ClearCounters(std::uint32_t channelMask)
{
    for (std::uint32_t c = 0; c < channelCount(); ++c)
        if (channelMask >> (c % 32) & 1)
            ClearChannelCounters(c);
    return true;
}

int CMcPerfMonitor::findEvent(std::uint32_t selectBits) const
{
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].id == (selectBits & 0xFF))
            return static_cast<int>(i);
    return -1;
}

bool CMcPerfMonitor::GetSelectedEvent(std::uint32_t counter, std::uint32_t* result)
{
    if (result == nullptr || counter >= m_nCountersPerChannel)
        return false;
    const std::uint32_t select = read(m_variant.umc87 ? 255 : m_nFirstChannel, selectReg(counter));
    const int index = findEvent(select);
    if (index < 0)
        return false;
    result[0] = static_cast<std::uint32_t>(index);
    const std::uint32_t qualifier = (select >> 8) & 3;
    if (!m_variant.umc87 || qualifier != 3)
        result[1] = qualifier;
    return true;
}

std::string CMcPerfMonitor::GetSelectedEventName(std::uint32_t channel, std::uint32_t counter)
{
    if (skipped(channel) || counter >= m_nCountersPerChannel)
        return {};
    const int index = findEvent(read(channel, selectReg(counter)));
    return index < 0 ? std::string() : m_Events[static_cast<std::size_t>(index)].name;
}

std::string CMcPerfMonitor::GetSelectedEventDescription(std::uint32_t channel, std::uint32_t counter)
{
    if (skipped(channel) || counter >= m_nCountersPerChannel)
        return {};
    const int index = findEvent(read(channel, selectReg(counter)));
    return index < 0 ? std::string() : m_Events[static_cast<std::size_t>(index)].description;
}

std::uint32_t CMcPerfMonitor::GetCounterMode(std::uint32_t channel, std::uint32_t counter)
{
    if (skipped(channel))
        return 1;
    const std::uint32_t bits = (read(channel, selectReg(counter)) >> 8) & 3;
    if (m_variant.umc87)
        return bits == 1 ? 0 : bits == 2 ? 1 : 2;
    return bits == 1 ? 1 : bits == 2 ? 2 : 0;
}

std::uint64_t CMcPerfMonitor::ReadCounter(std::uint32_t channel, std::uint32_t counter)
{
    if (skipped(channel))
        return 0;
    const std::uint64_t low = read(channel, countReg(counter));
    const std::uint64_t high = read(channel, countReg(counter) + 1);
    return high << 32 | low;
}

std::uint64_t CMcPerfMonitor::ReadClockCounterValue(std::uint32_t channel)
{
    if (skipped(channel))
        return 0;
    const std::uint64_t low = read(channel, m_nClockCounterReg);
    const std::uint64_t high = read(channel, m_nClockCounterReg + 1);
    return high << 32 | low;
}

bool CMcPerfMonitor::ReadChannelCounters(std::uint32_t channel, std::uint32_t* words)
{
    if (words == nullptr)
        return false;
    for (std::uint32_t i = 0; i < m_nCountersPerChannel; ++i) {
        words[2 * i] = skipped(channel) ? 0 : read(channel, countReg(i));
        words[2 * i + 1] = skipped(channel) ? 0 : read(channel, countReg(i) + 1);
    }
    return true;
}

bool CMcPerfMonitor::ReadClockCounter(std::uint32_t channel, std::uint32_t* words)
{
    if (words == nullptr)
        return false;
    words[0] = skipped(channel) ? 0 : read(channel, m_nClockCounterReg);
    words[1] = skipped(channel) ? 0 : read(channel, m_nClockCounterReg + 1);
    return true;
}

std::string CMcPerfMonitor::PadRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string CMcPerfMonitor::TakeCell(const std::ostringstream& cell, std::size_t width)
{
    return PadRight(cell.str(), width);
}

namespace {
// Cells of one report line.
class Line {
public:
    template <class T> Line& cell(const T& value, std::size_t width)
    {
        m_cell.str({});
        m_cell << value;
        m_line << CMcPerfMonitor::TakeCell(m_cell, width);
        return *this;
    }
    std::string end()
    {
        m_line << "\n";
        return m_line.str();
    }

private:
    std::ostringstream m_cell, m_line;
};

std::string ppm(std::uint64_t errors, std::uint64_t total)
{
    const float value = static_cast<float>(errors * 1000000ull) / static_cast<float>(total);
    std::ostringstream s;
    s << std::setw(16) << std::setfill('0') << std::right << value;
    return s.str();
}
} // namespace

std::string CMcPerfMonitor::FormatEdcRow(std::uint32_t channel, const std::uint64_t* counts) const
{
    Line line;
    line.cell(channel, kFirstCell)
        .cell(hex64(counts[0], 16), kCell)
        .cell(hex64(counts[1], 16), kCell)
        .cell(ppm(counts[1], counts[0]), kCell)
        .cell(hex64(counts[2], 16), kCell)
        .cell(hex64(counts[3], 16), kCell)
        .cell(ppm(counts[3], counts[2]), kCell);
    return line.end();
}

std::string CMcPerfMonitor::FormatClockCounterRow(std::uint32_t channel, const std::uint64_t* counts,
                                                  std::uint64_t clock, std::uint32_t counterCount) const
{
    Line line;
    line.cell(channel, kFirstCell);
    for (std::uint32_t i = 0; i < counterCount; ++i)
        line.cell(hex64(counts[i], 16), kCell);
    std::string text = hex64(clock & 0xFFFFFFFFFFFFull, 14);
    if (clock >> 48 & 1)
        text += "(O)";
    line.cell(text, kCell);
    return line.end();
}

bool CMcPerfMonitor::checkTimedReport(const char* name, std::uint32_t seconds, std::uint32_t capacity) const
{
    auto& log = CToolLog::Instance();
    if (seconds == 0 || seconds > kMaxSeconds) {
        log.Error << "CMcPerfMonitor::" << name << "() - a wait of " << seconds << " s is not supported" << std::endl;
        return false;
    }
    if (channelCount() > capacity) {
        log.Error << "CMcPerfMonitor::" << name << "() - " << channelCount() << " channels are more than the report holds"
                  << std::endl;
        return false;
    }
    return true;
}

void CMcPerfMonitor::wait(std::uint32_t seconds) const
{
    hvx::platform::Platform::current().clock().sleepMicroseconds(std::uint64_t(seconds * 1000000u));
}

bool CMcPerfMonitor::ReportBandwidth(std::uint32_t seconds, std::uint32_t refreshEventId)
{
    if (!checkTimedReport("ReportBandwidth", seconds, m_variant.bandwidthCapacity))
        return false;
    const std::uint32_t probe = probeChannel();
    if (window(probe) == nullptr)
        return false;
    int refresh = -1;
    for (std::uint32_t i = 0; i < m_nCountersPerChannel && refresh < 0; ++i)
        if ((read(probe, selectReg(i)) & 0xFF) == refreshEventId)
            refresh = static_cast<int>(i);
    std::ostream& out = hvx::mc::Out();
    std::ostringstream table;
    Line header;
    header.cell("Channel", kFirstCell).cell("Memory Clock(MHz)", kCell);
    if (refresh >= 0)
        header.cell("Refresh Interval(ns)", kCell);
    table << header.end();
    out << "Waiting for " << seconds << " seconds, accumulating counters...\n";
    out.flush();
    const std::uint32_t n = channelCount();
    std::vector<std::uint64_t> clock0(n), clock1(n), count0(n), count1(n);
    for (std::uint32_t c = 0; c < n; ++c) {
        clock0[c] = ReadClockCounterValue(c);
        if (refresh >= 0)
            count0[c] = ReadCounter(c, static_cast<std::uint32_t>(refresh));
    }
    wait(seconds);
    for (std::uint32_t c = 0; c < n; ++c) {
        clock1[c] = ReadClockCounterValue(c);
        if (refresh >= 0)
            count1[c] = ReadCounter(c, static_cast<std::uint32_t>(refresh));
    }
    for (std::uint32_t c = 0; c < n; ++c) {
        if (!umcEnabled(c))
            continue;
        Line row;
        row.cell(c, kFirstCell);
        const double mhz = static_cast<double>(clock1[c] - clock0[c]) / seconds / 1000000.0;
        if (mhz > 0)
            row.cell(mhz, kCell);
        else
            row.cell("Failed!", kCell);
        if (refresh >= 0) {
            const std::uint64_t delta = count1[c] - count0[c];
            const double interval = delta == 0 ? 0 : seconds / static_cast<double>(delta) * 1000000000.0;
            if (interval > 0)
                row.cell(interval, kCell);
            else
                row.cell("Failed!", kCell);
        }
        table << row.end();
    }
    out << table.str() << "\n";
    out.flush();
    return true;
}

bool CMcPerfMonitor::ReportPowerDown(std::uint32_t seconds)
{
    if (!checkTimedReport("ReportPowerDown", seconds, m_variant.reportCapacity))
        return false;
    const std::uint32_t probe = probeChannel();
    if (window(probe) == nullptr)
        return false;
    int found[3] = {-1, -1, -1}; // refresh (37), power-down (68), power-down clocks (27)
    static constexpr std::uint32_t kEvents[3] = {37, 68, 27};
    for (std::uint32_t i = 0; i < m_nCountersPerChannel; ++i) {
        const std::uint32_t event = read(probe, selectReg(i)) & 0xFF;
        for (int k = 0; k < 3; ++k)
            if (found[k] < 0 && event == kEvents[k]) {
                found[k] = static_cast<int>(i);
                break;
            }
    }
    static constexpr const char* kTitles[3] = {"Refresh Interval(ns)", "pwrdown interval(ns)", "ratio(pwrdown/CLK)"};
    std::ostream& out = hvx::mc::Out();
    std::ostringstream table;
    Line header;
    header.cell("Channel", kFirstCell).cell("Memory Clock(MHz)", kCell);
    for (int k = 0; k < 3; ++k)
        if (found[k] >= 0)
            header.cell(kTitles[k], kCell);
    table << header.end();
    out << "Waiting for " << seconds << " seconds, accumulating counters...\n";
    out.flush();
    const std::uint32_t n = channelCount();
    std::vector<std::uint64_t> start(n * 4), end(n * 4);
    auto sample = [&](std::vector<std::uint64_t>& into) {
        for (std::uint32_t c = 0; c < n; ++c) {
            into[c * 4] = ReadClockCounterValue(c);
            for (int k = 0; k < 3; ++k)
                if (found[k] >= 0)
                    into[c * 4 + 1 + k] = ReadCounter(c, static_cast<std::uint32_t>(found[k]));
        }
    };
    sample(start);
    wait(seconds);
    sample(end);
    for (std::uint32_t c = 0; c < n; ++c) {
        if (!umcEnabled(c))
            continue;
        auto delta = [&](int k) { return static_cast<double>(end[c * 4 + k] - start[c * 4 + k]); };
        Line row;
        row.cell(c, kFirstCell);
        const double mhz = delta(0) / seconds / 1000000.0;
        if (mhz > 0)
            row.cell(mhz, kCell);
        else
            row.cell("Failed!", kCell);
        for (int k = 0; k < 2; ++k)
            if (found[k] >= 0)
                row.cell(delta(1 + k) == 0 ? 0.0 : seconds / delta(1 + k) * 1000000000.0, kCell);
        if (found[2] >= 0)
            row.cell(delta(0) == 0 ? 0.0 : delta(3) / delta(0), kCell);
        table << row.end();
    }
    out << table.str() << "\n";
    out.flush();
    return true;
}

bool CMcPerfMonitor::ReportEdc(std::uint32_t channelMask)
{
    if (channelCount() > m_variant.reportCapacity) {
        CToolLog::Instance().Error << "CMcPerfMonitor::ReportEdc() - " << channelCount()
                                   << " channels are more than the report holds" << std::endl;
        return false;
    }
    std::ostringstream table;
    Line header;
    header.cell("Channel", kFirstCell);
    for (const char* title : {"READ", "REDC", "REDC PPM", "WRITE", "WEDC", "WEDC PPM"})
        header.cell(title, kCell);
    table << header.end();
    for (std::uint32_t c = 0; c < channelCount(); ++c) {
        if (!(channelMask >> (c % 32) & 1) || !umcEnabled(c))
            continue;
        std::uint64_t counts[4];
        for (std::uint32_t i = 0; i < 4; ++i)
            counts[i] = ReadCounter(c, i);
        table << FormatEdcRow(c, counts);
    }
    std::ostream& out = hvx::mc::Out();
    out << table.str() << "\n";
    out.flush();
    return true;
}

bool CMcPerfMonitor::ReportClockCounters(std::uint32_t channelMask, std::uint32_t counterCount)
{
    if (m_variant.umc87)
        counterCount = 5;
    if (channelCount() > m_variant.reportCapacity || counterCount > m_nCountersPerChannel) {
        CToolLog::Instance().Error << "CMcPerfMonitor::ReportClockCounters() - more channels or counters than the "
                                      "report holds"
                                   << std::endl;
        return false;
    }
    std::ostringstream table;
    Line header;
    header.cell("Channel", kFirstCell);
    for (std::uint32_t k = 1; k <= counterCount; ++k)
        header.cell("Counter" + std::to_string(k), kCell);
    header.cell("Clock Counter", kCell);
    table << header.end();
    std::vector<std::uint64_t> counts(counterCount);
    for (std::uint32_t c = 0; c < channelCount(); ++c) {
        if (!(channelMask >> (c % 32) & 1) || !umcEnabled(c))
            continue;
        for (std::uint32_t i = 0; i < counterCount; ++i)
            counts[i] = ReadCounter(c, i);
        table << FormatClockCounterRow(c, counts.data(), ReadClockCounterValue(c), counterCount);
    }
    std::ostream& out = hvx::mc::Out();
    out << table.str() << "\n";
    out.flush();
    return true;
}
