// Cells and files shared by the lane-margining CSV reports.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

namespace hvx::margin {

// Right-aligned (or left-aligned) in `width` blanks; longer text is written whole.
void RightCell(std::ostream& out, const std::string& text, int width);
void LeftCell(std::ostream& out, const std::string& text, int width);
std::string Fixed2(double value);
// 12 blanks, the lane left-aligned in 2, ", ".
void LaneCell(std::ostream& out, unsigned lane);
// 8 blanks, "Pass" or "Fail", " ".
void PassCell(std::ostream& out, bool pass);
// 7 blanks, the value with 2 decimals, the unit text ("UI," or "mV,").
void MarginCell(std::ostream& out, double value, const char* unit);
// 8 blanks, the total with 2 decimals, the unit text.
void TotalCell(std::ostream& out, double total, const char* unit);
// 7 blanks, the entry, ",", 6 blanks.
void ListCell(std::ostream& out, const std::string& entry);
// "_B<bus>_D<device>_F<function>" in lower-case hexadecimal.
std::string BdfSuffix(unsigned bus, unsigned device, unsigned function);
// Opens the file for appending; an Error line with the file and the system's reason when it cannot.
bool OpenAppend(std::ofstream& file, const std::string& path);
// The directory under the working directory, created when missing; throws std::filesystem errors.
std::string WorkingSubdirectory(const std::string& name);

} // namespace hvx::margin
