// The memory-channel performance monitor: event catalogue, counter selection, start, clear and reads of
// every channel's counter block, and four console reports. One class parameterised by the UMC register
// layout; CMcPerfMonitorUMC87 is the UMC 8.7 form, CMcPerfMonitor itself the UMC 8.10 form.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class CDevice;
class CRegControl;
class CRegAccessSeq;

struct McPerfEvent {
    std::string name;
    std::string description;
    std::uint32_t id = 0;
    std::uint32_t mask = 0;
};

class CMcPerfMonitor {
public:
    // The rows in which the two UMC layouts differ.
    struct Variant {
        std::uint32_t selectStride;
        std::uint32_t countStride;
        std::uint32_t controlWord;
        bool umc87;
        std::uint32_t bandwidthCapacity; // channels a bandwidth report holds
        std::uint32_t reportCapacity;    // channels the other reports hold
    };
    static const Variant kUmc87;
    static const Variant kUmc810;
    static constexpr std::uint32_t kChannelAccess = 6;

    // regs: select, count, control, clock counter, spare. umcEnabled: one byte per UMC, read at every use.
    CMcPerfMonitor(CDevice* device, CRegControl* regControl, const std::uint32_t* regs, std::uint32_t umcCount,
                   std::uint32_t channelsPerUmc, const std::uint8_t* umcEnabled, std::uint32_t countersPerChannel,
                   const Variant& variant = kUmc810);
    virtual ~CMcPerfMonitor() = default;

    // Points the monitor at another owner's enable bytes (a copied control's own).
    void SetUmcEnabled(const std::uint8_t* umcEnabled) { m_pUmcEnabled = umcEnabled; }

    void AddEvent(const McPerfEvent& event) { m_Events.push_back(event); }
    std::uint32_t GetEventCount() const { return static_cast<std::uint32_t>(m_Events.size()); }
    // Empty for an index past the table.
    std::string GetEventName(std::uint32_t index) const;
    std::string GetEventDescription(std::uint32_t index) const;

    bool SelectEventById(std::uint32_t channel, std::uint32_t counter, std::uint32_t eventId, std::uint32_t mode);
    // eventIndex -1 keeps the counter's event.
    bool SelectEventByIndex(std::uint32_t channel, std::uint32_t counter, std::int32_t eventIndex, std::uint32_t mode);
    // values[0] a channel mask, values[1 + i] the select value of counter i.
    bool StartCounters(const std::uint32_t* values);
    void ClearChannelCounters(std::uint32_t channel);
    bool ClearCounters(std::uint32_t channelMask);

    bool GetSelectedEvent(std::uint32_t counter, std::uint32_t* result);
    std::string GetSelectedEventName(std::uint32_t channel, std::uint32_t counter);
    std::string GetSelectedEventDescription(std::uint32_t channel, std::uint32_t counter);
    std::uint32_t GetCounterMode(std::uint32_t channel, std::uint32_t counter);
    std::uint64_t ReadCounter(std::uint32_t channel, std::uint32_t counter);
    std::uint64_t ReadClockCounterValue(std::uint32_t channel);
    bool ReadChannelCounters(std::uint32_t channel, std::uint32_t* words);
    bool ReadClockCounter(std::uint32_t channel, std::uint32_t* words);

    // Timed reports: seconds 1..4294; false with an Error line otherwise, or when the report cannot hold
    // every channel, or when the probe channel has no register window.
    bool ReportBandwidth(std::uint32_t seconds, std::uint32_t refreshEventId);
    bool ReportPowerDown(std::uint32_t seconds);
    bool ReportEdc(std::uint32_t channelMask);
    bool ReportClockCounters(std::uint32_t channelMask) { return ReportClockCounters(channelMask, 5); }
    bool ReportClockCounters(std::uint32_t channelMask, std::uint32_t counterCount);

    static std::string PadRight(const std::string& text, std::size_t width);
    static std::string TakeCell(const std::ostringstream& cell, std::size_t width);
    std::string FormatEdcRow(std::uint32_t channel, const std::uint64_t* counts) const;
    std::string FormatClockCounterRow(std::uint32_t channel, const std::uint64_t* counts, std::uint64_t clock,
                                      std::uint32_t counterCount) const;

protected:
    CRegAccessSeq* window(std::uint32_t channel) const;
    std::uint32_t read(std::uint32_t channel, std::uint32_t reg) const;
    void write(std::uint32_t channel, std::uint32_t reg, std::uint32_t value) const;
    std::uint32_t selectReg(std::uint32_t counter) const { return m_nSelectReg + m_variant.selectStride * counter; }
    std::uint32_t countReg(std::uint32_t counter) const { return m_nCounterReg + m_variant.countStride * counter; }
    std::uint32_t channelCount() const { return m_nUmcCount * m_nChannelsPerUmc; }
    bool umcEnabled(std::uint32_t channel) const;
    // Disabled UMCs' channels are skipped by the UMC 8.10 form only.
    bool skipped(std::uint32_t channel) const { return !m_variant.umc87 && !umcEnabled(channel); }
    std::uint32_t probeChannel() const { return m_variant.umc87 ? 0 : m_nFirstChannel; }
    int findEvent(std::uint32_t selectBits) const;
    bool checkTimedReport(const char* name, std::uint32_t seconds, std::uint32_t capacity) const;
    void wait(std::uint32_t seconds) const;

    CDevice* m_pDevice;
    std::uint32_t m_nSelectReg, m_nCounterReg, m_nControlReg, m_nClockCounterReg, m_nSpareReg;
    std::uint32_t m_nUmcCount, m_nChannelsPerUmc;
    const std::uint8_t* m_pUmcEnabled;
    std::uint32_t m_nCountersPerChannel;
    CRegControl* m_pRegControl;
    std::vector<McPerfEvent> m_Events;
    std::uint8_t m_nFirstChannel = 0;
    Variant m_variant;
};

class CMcPerfMonitorUMC87 : public CMcPerfMonitor {
public:
    CMcPerfMonitorUMC87(CDevice* device, CRegControl* regControl, const std::uint32_t* regs, std::uint32_t umcCount,
                        std::uint32_t channelsPerUmc, const std::uint8_t* umcEnabled, std::uint32_t countersPerChannel)
        : CMcPerfMonitor(device, regControl, regs, umcCount, channelsPerUmc, umcEnabled, countersPerChannel, kUmc87)
    {
    }
};
