// Reads a margin report back with Python's csv module, run as a program without a shell: every data row
// as its stripped cells, numbers parsed from their unit texts ("0.25UI" -> 0.25, "-20.00mV" -> -20.0).
#pragma once

#include "support/TestSupport.h"

#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hvx::test {

struct CsvRow {
    std::vector<std::string> cells; // stripped texts, empty cells dropped
    std::vector<double> numbers;    // the cells that parse as numbers with a unit, in order
};

inline const char* kCsvScript = R"PY(
import csv, re, sys
number = re.compile(r'^(-?\d+\.\d+)(UI|mV)$')
with open(sys.argv[1], newline='') as f:
    for row in csv.reader(f):
        cells = [c.strip() for c in row]
        cells = [c for c in cells if c]
        if not cells or cells[0].startswith('Lane Number') or cells[0].startswith('PCIe Lane'):
            print('#' if not cells else 'H')
            continue
        values = []
        for c in cells:
            m = number.match(c)
            if m:
                values.append(m.group(1))
        print('R\t' + '\t'.join(cells) + '\t|\t' + '\t'.join(values))
)PY";

inline bool HavePython()
{
    return ::access("/usr/bin/python3", X_OK) == 0;
}

// The rows of the file; "H" rows are headers, "#" rows empty lines.
inline std::vector<std::string> ReadCsvLines(const std::string& file, const std::string& scratch)
{
    const std::string script = scratch + "/read_csv.py";
    writeFile(script, kCsvScript);
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        const char* argv[] = {"/usr/bin/python3", script.c_str(), file.c_str(), nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline CsvRow ParseRow(const std::string& line)
{
    CsvRow row;
    std::istringstream in(line.substr(2));
    bool values = false;
    for (std::string cell; std::getline(in, cell, '\t');) {
        if (cell == "|") {
            values = true;
            continue;
        }
        if (values)
            row.numbers.push_back(std::stod(cell));
        else
            row.cells.push_back(cell);
    }
    return row;
}

inline std::vector<CsvRow> DataRows(const std::vector<std::string>& lines)
{
    std::vector<CsvRow> rows;
    for (const std::string& line : lines)
        if (line.rfind("R\t", 0) == 0)
            rows.push_back(ParseRow(line));
    return rows;
}

} // namespace hvx::test
