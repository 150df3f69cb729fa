// The one output stream the memory-controller tools print their console text to: standard output
// unless a caller (a test, a page capturing a screen) redirects it.
#pragma once

#include <ostream>

namespace hvx::mc {

// The stream console text goes to now.
std::ostream& Out();
// Redirects console text to `stream` (null: standard output again). The stream must outlive its use.
void SetOut(std::ostream* stream);

} // namespace hvx::mc
