// The EDC-injection and training-time control of a memory controller: read and write error injection,
// the longest training time, channel and sub-channel names, the training-quality check and the training
// counts. No device class makes one; the flat interface answers "not supported" without it.
#pragma once

#include <cstdint>
#include <string>

class CEdcInjectionControl {
public:
    virtual ~CEdcInjectionControl() = default;
    // Injection settings (counter, channel); false when the controller refuses.
    virtual bool GetEDCReadErrorInjection(std::uint32_t& counter, std::uint32_t& channel) = 0;
    virtual bool SetEDCReadErrorInjection(std::uint32_t counter, std::uint32_t channel) = 0;
    virtual bool GetEDCWriteErrorInjection(std::uint32_t& counter, std::uint32_t& channel) = 0;
    virtual bool SetEDCWriteErrorInjection(std::uint32_t counter, std::uint32_t channel) = 0;
    // The longest recorded training time and the XCLK period.
    virtual bool GetMaxTrainingTime(std::uint32_t& time, std::uint32_t& xclkPeriod) = 0;
    virtual bool ResetMaxTrainingTime() = 0;
    virtual std::uint32_t GetChannels() = 0;
    virtual std::string GetChannelName(std::uint32_t channel) = 0;
    virtual std::string GetSubChannelName(std::uint32_t subChannel) = 0;
    // Control 1 the quality-check size, 2 its enable.
    virtual void SetQualityCheckControl(std::uint32_t control, std::uint32_t channel, std::uint32_t value) = 0;
    virtual std::uint32_t GetQualityCheckControl(std::uint32_t control, std::uint32_t channel) = 0;
    // Type 1 trainings, 2 retrainings.
    virtual std::uint32_t GetTrainingCount(std::uint32_t channel, std::uint32_t type) = 0;
    virtual void ResetTrainingCount(std::uint32_t channel, std::uint32_t type) = 0;
    // Counter 1 failures, 2 failing DATA bits, 3 failing EDC bits, 4 failing DBI bits.
    virtual std::uint32_t GetQualityCheckCounter(std::uint32_t subChannel, std::uint32_t counter) = 0;
    virtual void ResetQualityCheckCounter(std::uint32_t subChannel, std::uint32_t counter) = 0;
};
