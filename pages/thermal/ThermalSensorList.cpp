// The sensor-list file of the console mode: one `<gpu>,"<name>"` line per sensor, written by the export
// and read back (with a looser grammar) to choose the sensors a logging run records.
#include "thermal/ThermalSensorWidget.h"

#include "thermal/ThermalBase.h"

#include <cerrno>
#include <climits>
#include <fstream>

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

bool CThermalSensorWidget::ParseSensorListLine(const std::string& line, int& index, std::string& name)
{
    std::size_t p = 0;
    const std::size_t n = line.size();
    while (p < n && isBlank(line[p]))
        ++p;
    bool negative = false;
    if (p < n && (line[p] == '+' || line[p] == '-'))
        negative = line[p++] == '-';
    const std::size_t digits = p;
    long long value = 0;
    while (p < n && line[p] >= '0' && line[p] <= '9') {
        value = value * 10 + (line[p] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++p;
    }
    if (p == digits)
        return false;
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    while (p < n && isBlank(line[p]))
        ++p;
    if (p >= n || line[p] != ',')
        return false;
    ++p;
    while (p < n && isBlank(line[p]))
        ++p;
    if (p >= n || line[p] != '"')
        return false;
    const std::size_t start = ++p;
    const std::size_t end = line.find('"', start);
    if (end == std::string::npos || end == start)
        return false;
    index = static_cast<int>(value);
    name = line.substr(start, end - start);
    return true;
}

bool CThermalSensorWidget::LoadSensorList(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        int index = 0;
        std::string name;
        if (!ParseSensorListLine(line, index, name))
            continue;
        for (CThermalBase* sensor : m_Sensors)
            if (sensor->GetIndex() == index && sensor->GetLabel() == name) {
                sensor->SetEnabled(true);
                break;
            }
    }
    return true;
}

bool CThermalSensorWidget::ExportSensorList(const std::string& fileName)
{
    std::FILE* file = std::fopen(fileName.c_str(), "w");
    if (!file)
        return false;
    for (const CThermalBase* sensor : m_Sensors) {
        std::fprintf(file, "%d,\"%s\"\n", sensor->GetIndex(), sensor->GetLabel().c_str());
        std::fflush(file);
    }
    std::fclose(file);
    return true;
}
