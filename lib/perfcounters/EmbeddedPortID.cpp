// The embedded port-id map.
#include "perfcounters/EmbeddedPortID.h"

#include "access/ToolLog.h"

#include <ostream>

bool CPerfEmbeddedPortIDEntry::ConvertFromHWID(std::uint32_t hwid, std::int32_t* perfId, std::int32_t* portIndex) const
{
    if (!Holds(hwid) || m_Step == 0)
        return false;
    const std::int32_t val = static_cast<std::int32_t>(hwid - static_cast<std::uint32_t>(m_PerfID)) / m_Step;
    CToolLog::Instance().Debug << "CPerfEmbeddedPortIDEntry::ConvertFromHWID() - val = "
                               << static_cast<std::uint32_t>(val) << ", m_UpperID = " << m_UpperID
                               << ", m_LowerID = " << m_LowerID << std::endl;
    if (static_cast<std::uint32_t>(val) > m_UpperID - m_LowerID)
        return false;
    if (portIndex)
        *portIndex = val;
    if (perfId)
        *perfId = m_PerfID;
    return true;
}

bool CPerfEmbeddedPortIDEntry::ConvertToHWID(std::uint32_t hwid, std::int32_t portIndex, std::uint32_t* hwidOut) const
{
    if (!Holds(hwid))
        return false;
    const std::uint32_t c = static_cast<std::uint32_t>(portIndex) * static_cast<std::uint32_t>(m_Step) +
                            static_cast<std::uint32_t>(m_PerfID);
    if (!Holds(c))
        return false;
    if (hwidOut)
        *hwidOut = c;
    return true;
}

bool CPerfEmbeddedPortID::Add(std::uint32_t lower, std::uint32_t upper, std::int32_t perfId, std::int32_t step)
{
    if (step == 0 || lower > upper)
        return false;
    m_vIDList.push_back({lower, upper, perfId, step});
    return true;
}

bool CPerfEmbeddedPortID::ContainsHWID(std::uint32_t hwid) const
{
    for (const auto& e : m_vIDList)
        if (e.Holds(hwid))
            return true;
    return false;
}

bool CPerfEmbeddedPortID::ConvertFromHWID(std::uint32_t hwid, std::int32_t* perfId, std::int32_t* portIndex) const
{
    CToolLog::Instance().Debug << "CPerfEmbeddedPortID::ConvertFromHWID() - m_vIDList size = " << m_vIDList.size()
                               << std::endl;
    for (const auto& e : m_vIDList)
        if (e.Holds(hwid))
            return e.ConvertFromHWID(hwid, perfId, portIndex);
    CToolLog::Instance().Error << "CPerfEmbeddedPortID::ConvertFromHWID() - conversion failed, hwid = " << hwid
                               << std::endl;
    return false;
}

bool CPerfEmbeddedPortID::ConvertToHWID(std::uint32_t hwid, std::int32_t portIndex, std::uint32_t* hwidOut) const
{
    for (const auto& e : m_vIDList)
        if (e.Holds(hwid))
            return e.ConvertToHWID(hwid, portIndex, hwidOut);
    return false;
}
