// The simulated machine's programs seen from a test: every run asked for is recorded (known programs or
// not, with the name or path as passed and the argument vector), and models can be added or removed
// while the machine runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/sim/Machine.h"

namespace hvx::platform::sim {

using ProgramCall = std::pair<std::string, std::vector<std::string>>;

// The runs asked of the machine's programs so far, in order.
std::vector<ProgramCall> ProgramCalls(Machine& machine);
// Adds or replaces the model of a program (a null model removes it).
void SetProgram(Machine& machine, const std::string& path, ProgramModel model);

} // namespace hvx::platform::sim
