#include "controls/margin/MarginCsv.h"

#include "access/ToolLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>

namespace hvx::margin {

void RightCell(std::ostream& out, const std::string& text, int width)
{
    out << std::right << std::setw(width) << text;
}

void LeftCell(std::ostream& out, const std::string& text, int width)
{
    out << std::left << std::setw(width) << text << std::right;
}

std::string Fixed2(double value)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

void LaneCell(std::ostream& out, unsigned lane)
{
    out << std::string(12, ' ');
    LeftCell(out, std::to_string(lane), 2);
    out << ", ";
}

void PassCell(std::ostream& out, bool pass)
{
    out << std::string(8, ' ') << (pass ? "Pass" : "Fail") << " ";
}

void MarginCell(std::ostream& out, double value, const char* unit)
{
    out << std::string(7, ' ') << Fixed2(value) << unit;
}

void TotalCell(std::ostream& out, double total, const char* unit)
{
    out << std::string(8, ' ') << Fixed2(total) << unit;
}

void ListCell(std::ostream& out, const std::string& entry)
{
    out << std::string(7, ' ') << entry << "," << std::string(6, ' ');
}

std::string BdfSuffix(unsigned bus, unsigned device, unsigned function)
{
    std::ostringstream text;
    text << std::hex << "_B" << bus << "_D" << device << "_F" << function;
    return text.str();
}

bool OpenAppend(std::ofstream& file, const std::string& path)
{
    errno = 0;
    file.open(path, std::ios::out | std::ios::app);
    if (file.is_open())
        return true;
    const int error = errno;
    CToolLog::Instance().Error << "Cannot open margin report " << path << ": "
                               << (error ? std::strerror(error) : "unknown error") << std::endl;
    return false;
}

std::string WorkingSubdirectory(const std::string& name)
{
    const std::string path = std::filesystem::current_path().string() + "/" + name;
    if (!std::filesystem::is_directory(path))
        std::filesystem::create_directory(path);
    return path;
}

} // namespace hvx::margin
