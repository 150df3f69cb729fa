// The clock-gating flag word both device interfaces read from the PRYS settings.
#include "KmdTestFixture.h"
#include "access/SettingsRegistry.h"
#include "kmd/KMDInterface.h"

namespace hvx::test {
namespace {

class ClockGatingFlagsTest : public KmdTest {};

TEST_F(ClockGatingFlagsTest, KeysToBitsOnBothPaths)
{
    struct Case {
        std::vector<std::pair<const char*, std::uint32_t>> keys;
        std::uint32_t win, lin;
    } cases[] = {
        {{}, 0, 0},
        {{{"ClockGatingGfxFgcg", 1}}, 0x1, 0x1},
        {{{"ClockGatingGfxMgcg", 5}}, 0x1, 0x1},
        {{{"ClockGatingGfxFgcg", 0}, {"ClockGatingGfxMgls", 0}}, 0, 0},
        {{{"ClockGatingGfxMgcgPerfmon", 1}, {"ClockGatingGfxSramFgcg", 1}}, 0x1400, 0x400},
        {{{"ClockGatingGfxMgcg", 1},
          {"ClockGatingGfxMgls", 1},
          {"ClockGatingGfxCgcg", 1},
          {"ClockGatingGfxCgls", 1},
          {"ClockGatingGfxCgts", 1},
          {"ClockGatingGfxCgtsLs", 1},
          {"ClockGatingGfxCpLs", 1},
          {"ClockGatingGfxRlcLs", 1},
          {"ClockGatingGfx3dCgcg", 1},
          {"ClockGatingGfx3dCgls", 1},
          {"ClockGatingGfxMgcgPerfmon", 1},
          {"ClockGatingGfxSramFgcg", 1},
          {"ClockGatingGfxRepeaterFgcg", 1},
          {"ClockGatingGfxPerfClk", 1},
          {"ClockGatingRlcRepeaterFgcg", 1},
          {"PowerGatingGfx", 1}},
         0x1F7FF, 0x7FF}, // bit 11 never set
    };
    for (const Case& c : cases) {
        CRegistryInFile::ResetForTests();
        CRegistryInFile& prys = CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PRYS);
        std::vector<std::string> set;
        for (const auto& [key, value] : c.keys) {
            prys.SetDword(key, value);
            set.push_back(key);
        }
        CKMDInterfaceWin win(nullptr);
        CKMDInterfaceLin lin(nullptr);
        EXPECT_EQ(win.GetClockGatingFlags(), c.win) << ::testing::PrintToString(set);
        EXPECT_EQ(lin.GetClockGatingFlags(), c.lin) << ::testing::PrintToString(set);
    }
    CRegistryInFile::ResetForTests();
}

} // namespace
} // namespace hvx::test
