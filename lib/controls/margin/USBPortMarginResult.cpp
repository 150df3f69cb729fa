#include "controls/margin/USBPortMarginResult.h"

namespace {

template <typename Map, typename Value>
void append(Map& map, std::uint8_t lane, const Value& value)
{
    map[lane].push_back(value);
}

template <typename Map, typename List>
bool copyOut(const Map& map, std::uint8_t lane, List& out)
{
    auto found = map.find(lane);
    if (found == map.end())
        return false;
    out = found->second;
    return true;
}

template <typename Map>
void clear(Map& map, std::uint8_t lane)
{
    auto found = map.find(lane);
    if (found != map.end())
        found->second.clear();
}

} // namespace

void USBPortMarginResult::AddTimingMargin(std::uint8_t lane, UsbMarginValue value) { append(m_timingMargins, lane, value); }
bool USBPortMarginResult::GetTimingMargins(std::uint8_t lane, std::vector<UsbMarginValue>& out)
{
    return copyOut(m_timingMargins, lane, out);
}
void USBPortMarginResult::AddTimingSteps(std::uint8_t lane, UsbMarginSteps value) { append(m_timingSteps, lane, value); }
bool USBPortMarginResult::GetTimingSteps(std::uint8_t lane, std::vector<UsbMarginSteps>& out)
{
    return copyOut(m_timingSteps, lane, out);
}
void USBPortMarginResult::AddLaneDetail(std::uint8_t lane, const MarginLaneDetail& detail) { append(m_details, lane, detail); }
bool USBPortMarginResult::GetLaneDetails(std::uint8_t lane, std::vector<MarginLaneDetail>& out)
{
    return copyOut(m_details, lane, out);
}
void USBPortMarginResult::AddLaneTextPair(std::uint8_t lane, const MarginTextPair& pair) { append(m_texts, lane, pair); }
bool USBPortMarginResult::GetLaneTextPairs(std::uint8_t lane, std::vector<MarginTextPair>& out)
{
    return copyOut(m_texts, lane, out);
}
void USBPortMarginResult::AddVoltageMargin(std::uint8_t lane, UsbMarginValue value) { append(m_voltageMargins, lane, value); }
bool USBPortMarginResult::GetVoltageMargins(std::uint8_t lane, std::vector<UsbMarginValue>& out)
{
    return copyOut(m_voltageMargins, lane, out);
}
void USBPortMarginResult::AddVoltageSteps(std::uint8_t lane, UsbMarginSteps value) { append(m_voltageSteps, lane, value); }
bool USBPortMarginResult::GetVoltageSteps(std::uint8_t lane, std::vector<UsbMarginSteps>& out)
{
    return copyOut(m_voltageSteps, lane, out);
}
void USBPortMarginResult::ClearLane(std::uint8_t lane)
{
    clear(m_timingMargins, lane);
    clear(m_timingSteps, lane);
    clear(m_details, lane);
    clear(m_texts, lane);
    clear(m_voltageMargins, lane);
    clear(m_voltageSteps, lane);
}

void XGBEPortMarginResult::AddMargin(std::uint8_t lane, UsbMarginValue value) { append(m_margins, lane, value); }
bool XGBEPortMarginResult::GetMargins(std::uint8_t lane, std::vector<UsbMarginValue>& out)
{
    return copyOut(m_margins, lane, out);
}
void XGBEPortMarginResult::AddSteps(std::uint8_t lane, UsbMarginSteps value) { append(m_steps, lane, value); }
bool XGBEPortMarginResult::GetSteps(std::uint8_t lane, std::vector<UsbMarginSteps>& out)
{
    return copyOut(m_steps, lane, out);
}
void XGBEPortMarginResult::AddLaneDetail(std::uint8_t lane, const MarginLaneDetail& detail) { append(m_details, lane, detail); }
bool XGBEPortMarginResult::GetLaneDetails(std::uint8_t lane, std::vector<MarginLaneDetail>& out)
{
    return copyOut(m_details, lane, out);
}
void XGBEPortMarginResult::AddLaneTextPair(std::uint8_t lane, const MarginTextPair& pair) { append(m_texts, lane, pair); }
bool XGBEPortMarginResult::GetLaneTextPairs(std::uint8_t lane, std::vector<MarginTextPair>& out)
{
    return copyOut(m_texts, lane, out);
}
