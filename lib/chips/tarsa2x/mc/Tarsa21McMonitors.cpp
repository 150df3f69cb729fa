// The Tarsa21 memory controller's GDDR6 temperature reading and monitor, the frame-buffer backup, the
// training counters and the training-outlier dumps.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/McOutlierCollector.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace {

constexpr std::uint32_t kMisc3 = 0x15052;
constexpr std::uint32_t kTempRequest = 0x15293, kTempStatus = 0x15294, kTempValue = 0x15295;
constexpr unsigned kTempPolls = 1000;
constexpr std::uint32_t kBackupWords = 8192;
constexpr const char* kBackupFile = "mcl0ad.txt";

std::string format(const char* pattern, std::uint32_t a)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string format(const char* pattern, std::uint32_t a, std::uint32_t b)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// A hexadecimal word of a whole line (blanks and a trailing carriage return around it allowed).
bool parseHexLine(std::string line, std::uint32_t& word)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; i < line.size(); ++i, ++digits) {
        const char c = line[i];
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = std::uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = std::uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = std::uint32_t(c - 'A' + 10);
        else
            return false;
        value = value << 4 | d;
        if (value > 0xFFFFFFFFull)
            return false;
    }
    word = std::uint32_t(value);
    return digits > 0;
}

} // namespace

bool CTarsa21McControl::ReadGddr6Temperature(std::uint32_t umc, std::uint32_t* value)
{
    EnsureSetUp();
    if (umc >= m_nUmcCount || !IsUmcActive(umc))
        return false;
    std::uint32_t mode = 0;
    hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(m_pGraphicsDevice);
    if (power != nullptr && power->GetPPMode(&mode) && mode == 1) {
        if (value != nullptr)
            *value = (UMCReg_Read_UMC(kMisc3, umc) >> 16) & 0xFF;
        return true;
    }
    UMCReg_Write_UMC(kTempRequest, 2, umc);
    for (unsigned poll = 0; poll < kTempPolls; ++poll) {
        if (UMCReg_Read_UMC(kTempStatus, umc) == 2) {
            const std::uint32_t t = UMCReg_Read_UMC(kTempValue, umc);
            if (value != nullptr)
                *value = t;
            return true;
        }
    }
    return false;
}

bool CTarsa21McControl::Gddr6TemperatureMonitor(std::uint32_t mode)
{
    EnsureSetUp();
    bool any = false;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        any = any || IsUmcActive(u);
    if (m_nUmcCount == 0 || !any)
        return false;
    std::ostream& out = hvx::mc::Out();
    std::uint32_t t = 0;
    if (mode == 1) {
        if (ReadGddr6Temperature(0, &t))
            out << format("    GDDR6 temperature:  %d\n", t);
        else
            out << "    Reading GDDR6 temperature invalid\n";
        out.flush();
        return true;
    }
    if (mode == 2) {
        for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
            if (!IsUmcActive(u))
                continue;
            if (ReadGddr6Temperature(u, &t))
                out << format("    GDDR6%d :  %d\n", u, t);
            else
                out << format("    GDDR6%d :  Invalid temperature value\n", u);
        }
        out.flush();
        return true;
    }
    std::ofstream log("gddr6_temp.log", std::ios::out | std::ios::trunc);
    if (!log)
        out << "Fail to create log file, program aborted.\n";
    auto both = [&](const std::string& text) {
        out << text;
        if (log)
            log << text;
    };
    out << "\nPress ESC to exit\n\n";
    both("Temperature   ");
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u))
            both(format("   GDDR6%d  ", u));
    both("\n");
    bool result = true;
    for (std::uint32_t r = 0;; ++r) {
        both(std::string(14, ' '));
        for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
            if (!IsUmcActive(u))
                continue;
            if (ReadGddr6Temperature(u, &t)) {
                both(format("   %03d   ", t));
                if (t >= m_nTempLimit)
                    result = false;
            } else {
                // A reading that fails is shown as such and fails the monitor.
                both("   ---   ");
                result = false;
            }
        }
        both("\n");
        out.flush();
        if (m_nTempMonDurationS == 0 ? IsEscapePressed()
                                     : r * m_nTempMonIntervalMs >= m_nTempMonDurationS * 1000u)
            break;
        Wait(m_nTempMonIntervalMs * 1000u);
    }
    out << "==================\n";
    out.flush();
    if (log)
        log << "==================\n";
    return result;
}

bool CTarsa21McControl::ClearTrainingCounters()
{
    UMCReg_Write(0x15056, 0);
    UMCReg_Write(0x15057, 0);
    return true;
}

void CTarsa21McControl::ClearScreen()
{
    std::ostream& out = hvx::mc::Out();
    out << "\x1b[2J\x1b[1;1H";
    out.flush();
}

bool CTarsa21McControl::FrameBufferBackup(std::uint32_t mode)
{
    switch (mode) {
    case 0:
        m_aMemBackup.resize(kBackupWords);
        for (std::uint32_t i = 0; i < kBackupWords; ++i)
            m_aMemBackup[i] = MEM_Read(std::uint64_t(i) * 4);
        m_bFrameBufferSaved = true;
        return true;
    case 1:
        // Nothing saved yet: nothing to put back.
        if (!m_bFrameBufferSaved || m_aMemBackup.size() < kBackupWords)
            return false;
        for (std::uint32_t i = 0; i < kBackupWords; ++i)
            MEM_Write(std::uint64_t(i) * 4, m_aMemBackup[i]);
        ClearScreen();
        return true;
    case 2: {
        std::ofstream file(kBackupFile, std::ios::out | std::ios::trunc);
        if (!file)
            return false;
        char line[16];
        for (std::uint32_t i = 0; i < kBackupWords; ++i) {
            std::snprintf(line, sizeof line, "%x\n", MEM_Read(std::uint64_t(i) * 4));
            file << line;
        }
        return static_cast<bool>(file);
    }
    case 3: {
        std::ifstream file(kBackupFile);
        if (!file)
            return false;
        // Every line is checked before anything reaches memory.
        std::vector<std::uint32_t> words;
        words.reserve(kBackupWords);
        std::string line;
        for (std::uint32_t i = 0; i < kBackupWords; ++i) {
            std::uint32_t word = 0;
            if (!std::getline(file, line) || !parseHexLine(line, word)) {
                CToolLog::Instance().Error << "CTarsa21McControl::FrameBufferBackup() - " << kBackupFile << " line "
                                           << i + 1 << " is not a hexadecimal word" << std::endl;
                return false;
            }
            words.push_back(word);
        }
        for (std::uint32_t i = 0; i < kBackupWords; ++i)
            MEM_Write(std::uint64_t(i) * 4, words[i]);
        ClearScreen();
        return true;
    }
    default:
        return true;
    }
}

bool CTarsa21McControl::RunOutlierDump(const char* operation, const char* fileName, int kind)
{
    EnsureSetUp();
    hvx::mc::McOutlierSetup setup;
    setup.device = m_pDevice;
    setup.umcCount = m_nUmcCount;
    setup.activeUmcs = bActiveUMCList;
    setup.fileName = fileName;
    setup.rawRows = true;
    setup.level = m_nOutlierThreshold;
    std::unique_ptr<hvx::mc::McOutlierCollector> collector = hvx::mc::MakeOutlierCollector(setup);
    if (!collector) {
        CToolLog::Instance().Error << "CTarsa21McControl::" << operation << " - outlier collector not available"
                                   << std::endl;
        return false;
    }
    std::ostream& out = hvx::mc::Out();
    out << (m_nOutlierDurationS == 0 ? "Start dumping outlier data, press ESC to exit.\n"
                                     : "Start dumping outlier data...\n");
    out.flush();
    Wait(1500);
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (environment)
        environment->EnterMcAccess();
    for (std::uint32_t n = 0;;) {
        if (kind == 1)
            UMCCONFIG_write(15, UMCCONFIG_read(15) | 0x2000u);
        MCUcodeTrain();
        if (kind == 0)
            collector->TakeSample();
        else if (kind == 1)
            collector->TakeSamplerSample();
        else
            collector->TakeVrefSample();
        out << ".";
        out.flush();
        ++n;
        if (m_nOutlierDurationS == 0 ? IsEscapePressed()
                                     : n * m_nOutlierIntervalMs > m_nOutlierDurationS * 1000u)
            break;
        Wait(m_nOutlierIntervalMs * 1000u);
    }
    if (kind == 1)
        collector->WriteSamplerReport();
    else if (kind == 2)
        collector->WritePerBitVrefReport();
    if (environment)
        environment->LeaveMcAccess();
    out << "\nPlease check log file '" << fileName << "'\n";
    out.flush();
    collector.reset();
    return true;
}

bool CTarsa21McControl::DumpTrainingOutliers()
{
    return RunOutlierDump("DumpTrainingOutliers", "mcoutlier.log", 0);
}

bool CTarsa21McControl::DumpSamplerOutliers()
{
    return RunOutlierDump("DumpSamplerOutliers", "mcsampleroutlier.log", 1);
}

bool CTarsa21McControl::DumpPerBitVrefBistOutliers()
{
    return RunOutlierDump("DumpPerBitVrefBistOutliers", "mcperbitvrefbistoutlier.log", 2);
}
