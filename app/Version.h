// The program's version text and the console output helper shared by the shell.
#pragma once

#include <functional>

class QString;

namespace hvx::app {

// Four decimal numbers joined by dots.
const char* VersionText();

// Writes text to standard output as it is now (the entry may have redirected it) and flushes it, or hands
// it to the installed output sink.
void Print(const QString& text);

// Where Print sends text instead of standard output (tests capture console output with it); an empty
// function puts standard output back. Returns the previous sink.
using OutputSink = std::function<void(const QString&)>;
OutputSink SetOutputSink(OutputSink sink);

} // namespace hvx::app
