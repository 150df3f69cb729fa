// The CXL control interface's default answers.
#include "pci/CXLControl.h"

#include <gtest/gtest.h>

namespace {

class MinimalControl : public CCXLControl {
public:
    bool Initialize() override { return true; }
    std::uint64_t GetPortCount(std::uint64_t& count) override { return count = 2; }
    bool GetPortDetails(std::uint32_t, std::uint32_t, std::uint8_t port, std::uint32_t& value, char*) override
    {
        value = 0x120000;
        return port < 2;
    }
    bool GetEPDevDetails(std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t&, char*) override { return false; }
};

TEST(CXLControl, OptionalOperationsAnswerZeroAndWritesDoNothing)
{
    MinimalControl control;
    CCXLControl& base = control;
    std::list<vestrel::CPCIDevice*> devices;
    EXPECT_EQ(base.CollectCXLDevices(), 0);
    EXPECT_FALSE(base.GetCXLDevices(devices));
    EXPECT_TRUE(devices.empty());
    EXPECT_FALSE(base.DumpPortRegisters(0, 1));
    EXPECT_FALSE(base.CXLGetStatus(1, 0));
    EXPECT_EQ(base.ReadRegister(0x1000, 4), 0u);
    base.WriteRegister(0x1000, 5, 4);
    EXPECT_EQ(base.ReservedOperation1() + base.ReservedOperation2() + base.ReservedOperation3() +
                  base.ReservedOperation4() + base.ReservedOperation5(),
              0);
    std::uint32_t value = 0;
    EXPECT_FALSE(base.GetPortDetails(0, 0, 2, value, nullptr));
}

} // namespace
