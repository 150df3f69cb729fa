// The rows of a CSV file as Python's csv module reads them, for the tests of the controls' CSV files.
#pragma once

#include "platform/linux/LinuxPrograms.h"
#include "support/TestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace hvx::test {

// Cells stripped and joined with '|'; the script runs as a program with an argument vector and writes
// the rows to a file. Empty when python3 is missing.
inline std::vector<std::string> csvRows(const std::string& file, TempDir& scratch)
{
    const std::string script = scratch.file("rows.py");
    const std::string out = scratch.file("rows.txt");
    writeFile(script, "import csv, sys\n"
                      "with open(sys.argv[1], newline='') as f, open(sys.argv[2], 'w') as o:\n"
                      "    for row in csv.reader(f):\n"
                      "        o.write('|'.join(c.strip() for c in row) + '\\n')\n");
    int status = -1;
    hvx::platform::LinuxPrograms programs;
    if (programs.run("/usr/bin/python3", {"python3", script, file, out}, status) != 0 || status != 0)
        return {};
    std::vector<std::string> rows;
    std::istringstream in(readFile(out));
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

} // namespace hvx::test
