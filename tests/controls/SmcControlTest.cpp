// The firmware mailbox control bases: the generic send, the feature toggle and the firmware-memory copies.
#include "controls/SmcControl.h"

#include "ControlsTestSupport.h"
#include "device/Device.h"
#include "platform/sim/MachineBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace hvx::test {
namespace {

// A graphics device whose SMC space is the firmware memory of a simulated machine: a register space the
// accesses go to; the test looks at it through `smc`, a view kept in step.
class SmcSpaceDevice : public TestGraphicsDevice {
public:
    explicit SmcSpaceDevice(std::map<std::uint32_t, std::uint32_t>& regs) : TestGraphicsDevice(regs)
    {
        hvx::platform::sim::SpaceOptions options;
        options.name = "smc-memory";
        m_space = &m_builder.space(options);
        m_machine = m_builder.build();
    }
    std::uint32_t ReadSMCReg32(std::uint32_t address) override
    {
        reads.push_back(address);
        for (const auto& [at, value] : smc) // the test's view is the memory's content
            m_space->poke(at, value);
        std::uint64_t value = 0;
        m_space->read(address, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    void WriteSMCReg32(std::uint32_t address, std::uint32_t value) override
    {
        writes.push_back(address);
        m_space->write(address, 4, value);
        smc[address] = static_cast<std::uint32_t>(m_space->peek(address));
    }
    std::map<std::uint32_t, std::uint32_t> smc;
    std::vector<std::uint32_t> reads, writes;

private:
    hvx::platform::sim::MachineBuilder m_builder;
    hvx::platform::sim::RegisterSpace* m_space = nullptr;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
};

class TestSmc : public CGpuSmcControl {
public:
    using CGpuSmcControl::CGpuSmcControl;
    bool send_test_cmd(std::uint32_t message) override
    {
        sent.push_back(message);
        return answer;
    }
    bool send_test_cmd_return_value(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result) override
    {
        sent.push_back(message);
        sawArgument = argument != nullptr;
        sawResult = result != nullptr;
        if (result)
            *result = 0x1234;
        return answer;
    }
    bool IsSmcStatusBit0Set() override { return false; }
    bool QuerySmcStateA() override { return false; }
    bool is_smc_active() override { return true; }
    bool IsSmcInactive() override { return false; }
    bool QuerySmcStateB() override { return false; }
    bool QuerySmcStateC() override { return false; }
    bool QuerySmcValueA(std::uint32_t&) override { return false; }
    bool QuerySmcValueB(std::uint32_t&) override { return false; }
    std::uint32_t QuerySmcStateD() override { return 0; }
    bool SaveAndDisableCAC() override { return true; }
    bool RestoreCAC() override { return true; }
    bool SaveAndDisableOstric() override { return true; }
    bool RestoreOstric() override { return true; }
    std::uint32_t GetSmcGeneration() override { return generation; }
    bool IsSmcByteSwapNeeded() override { return swap; }

    std::vector<std::uint32_t> sent;
    bool answer = true, sawArgument = false, sawResult = false, swap = true;
    std::uint32_t generation = 0x900;
};

class SmcControlTest : public ControlLogTest {
protected:
    std::map<std::uint32_t, std::uint32_t> m_regs;
    SmcSpaceDevice m_device{m_regs};
    TestSmc m_smc{&m_device};
};

TEST_F(SmcControlTest, GenericSendAlwaysLeavesStatusEightAndPassesPointersByCount)
{
    std::uint32_t args[1] = {5}, results[1] = {0}, status = 0;
    for (bool answer : {true, false}) {
        m_smc.answer = answer;
        EXPECT_EQ(m_smc.send_cmd_return_value(0x2, 1, args, 1, results, &status), answer);
        EXPECT_EQ(status, SMC_STATUS_PRESET_WRAPPER);
        EXPECT_TRUE(m_smc.sawArgument);
        EXPECT_TRUE(m_smc.sawResult);
        EXPECT_EQ(m_smc.send_cmd_return_value(0x2, 0, args, 0, results, &status), answer);
        EXPECT_FALSE(m_smc.sawArgument);
        EXPECT_FALSE(m_smc.sawResult);
    }
    status = 0;
    m_smc.answer = true;
    EXPECT_TRUE(m_smc.send_test_cmd_status(0x1, &status));
    EXPECT_EQ(status, SMC_STATUS_PRESET_WRAPPER);
    EXPECT_EQ(m_smc.GetOwnerDevice(), static_cast<CDevice*>(&m_device));
}

TEST_F(SmcControlTest, FeatureToggleNeedsGeneration0x700)
{
    m_smc.generation = 0x6FF;
    EXPECT_FALSE(m_smc.SendFeatureToggle(true));
    EXPECT_TRUE(m_smc.sent.empty());
    m_smc.generation = 0x700;
    EXPECT_TRUE(m_smc.SendFeatureToggle(true));
    EXPECT_TRUE(m_smc.SetVoltageControl(false));
    EXPECT_EQ(m_smc.sent, (std::vector<std::uint32_t>{0x109, 0x135}));
}

TEST_F(SmcControlTest, CopiesFromAndToFirmwareMemoryByLengthAndSwap)
{
    constexpr std::uint32_t kCapacity = 12;
    for (bool swap : {false, true}) {
        for (std::uint32_t length : {0u, 4u, 6u, 7u, kCapacity, kCapacity + 1}) {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " length " << length);
            m_smc.swap = swap;
            m_device.smc = {{0x100, 0x11223344}, {0x104, 0x55667788}, {0x108, 0x99AABBCC}, {0x10C, 0xDDEEFF00}};
            m_device.reads.clear();
            m_device.writes.clear();
            std::uint8_t out[16];
            std::memset(out, 0xEE, sizeof out);
            const bool valid = length != 0 && length <= kCapacity;
            EXPECT_EQ(m_smc.CopyBytesFromSmc(0x100, length, out, kCapacity), valid);
            if (!valid) {
                EXPECT_TRUE(m_device.reads.empty());
                EXPECT_EQ(out[0], 0xEE);
            } else {
                EXPECT_EQ(m_device.reads.size(), (length + 3) / 4);
                for (std::uint32_t i = 0; i < length; ++i) {
                    const std::uint32_t word = m_device.smc[0x100 + (i / 4) * 4];
                    const std::uint32_t shown = swap ? __builtin_bswap32(word) : word;
                    EXPECT_EQ(out[i], static_cast<std::uint8_t>(shown >> (8 * (i % 4)))) << i;
                }
                EXPECT_EQ(out[length], 0xEE);
            }
            // Back again: the bytes written are the bytes read, and the tail dword keeps its other bytes.
            std::uint8_t in[16];
            for (std::uint8_t i = 0; i < 16; ++i)
                in[i] = static_cast<std::uint8_t>(0xA0 + i);
            const auto before = m_device.smc;
            EXPECT_EQ(m_smc.CopyBytesToSmc(in, length, 0x100, kCapacity), valid);
            if (!valid) {
                EXPECT_TRUE(m_device.writes.empty());
                EXPECT_EQ(m_device.smc, before);
                continue;
            }
            EXPECT_EQ(m_device.writes.size(), (length + 3) / 4);
            std::uint8_t back[16];
            ASSERT_TRUE(m_smc.CopyBytesFromSmc(0x100, kCapacity, back, kCapacity));
            EXPECT_EQ(std::memcmp(back, in, length), 0);
            const std::uint32_t tailWord = 0x100 + (length / 4) * 4;
            if (length % 4 != 0) {
                std::uint8_t original[4];
                const std::uint32_t w = swap ? __builtin_bswap32(before.at(tailWord)) : before.at(tailWord);
                std::memcpy(original, &w, 4);
                for (std::uint32_t b = length % 4; b < 4; ++b)
                    EXPECT_EQ(back[(length / 4) * 4 + b], original[b]);
            }
            EXPECT_EQ(m_device.smc.at(0x10C), 0xDDEEFF00u); // past the copy
        }
    }
}

TEST_F(SmcControlTest, LengthSixReadsTwoDwords)
{
    m_smc.swap = false;
    m_device.smc = {{0x0, 0x04030201}, {0x4, 0x08070605}};
    std::uint8_t out[6] = {};
    ASSERT_TRUE(m_smc.ReadSMUMemory(0x0, 6, out, 6));
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SmcControlTest, DeviceWithoutSmcSpaceRefusesWithNotSupported)
{
    TestGraphicsDevice plain(m_regs);
    TestSmc smc(&plain);
    std::uint8_t out[4];
    EXPECT_THROW(smc.CopyBytesFromSmc(0, 4, out, 4), std::logic_error);
}

TEST_F(SmcControlTest, BaseDefaults)
{
    std::uint32_t major = 9, minor = 9, status = 0, value = 7, outA = 1, outB = 1;
    EXPECT_FALSE(m_smc.GetSmuVersion(major, minor));
    EXPECT_EQ(major + minor, 0u);
    EXPECT_FALSE(m_smc.send_ppcmd_return_value(1, 0, nullptr, 0, nullptr, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(m_smc.WaitForTestMailbox());
    EXPECT_EQ(m_smc.GetCapabilityFlags(), 1u);
    EXPECT_FALSE(m_smc.GetCACVDDCPowerConsumption(value));
    EXPECT_EQ(value, 0u);
    char text[4] = "abc";
    EXPECT_FALSE(m_smc.GetSmcStatusText(0, 0, text, 4, outA, outB));
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(outA + outB, 0u);
    EXPECT_FALSE(m_smc.Smc_Table_Send("/nonexistent/table.bin", 0));
    EXPECT_EQ(m_smc.GetAVFSItemCount(), 0u);
    CCpuSmcControl cpu(nullptr);
    EXPECT_FALSE(cpu.send_cmd_return_value(1, 0, nullptr, 0, nullptr, &status));
}

} // namespace
} // namespace hvx::test
