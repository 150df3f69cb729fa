// The fixture of the Tarsa21 tuning-parameter tests: the simulated memory controller, the
// parameter-setting log open in a temporary directory and read back line by line.
#pragma once

#include "Tarsa21McSim.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "support/TestSupport.h"

#include <climits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace hvx::test {

using hvx::mc::ParamSettingLog;

constexpr std::uint32_t kVref = 0x151A8;

class Tarsa21McTuningTest : public Tarsa21McTest {
protected:
    void SetUp() override
    {
        Tarsa21McTest::SetUp();
        ParamSettingLog::ResetForTests();
        ASSERT_TRUE(ParamSettingLog::Open(m_dir.file("Param_Setting.log")));
    }
    void TearDown() override
    {
        ParamSettingLog::ResetForTests();
        Tarsa21McTest::TearDown();
    }
    // The lines logged since the last call.
    std::vector<std::string> lines()
    {
        const std::string text = readFile(m_dir.file("Param_Setting.log"));
        std::vector<std::string> all;
        std::istringstream in(text.substr(m_logRead));
        m_logRead = text.size();
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
    bool get(std::uint32_t id, std::uint32_t kind, std::int32_t& value)
    {
        return m_control->GetShmooParaFunctions(id, kind, &value);
    }
    bool set(std::uint32_t id, std::uint32_t kind, std::int32_t value)
    {
        return m_control->SetShmooParaFunctions(id, kind, &value);
    }
    // Fills the GPU Vref registers of every UMC: lane l of byte b of channel c holds 0x10 + 20c + 10b + l.
    void seedGpuVref()
    {
        for (unsigned u = 0; u < 8; ++u)
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned b = 0; b < 2; ++b) {
                    const std::uint32_t base = 0x10 + 20 * c + 10 * b;
                    const std::uint32_t r0 = kVref + 16 * c + 4 * b;
                    m_mc->setReg(u, r0, (base + 3) << 24 | (base + 2) << 16 | (base + 1) << 8 | base);
                    m_mc->setReg(u, r0 + 1, (base + 7) << 24 | (base + 6) << 16 | (base + 5) << 8 | (base + 4));
                    m_mc->setReg(u, r0 + 2, 0xAB000000u | (base + 9) << 8 | (base + 8));
                }
    }
    // The DRAM Vref values the commands of a UMC sent (mode register 6 words), in order; the log cleared.
    std::vector<std::uint32_t> dramVrefSent(unsigned umc)
    {
        std::vector<std::uint32_t> values;
        for (std::uint32_t word : m_mc->commands(umc))
            if (((word >> 16) & 0xF) == 6 && (values.empty() || values.back() != (word & 0x7F) || !m_collapse))
                values.push_back(word & 0x7F);
        return values;
    }
    void setConfig(unsigned umc, std::uint32_t index, std::uint32_t value) { m_mc->setSram(umc, 0xFE00 + 4 * index, value); }
    std::uint32_t config(unsigned umc, std::uint32_t index) { return m_mc->sram(umc, 0xFE00 + 4 * index); }

    TempDir m_dir;
    std::size_t m_logRead = 0;
    // A whole-channel write sends one command per half (and per channel): equal neighbours count once.
    bool m_collapse = true;
};

// The same with the temporary directory as the working directory, where the tools write their files.
class Tarsa21McWorkDirTest : public Tarsa21McTuningTest {
protected:
    void SetUp() override
    {
        Tarsa21McTuningTest::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
    }
    void TearDown() override
    {
        if (!m_oldCwd.empty())
            (void)::chdir(m_oldCwd.c_str());
        Tarsa21McTuningTest::TearDown();
    }
    std::string m_oldCwd;
};

} // namespace hvx::test
