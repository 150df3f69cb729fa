// Result and configuration files the tool writes into the working directory while it runs as root: a
// planted symbolic link or a device node in its place must never receive the text.
#pragma once

#include <string>

namespace hvx::files {

// Creates or truncates (append: extends) a regular file without following a symbolic link and writes
// the text. False, with the reason in `error`, when the name is not a plain file or cannot be written.
bool WriteRegularFile(const std::string& path, const std::string& text, bool append, std::string& error);

// True when the file-name part a caller hands in stays inside the directory it is meant for: no '/'
// and no "..".
bool IsPlainNamePart(const std::string& part);

} // namespace hvx::files
