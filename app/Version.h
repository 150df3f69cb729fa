// The program's version text and the console output helper shared by the shell.
#pragma once

class QString;

namespace hvx::app {

// Four decimal numbers joined by dots.
const char* VersionText();

// Writes text to standard output as it is now (the entry may have redirected it) and flushes it.
void Print(const QString& text);

} // namespace hvx::app
