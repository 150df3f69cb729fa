// The one input stream the memory-controller tools read console answers from: standard input unless a
// caller (a test, a page feeding scripted answers) redirects it.
#pragma once

#include <istream>

namespace hvx::mc {

// The stream console answers come from now.
std::istream& In();
// Redirects console input to `stream` (null: standard input again). The stream must outlive its use.
void SetIn(std::istream* stream);

} // namespace hvx::mc
