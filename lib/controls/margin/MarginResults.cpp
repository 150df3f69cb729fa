#include "controls/margin/MarginResults.h"

namespace {

template <typename Map, typename Value>
void append(Map& map, std::uint8_t lane, const Value& value)
{
    auto& list = map[lane];
    list.push_back(value);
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

void PCIEGen4PortMarginResult::AddLaneMargin(std::uint8_t lane, MarginValuePair value)
{
    append(m_laneMargins, lane, value);
}
bool PCIEGen4PortMarginResult::GetLaneMargins(std::uint8_t lane, std::vector<MarginValuePair>& out)
{
    return copyOut(m_laneMargins, lane, out);
}
void PCIEGen4PortMarginResult::AddLaneStep(std::uint8_t lane, MarginStepPair value)
{
    append(m_laneSteps, lane, value);
}
bool PCIEGen4PortMarginResult::GetLaneSteps(std::uint8_t lane, std::vector<MarginStepPair>& out)
{
    return copyOut(m_laneSteps, lane, out);
}
void PCIEGen4PortMarginResult::AddLaneDetail(std::uint8_t lane, const MarginLaneDetail& detail)
{
    append(m_laneDetails, lane, detail);
}
bool PCIEGen4PortMarginResult::GetLaneDetails(std::uint8_t lane, std::vector<MarginLaneDetail>& out)
{
    return copyOut(m_laneDetails, lane, out);
}
void PCIEGen4PortMarginResult::AddLaneTextPair(std::uint8_t lane, const MarginTextPair& pair)
{
    append(m_laneTextPairs, lane, pair);
}
bool PCIEGen4PortMarginResult::GetLaneTextPairs(std::uint8_t lane, std::vector<MarginTextPair>& out)
{
    return copyOut(m_laneTextPairs, lane, out);
}
void PCIEGen4PortMarginResult::ClearLane(std::uint8_t lane)
{
    clear(m_laneMargins, lane);
    clear(m_laneSteps, lane);
    clear(m_laneDetails, lane);
    clear(m_laneTextPairs, lane);
}

void PCIEGen5PortMarginResult::AddVoltageMargin(int lane, MarginValue value)
{
    append(m_voltageMargins, std::uint8_t(lane), value);
}
bool PCIEGen5PortMarginResult::GetVoltageMargins(int lane, std::vector<MarginValue>& out)
{
    return copyOut(m_voltageMargins, std::uint8_t(lane), out);
}
void PCIEGen5PortMarginResult::AddVoltageStepPair(int lane, MarginStepPair value)
{
    append(m_voltageSteps, std::uint8_t(lane), value);
}
bool PCIEGen5PortMarginResult::GetVoltageStepPairs(int lane, std::vector<MarginStepPair>& out)
{
    return copyOut(m_voltageSteps, std::uint8_t(lane), out);
}
void PCIEGen5PortMarginResult::AddVoltageFailCause(int lane, const MarginTextPair& pair)
{
    append(m_voltageFailCauses, std::uint8_t(lane), pair);
}
bool PCIEGen5PortMarginResult::GetVoltageFailCauses(int lane, std::vector<MarginTextPair>& out)
{
    return copyOut(m_voltageFailCauses, std::uint8_t(lane), out);
}
void PCIEGen5PortMarginResult::AddLaneWords1(int lane, const WordList& words)
{
    append(m_laneWords1, std::uint8_t(lane), words);
}
bool PCIEGen5PortMarginResult::GetLaneWords1(int lane, std::vector<WordList>& out)
{
    return copyOut(m_laneWords1, std::uint8_t(lane), out);
}
void PCIEGen5PortMarginResult::AddLaneWords2(int lane, const WordList& words)
{
    append(m_laneWords2, std::uint8_t(lane), words);
}
bool PCIEGen5PortMarginResult::GetLaneWords2(int lane, std::vector<WordList>& out)
{
    return copyOut(m_laneWords2, std::uint8_t(lane), out);
}
