// The board-identification control: the board name, BIOS file name, version and boot-up texts of a video BIOS image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Made by a graphics device from its video BIOS image on the first request. The texts are filled by the
// code that reads the image; a forced board id replaces the board name read from the image.
class CBoardIDControl {
public:
    // Number of boot-up message lines an image carries, and the longest line kept.
    static constexpr std::uint32_t kBootupMessageLines = 7;
    static constexpr std::size_t kBootupLineLength = 80;
    static constexpr std::size_t kBootupMessage6LineLength = 16;

    CBoardIDControl() = default;
    virtual ~CBoardIDControl() = default;

    // The board name from the image, or the forced board id when one is set.
    virtual std::string GetBoardName();
    virtual std::string GetBIOSFilename();
    // Boot-up message line 0..6 (callers ask 0..3), CR and LF removed, at most 80 characters; empty past 6.
    virtual std::string GetBootupMessage(std::uint32_t line);
    virtual std::string GetROMInfoText();
    virtual std::string GetBIOSVersion();
    // The first line of boot-up message 6, at most 16 characters.
    virtual std::string GetBootupMessage6Line();
    virtual std::string GetASICType();

    // Filled from the image.
    void SetBoardName(const std::string& name) { m_sBoardName = name; }
    void SetBIOSFilename(const std::string& name) { m_sBIOSFilename = name; }
    void SetROMInfoText(const std::string& text) { m_sROMInfo = text; }
    void SetBIOSVersion(const std::string& version) { m_sBIOSVersion = version; }
    void SetASICType(const std::string& type) { m_sASICType = type; }
    // Message index 0..6 (others are ignored); the text is kept as given and cleaned when read.
    void SetBootupMessage(std::uint32_t index, const std::string& text);
    // An empty id clears the forced board id.
    void SetForcedBoardID(const std::string& id) { m_sForcedBoardID = id; }

    // The board id the voltage and thermal controls use: the first four characters of the board name,
    // "UNKNOWN" when there is no control.
    static std::string BoardIDOf(CBoardIDControl* control);

private:
    std::string m_sBoardName;
    std::string m_sForcedBoardID;
    std::string m_sBIOSFilename;
    std::string m_sROMInfo;
    std::string m_sBIOSVersion;
    std::string m_sASICType;
    std::vector<std::string> m_Bootup = std::vector<std::string>(kBootupMessageLines);
};
