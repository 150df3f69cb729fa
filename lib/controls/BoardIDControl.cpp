// The board-identification control: texts of the video BIOS image, with the forced board id.
#include "controls/BoardIDControl.h"

namespace {

// The text without CR and LF, at most `limit` characters.
std::string withoutLineEnds(const std::string& text, std::size_t limit)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= limit)
            break;
        if (c != '\r' && c != '\n')
            out.push_back(c);
    }
    return out;
}

} // namespace

std::string CBoardIDControl::GetBoardName()
{
    return m_sForcedBoardID.empty() ? m_sBoardName : m_sForcedBoardID;
}
std::string CBoardIDControl::GetBIOSFilename()
{
    return m_sBIOSFilename;
}

std::string CBoardIDControl::GetBootupMessage(std::uint32_t line)
{
    if (line >= m_Bootup.size())
        return std::string();
    return withoutLineEnds(m_Bootup[line], kBootupLineLength);
}

std::string CBoardIDControl::GetROMInfoText()
{
    return m_sROMInfo;
}
std::string CBoardIDControl::GetBIOSVersion()
{
    return m_sBIOSVersion;
}
std::string CBoardIDControl::GetBootupMessage6Line()
{
    const std::string& message = m_Bootup[6];
    return withoutLineEnds(message.substr(0, message.find_first_of("\r\n")), kBootupMessage6LineLength);
}
std::string CBoardIDControl::GetASICType()
{
    return m_sASICType;
}

void CBoardIDControl::SetBootupMessage(std::uint32_t index, const std::string& text)
{
    if (index < m_Bootup.size())
        m_Bootup[index] = text;
}

std::string CBoardIDControl::BoardIDOf(CBoardIDControl* control)
{
    if (!control)
        return "UNKNOWN";
    return control->GetBoardName().substr(0, 4);
}
