// The Tarsa21 memory controller's retraining (firmware, microcode and self-refresh forms), microcode
// function calls through the UMC MP mailbox, and the microcode override from a word file.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <fstream>
#include <ostream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "device/Device.h"

namespace {

constexpr std::uint32_t kMisc7 = 0x15056;
constexpr std::uint32_t kSelfRefresh = 0x1507D;
constexpr std::uint32_t kMpIndex = 0x15280, kMpData = 0x15281, kMpControl = 0x15286;
constexpr std::uint32_t kMsg0 = 0x15287, kRsp0 = 0x15288, kArg0 = 0x15289;
// Response reads and the wait between them, for every mailbox and self-refresh poll here.
constexpr unsigned kPolls = 100;
constexpr std::uint32_t kPollWaitUs = 10000;

std::uint32_t failures(std::uint32_t misc7)
{
    return misc7 >> 16;
}

// The hexadecimal word a microcode line starts with: up to its first non-hexadecimal character, 0 when
// there are no digits.
std::uint32_t hexWord(const std::string& token)
{
    std::size_t i = 0;
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        i = 2;
    std::uint32_t word = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = std::uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = std::uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = std::uint32_t(c - 'A' + 10);
        else
            break;
        word = word << 4 | digit;
    }
    return word;
}

} // namespace

void CTarsa21McControl::SplitTokens(const std::string& text, std::vector<std::string>& tokens,
                                    const std::string& separators)
{
    tokens.clear();
    std::string current;
    for (const char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(current);
}

void CTarsa21McControl::Wait(std::uint32_t microseconds)
{
    m_pGraphicsDevice->MicroSecondDelay(microseconds);
}

bool CTarsa21McControl::MCUcodeTrain()
{
    EnsureSetUp();
    if (m_bDummyPStateSwitch)
        return DummyPStateSwitch();
    auto& log = CToolLog::Instance();
    hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(m_pGraphicsDevice);
    if (power != nullptr && power->IsDPMEnabled(1)) {
        const std::int32_t first = power->ForceDPMState(1, 3 - m_nOutlierPstateStart);
        const std::int32_t second = power->ForceDPMState(1, 3 - m_nOutlierPstateEnd);
        // A state the firmware refused is no retrain.
        if (first != 0 || second != 0) {
            log.Error << "CTarsa21McControl::MCUcodeTrain() - ForceDPMState failed" << std::endl;
            return false;
        }
        return true;
    }
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
        if (!IsUmcActive(u))
            continue;
        const std::uint32_t before = UMCReg_Read_UMC(kMisc7, u);
        UMCReg_Write_UMC(kArg0, 3, u);
        UMCReg_Write_UMC(kMsg0, 1, u);
        bool answered = false;
        for (unsigned poll = 0; poll < kPolls && !answered; ++poll) {
            answered = UMCReg_Read_UMC(kRsp0, u) == 1;
            if (!answered)
                Wait(kPollWaitUs);
        }
        if (!answered || failures(UMCReg_Read_UMC(kMisc7, u)) > failures(before)) {
            log.Error << "CTarsa21McControl::MCUcodeTrain() - Failed on UMC" << u << std::endl;
            return false;
        }
    }
    hvx::mc::ParamSettingLog::Line("Retrain...");
    m_rxOffset = m_txOffset = 0;
    return true;
}

bool CTarsa21McControl::WaitForResponse(std::uint32_t umc, std::uint32_t expected, const char* operation)
{
    for (unsigned poll = 0; poll < kPolls; ++poll) {
        if (UMCReg_Read_UMC(kRsp0, umc) == expected)
            return true;
        Wait(kPollWaitUs);
    }
    CToolLog::Instance().Error << "CTarsa21McControl::" << operation << "() - no response from UMC" << umc
                               << std::endl;
    return false;
}

bool CTarsa21McControl::RetrainAllUmcs()
{
    EnsureSetUp();
    if (m_bDummyPStateSwitch)
        return DummyPStateSwitch();
    UMCReg_Write(kArg0, 3);
    UMCReg_Write(kMsg0, 1);
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u) && !WaitForResponse(u, 1, "RetrainAllUmcs"))
            return false;
    hvx::mc::ParamSettingLog::Line("Retrain.....");
    m_rxOffset = m_txOffset = 0;
    return true;
}

bool CTarsa21McControl::DummyPStateSwitch()
{
    EnsureSetUp();
    auto& log = CToolLog::Instance();
    auto inSelfRefresh = [&](std::uint32_t u) { return (UMCReg_Read_UMC(kSelfRefresh, u) & 0x6000u) == 0x6000u; };
    auto outOfSelfRefresh = [&](std::uint32_t u) { return (UMCReg_Read_UMC(kSelfRefresh, u) & 0x6000u) == 0; };
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
        if (!IsUmcActive(u))
            continue;
        const std::uint32_t before = UMCReg_Read_UMC(kMisc7, u);
        const std::uint32_t r = UMCReg_Read_UMC(kSelfRefresh, u);
        UMCReg_Write_UMC(kSelfRefresh, (r & ~0x7Fu) | 0x13u, u);
        bool entered = false;
        for (unsigned poll = 0; poll < kPolls && !entered; ++poll) {
            entered = inSelfRefresh(u);
            if (!entered)
                Wait(kPollWaitUs);
        }
        if (!entered) {
            log.Error << "CTarsa21McControl::DummyPStateSwitch() - Self refresh enter failed on UMC" << u << std::endl;
            return false;
        }
        auto failed = [&] {
            if (failures(UMCReg_Read_UMC(kMisc7, u)) <= failures(before))
                return false;
            log.Error << "CTarsa21McControl::DummyPStateSwitch() - Failed on UMC" << u << std::endl;
            return true;
        };
        if (failed())
            return false;
        UMCReg_Write_UMC(kSelfRefresh, 0, u);
        for (unsigned poll = 0; poll < kPolls && !outOfSelfRefresh(u); ++poll)
            Wait(kPollWaitUs);
        if (failed())
            return false;
    }
    hvx::mc::ParamSettingLog::Line("Retrain (Pstate switch)...");
    m_rxOffset = m_txOffset = 0;
    return true;
}

bool CTarsa21McControl::Call_McUcode_Function(std::uint32_t function, std::uint32_t* done)
{
    EnsureSetUp();
    if (done != nullptr)
        *done = 0;
    std::uint32_t version = 0;
    if (!GetMcUcodeVersion(&version, nullptr) || version == 0)
        return true;
    UMCReg_Write(kMsg0, function);
    bool answered = false;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
        if (!IsUmcActive(u))
            continue;
        if (!WaitForResponse(u, function, "Call_McUcode_Function"))
            return true; // done stays 0
        answered = true;
    }
    if (done != nullptr && answered)
        *done = 1;
    return true;
}

bool CTarsa21McControl::OverrideMCUcode(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string file(path);
    if (file.size() >= 4 && file.compare(file.size() - 4, 4, ".jtg") == 0)
        return false;
    EnsureSetUp();
    auto& log = CToolLog::Instance();
    m_vUcodeEntries.clear();
    std::ifstream in(file);
    if (!in) {
        log.Debug << "CTarsa21McControl::OverrideMCUcode - File Open Error \"" << file << "\"" << std::endl;
        return false;
    }
    std::string line;
    std::vector<std::string> tokens;
    while (std::getline(in, line)) {
        SplitTokens(line, tokens, "{,} \r\n");
        // A line without any token adds no word.
        if (!tokens.empty())
            m_vUcodeEntries.push_back(hexWord(tokens.front()));
    }
    if (m_vUcodeEntries.empty()) {
        log.Debug << "CTarsa21McControl::LoadMcUcode - m_nIoDebugPairs or m_nMcUcodeEntries is not initialized."
                  << std::endl;
        return false;
    }
    UMCReg_Write(kMpIndex, 0x80017C19);
    UMCReg_Read(kMpData);
    UMCReg_Write(kMpIndex, 0x8005F64);
    UMCReg_Read(kMpData);
    UMCReg_Write(kMpIndex, 0x80000000);
    UMCReg_Write(kMpData, 1);
    UMCReg_Write(0x15282, 0);
    UMCReg_Write(0x15283, 0xFFFF);
    UMCReg_Write(0x15284, 0);
    UMCReg_Write(0x15285, 0xFFFF);
    UMCReg_Write(kMpIndex, 0);
    UMCReg_Write(kMpControl, 14);
    for (const std::uint32_t word : m_vUcodeEntries)
        UMCReg_Write(kMpData, word);
    UMCReg_Write(kMpControl, 6);
    log.Debug << "CTarsa21McControl::OverrideMCUcode - success." << std::endl;
    return true;
}

bool CTarsa21McControl::DumpMCUcode(const char* path)
{
    // The file first: without it there is nothing to dump into, and the window is left alone.
    std::ofstream file(path ? path : "", std::ios::out | std::ios::trunc);
    if (path == nullptr || !file) {
        CToolLog::Instance().Error << "CTarsa21McControl::DumpMCUcode() - cannot open \"" << (path ? path : "")
                                   << "\"" << std::endl;
        return false;
    }
    EnsureSetUp();
    UMCReg_Write(kMpIndex, 0x80000000);
    UMCReg_Write(kMpData, 1);
    UMCReg_Write(0x15282, 0);
    UMCReg_Write(0x15283, 0xFFFF);
    UMCReg_Write(0x15284, 0);
    UMCReg_Write(0x15285, 0xFFFF);
    UMCReg_Write(kMpIndex, 0);
    UMCReg_Write(kMpControl, 14);
    Wait(50);
    char line[16];
    for (unsigned i = 0; i < 16384; ++i) {
        std::snprintf(line, sizeof line, "%08x\n", UMCReg_Read(kMpData));
        file << line;
    }
    file.close();
    UMCReg_Write(kMpControl, 6);
    UMCReg_Write(kMpIndex, 0x80000000);
    UMCReg_Write(kMpData, UMCReg_Read(kMpData) & ~1u);
    return true;
}
