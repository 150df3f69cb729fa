// The process-wide parameter-setting log of the Tarsa21 memory tools ("Param_Setting.log" in the working
// directory): opened once by the tools that record settings, one line per setting; lines written while it
// is closed are dropped.
#pragma once

#include <string>

namespace hvx::mc {

class ParamSettingLog {
public:
    static constexpr const char* kFileName = "Param_Setting.log";
    // Opens (truncating) the log when it is not open yet; true when it is open afterwards.
    static bool Open(const std::string& path = kFileName);
    static bool IsOpen();
    // Writes the text and a newline, flushed; nothing while closed.
    static void Line(const std::string& text);
    // Closes the log (tests).
    static void ResetForTests();
};

} // namespace hvx::mc
