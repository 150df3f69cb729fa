// The board temperature sensors of the Tarsa2x boards: the thermal-diode chip and the board sensors each chip
// and board carries on I2C line 10, tried in table order.
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"

#include "access/ToolLog.h"
#include "controls/BoardIDControl.h"
#include "controls/i2c/ExternalThermControl.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

#include <cstdio>
#include <cstring>

namespace {

enum class Part { LM96163, EMC1414, EMC1412, TMP102, MAX31875, TMP431 };

struct Candidate {
    Part part;
    std::uint8_t address;
    const char* name; // EMC141x only
    bool lowercase;   // the address is logged in lowercase
};

constexpr std::size_t kMaxBoards = 4;
constexpr std::size_t kMaxCandidates = 6;

struct Row {
    int chip;                         // 0 Tarsa21 .. 3 Tarsa24
    const char* boards[kMaxBoards];   // none: every board
    Candidate candidates[kMaxCandidates];
    std::size_t count;
    bool chipLineAgain;               // the row logs the chip line in place of a board line
};

constexpr Candidate lm(std::uint8_t a)
{
    return {Part::LM96163, a, nullptr, false};
}
constexpr Candidate emc4(std::uint8_t a, bool lower = false)
{
    return {Part::EMC1414, a, "None", lower};
}
constexpr Candidate emc2(std::uint8_t a, const char* name, bool lower = false)
{
    return {Part::EMC1412, a, name, lower};
}
constexpr Candidate tmp(std::uint8_t a)
{
    return {Part::TMP102, a, nullptr, false};
}
constexpr Candidate max(std::uint8_t a)
{
    return {Part::MAX31875, a, nullptr, false};
}
constexpr Candidate tmp431(std::uint8_t a)
{
    return {Part::TMP431, a, nullptr, false};
}

const Row kDiodes[] = {
    {0, {}, {lm(0x98)}, 1, false},
    {0, {"P655", "P663"}, {emc4(0xD8)}, 1, false},
    {1, {"P680", "P684", "P688"}, {lm(0x98)}, 1, false},
    {1, {"P678", "P682", "P686"}, {emc4(0xF8), emc4(0xB8)}, 2, false},
    {2, {"P713"}, {emc4(0xB8)}, 1, false},
    {2, {"P703", "P715"}, {emc4(0xF8, true), emc4(0xB8, true), lm(0x98)}, 3, false},
    {3, {}, {lm(0x98)}, 1, false},
    {3, {"P732"}, {emc4(0x98), emc4(0x9A), emc4(0xB8), emc4(0x98)}, 4, false},
    {3, {"P738"}, {emc4(0x98), tmp431(0x9A), emc4(0xB8)}, 3, false},
    {3, {"P703"}, {emc4(0xF8, true), emc4(0xB8, true), lm(0x98)}, 3, false},
    {3, {"P781"}, {lm(0x98), tmp431(0x9A), emc4(0x98), emc4(0xF8), emc4(0xB8)}, 5, true},
};

const char* const kGpuExt0 = "GPU Ext Temperature 0 via EMC 1412";
const char* const kGpuExt1 = "GPU Ext Temperature 1 via EMC 1412";

const Row kBoardSensors[] = {
    {0, {}, {emc2(0xF8, "External Temperature 0 via EMC 1412")}, 1, false},
    {0, {"P655", "P663"}, {emc2(0xB8, "External Temperature 1 via EMC 1412"), tmp(0x90), tmp(0x92)}, 3, false},
    {0, {"P657", "P659", "P661"}, {max(0x90), max(0x92), max(0x94)}, 3, false},
    {1, {"P678"}, {emc2(0x98, kGpuExt0), tmp(0x90), tmp(0x92)}, 3, false},
    {1, {"P680", "P688"}, {emc2(0xF8, kGpuExt0), max(0x90), max(0x92), max(0x94)}, 4, false},
    {1, {"P684"}, {emc2(0xF8, kGpuExt0), max(0x90)}, 2, false},
    {1, {"P682", "P686"}, {emc2(0x98, kGpuExt0), max(0x48), max(0x49)}, 3, false},
    {2, {"P713"},
     {lm(0x98), tmp431(0x9A), emc2(0xF8, "GPU Ext Temperature 3 via EMC 1412"), max(0x92), max(0x94), max(0x90)}, 6,
     false},
    {2, {"P705", "P707", "P709"}, {lm(0x98), max(0x90)}, 2, false},
    {2, {"P705", "P709"}, {max(0x94), max(0x92)}, 2, false},
    {2, {"P703", "P715"}, {emc2(0x98, kGpuExt1), lm(0x98), tmp(0x90), tmp(0x92)}, 4, false},
    {3, {"P732"}, {emc2(0xF8, kGpuExt0, true), emc2(0xB8, kGpuExt1), tmp(0x90), tmp(0x92)}, 4, false},
    {3, {"P738"}, {emc2(0xB8, kGpuExt1), max(0x92)}, 2, false},
    {3, {"P703"}, {emc2(0x98, kGpuExt1), lm(0x98), tmp(0x90), tmp(0x92)}, 4, false},
    {3, {"P781"}, {max(0x92), max(0x90), tmp(0x90), tmp(0x92), max(0x94)}, 5, true},
};

const char* partName(Part part, bool boardSensor)
{
    switch (part) {
    case Part::LM96163:
        return "LM96163";
    case Part::EMC1414:
        return "EMC1414";
    case Part::EMC1412:
        return "EMC1412";
    case Part::TMP102:
        return "TMP102";
    case Part::MAX31875:
        return "MAX31875";
    case Part::TMP431:
        return boardSensor ? "TMP431D" : "TMP431";
    }
    return "";
}

// The name the thermal-monitor layouts give a board sensor: part and 8-bit address.
std::string layoutLabel(Part part, std::uint8_t address)
{
    const char* name = part == Part::TMP102 ? "TMP102A" : partName(part, true);
    char text[32];
    std::snprintf(text, sizeof text, "%s_%02X", name, address);
    return text;
}

std::unique_ptr<CExternalThermControl> make(CGraphicsDevice* device, const Candidate& c)
{
    constexpr std::int32_t line = 10;
    switch (c.part) {
    case Part::LM96163:
        return std::make_unique<CThermalLM96163Control>(device, line, c.address);
    case Part::EMC1414:
    case Part::EMC1412:
        return std::make_unique<CTHermalEMC1414Control>(device, line, c.address, c.name);
    case Part::TMP102:
        return std::make_unique<CTHermalTMP102Control>(device, line, c.address);
    case Part::MAX31875:
        return std::make_unique<CTHermalMAX31875Control>(device, line, c.address);
    case Part::TMP431:
        return std::make_unique<CTHermalTMP4XXControl>(device, line, c.address, 0x31);
    }
    return nullptr;
}

std::string addressText(const Candidate& c)
{
    char text[8];
    std::snprintf(text, sizeof text, c.lowercase ? "0x%02x" : "0x%02X", c.address);
    return text;
}

int chipIndex(CGraphicsDevice* device)
{
    const DeviceIdentity id = device->GetDeviceIdentity();
    return IsTarsa21Device(id) ? 0 : IsTarsa22Device(id) ? 1 : IsTarsa23Device(id) ? 2 : IsTarsa24Device(id) ? 3 : -1;
}

bool boardNamed(const Row& row, const std::string& board)
{
    for (const char* b : row.boards)
        if (b != nullptr && board == b)
            return true;
    return false;
}

} // namespace

std::string CTarsa21ThermalControl::BoardId()
{
    std::string board = "UNKNOWN";
    if (CBoardIDControl* control = m_pDevice != nullptr ? m_pDevice->GetBoardIDControl() : nullptr)
        board = control->GetBoardName();
    return board.substr(0, 4);
}

bool CTarsa21ThermalControl::InitTdiodes()
{
    static const char* const kPrefix = "CTarsa21ThermalControl::InitTdiodes()";
    static const char* const kChips[4] = {" Tarsa21", " Tarsa22", " Tarsa23", " Tarsa24"};
    auto& log = CToolLog::Instance();
    const int chip = m_pDevice != nullptr ? chipIndex(m_pDevice) : -1;
    if (chip < 0)
        return false;
    const std::string board = BoardId();
    log.Debug << kPrefix << kChips[chip] << std::endl;
    for (const Row& row : kDiodes) {
        if (row.chip != chip || (row.boards[0] != nullptr && !boardNamed(row, board)))
            continue;
        if (row.boards[0] != nullptr)
            log.Debug << kPrefix << (row.chipLineAgain ? kChips[chip] : (" Board : " + board).c_str()) << std::endl;
        for (std::size_t i = 0; i < row.count; ++i) {
            const Candidate& c = row.candidates[i];
            TDiodeSensor = make(m_pDevice, c);
            if (TDiodeSensor->Detect()) {
                if (c.part != Part::TMP431)
                    log.Debug << kPrefix << " TDIODE " << partName(c.part, false) << " Detected at " << addressText(c)
                              << std::endl;
                return true;
            }
            log.Debug << kPrefix << " TDIODE " << partName(c.part, false) << " Not Detected at " << addressText(c)
                      << std::endl;
            TDiodeSensor.reset();
        }
    }
    return false;
}

bool CTarsa21ThermalControl::InitExternalThermalSensors()
{
    static const char* const kPrefix = "CTarsa21ThermalControl::InitExternalThermalSensors()";
    static const char* const kChips[4] = {" Tarsa21", " Tarsa22", " Tarsa23", " Tarsa24"};
    auto& log = CToolLog::Instance();
    if (m_pDevice == nullptr || m_pDevice->GetI2CControl() == nullptr)
        return false;
    const int chip = chipIndex(m_pDevice);
    if (chip < 0)
        return false;
    const std::string board = BoardId();
    if (chip != 2)
        log.Debug << kPrefix << kChips[chip] << std::endl;
    for (const Row& row : kBoardSensors) {
        if (row.chip != chip || (row.boards[0] != nullptr && !boardNamed(row, board)))
            continue;
        if (row.boards[0] != nullptr)
            log.Debug << kPrefix << (row.chipLineAgain ? kChips[chip] : (" Board : " + board).c_str()) << std::endl;
        for (std::size_t i = 0; i < row.count; ++i) {
            const Candidate& c = row.candidates[i];
            ExternalSensors.push_back(make(m_pDevice, c));
            ExternalSensorLabels.push_back(layoutLabel(c.part, c.address));
            const bool found = ExternalSensors.back()->Detect();
            log.Debug << kPrefix << " " << partName(c.part, true) << (found ? " Detected at " : " Not Detected at ")
                      << addressText(c) << std::endl;
            if (!found) {
                ExternalSensors.pop_back();
                ExternalSensorLabels.pop_back();
            }
        }
    }
    return false;
}
