// Result record of USB and 10G Ethernet receiver margining: timing and voltage margins and steps, eye
// details and free text, lane by lane.
#pragma once

#include "controls/margin/MarginResults.h"

#include <cstdint>
#include <map>
#include <vector>

struct UsbMarginValue {
    std::int32_t first = 0;
    float second = 0.0f;
};

struct UsbMarginSteps {
    std::int32_t first = 0;
    std::uint32_t second = 0;
};

class USBPortMarginResult {
public:
    USBPortMarginResult() = default;
    USBPortMarginResult(const USBPortMarginResult&) = delete;
    USBPortMarginResult& operator=(const USBPortMarginResult&) = delete;
    virtual ~USBPortMarginResult() = default;

    virtual void AddTimingMargin(std::uint8_t lane, UsbMarginValue value);
    virtual bool GetTimingMargins(std::uint8_t lane, std::vector<UsbMarginValue>& out);
    virtual void AddTimingSteps(std::uint8_t lane, UsbMarginSteps value);
    virtual bool GetTimingSteps(std::uint8_t lane, std::vector<UsbMarginSteps>& out);
    virtual void AddLaneDetail(std::uint8_t lane, const MarginLaneDetail& detail);
    virtual bool GetLaneDetails(std::uint8_t lane, std::vector<MarginLaneDetail>& out);
    virtual void AddLaneTextPair(std::uint8_t lane, const MarginTextPair& pair);
    virtual bool GetLaneTextPairs(std::uint8_t lane, std::vector<MarginTextPair>& out);
    virtual void AddVoltageMargin(std::uint8_t lane, UsbMarginValue value);
    virtual bool GetVoltageMargins(std::uint8_t lane, std::vector<UsbMarginValue>& out);
    virtual void AddVoltageSteps(std::uint8_t lane, UsbMarginSteps value);
    virtual bool GetVoltageSteps(std::uint8_t lane, std::vector<UsbMarginSteps>& out);
    // Empties the lane's lists in every table where it has one; the lanes keep their (empty) lists.
    virtual void ClearLane(std::uint8_t lane);

protected:
    std::map<std::uint8_t, std::vector<UsbMarginValue>> m_timingMargins;
    std::map<std::uint8_t, std::vector<UsbMarginSteps>> m_timingSteps;
    std::map<std::uint8_t, std::vector<MarginLaneDetail>> m_details;
    std::map<std::uint8_t, std::vector<MarginTextPair>> m_texts;
    std::map<std::uint8_t, std::vector<UsbMarginValue>> m_voltageMargins;
    std::map<std::uint8_t, std::vector<UsbMarginSteps>> m_voltageSteps;
};

// The 10G Ethernet record: margins, steps, eye details and text, accumulated over every run.
class XGBEPortMarginResult {
public:
    XGBEPortMarginResult() = default;
    XGBEPortMarginResult(const XGBEPortMarginResult&) = delete;
    XGBEPortMarginResult& operator=(const XGBEPortMarginResult&) = delete;
    virtual ~XGBEPortMarginResult() = default;

    virtual void AddMargin(std::uint8_t lane, UsbMarginValue value);
    virtual bool GetMargins(std::uint8_t lane, std::vector<UsbMarginValue>& out);
    virtual void AddSteps(std::uint8_t lane, UsbMarginSteps value);
    virtual bool GetSteps(std::uint8_t lane, std::vector<UsbMarginSteps>& out);
    virtual void AddLaneDetail(std::uint8_t lane, const MarginLaneDetail& detail);
    virtual bool GetLaneDetails(std::uint8_t lane, std::vector<MarginLaneDetail>& out);
    virtual void AddLaneTextPair(std::uint8_t lane, const MarginTextPair& pair);
    virtual bool GetLaneTextPairs(std::uint8_t lane, std::vector<MarginTextPair>& out);

protected:
    std::map<std::uint8_t, std::vector<UsbMarginValue>> m_margins;
    std::map<std::uint8_t, std::vector<UsbMarginSteps>> m_steps;
    std::map<std::uint8_t, std::vector<MarginLaneDetail>> m_details;
    std::map<std::uint8_t, std::vector<MarginTextPair>> m_texts;
};
