// The power-management register list, power levels, power limit and PCC of the second-generation interface.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace hvx::test {
namespace {

class PowerRegistersTest : public FeatureApiTest {
protected:
    static constexpr const char* kGetFieldText =
        "CPowerManagementControl::CRegister::GetField() - Index to field larger than number of fields available.";
};

TEST_F(PowerRegistersTest, AnEmptyListCountsZeroAndEveryOtherFunctionFailsItsRangeCheck)
{
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_PM_GetRegCount(m_gpu, &count), 0);
    EXPECT_EQ(count, 0u);

    char buffer[8] = "keep";
    std::uint32_t value = kMarker;
    const std::vector<std::pair<const char*, std::function<std::int32_t()>>> rows = {
        {"MQ2_PM_GetRegName", [&] { return MQ2_PM_GetRegName(m_gpu, 0, buffer, sizeof buffer); }},
        {"MQ2_PM_ReadReg", [&] { return MQ2_PM_ReadReg(m_gpu, 0); }},
        {"MQ2_PM_WriteReg", [&] { return MQ2_PM_WriteReg(m_gpu, 0); }},
        {"MQ2_PM_GetRegFieldCount", [&] { return MQ2_PM_GetRegFieldCount(m_gpu, 0, &value); }},
        {"MQ2_PM_GetRegFieldInfo", [&] { return MQ2_PM_GetRegFieldInfo(m_gpu, 0, 0, buffer, sizeof buffer); }},
        {"MQ2_PM_GetRegFieldVal", [&] { return MQ2_PM_GetRegFieldVal(m_gpu, 0, 0, &value); }},
        {"MQ2_PM_SetRegFieldVal", [&] { return MQ2_PM_SetRegFieldVal(m_gpu, 0, 0, 1); }},
    };
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), 1);
        EXPECT_EQ(countLogged(std::string(name) + "() - unexpected error : register index 0 out of range"), 1u);
    }
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(value, kMarker);
}

TEST_F(PowerRegistersTest, NamesFieldsAndValuesOfTheList)
{
    pm().setRegisters({2, -1, 0});
    std::uint32_t count = 0;
    EXPECT_EQ(MQ2_PM_GetRegCount(m_gpu, &count), 0);
    EXPECT_EQ(count, 3u);

    // Copies: length 1 gives only the NUL, a short buffer cuts, length 0 and null write nothing.
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_PM_GetRegName(m_gpu, 0, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    EXPECT_EQ(MQ2_PM_GetRegFieldInfo(m_gpu, 0, 1, buffer, 4), 0);
    EXPECT_STREQ(buffer, "R0.");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_PM_GetRegName(m_gpu, 0, buffer, 0), 1);
    EXPECT_EQ(MQ2_PM_GetRegName(m_gpu, 0, nullptr, 8), 1);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(MQ2_PM_GetRegFieldInfo(m_gpu, 0, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "R0.F1");

    EXPECT_EQ(MQ2_PM_GetRegFieldCount(m_gpu, 0, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(MQ2_PM_GetRegFieldCount(m_gpu, 2, &count), 0);
    EXPECT_EQ(count, 0u);

    // A null entry.
    EXPECT_EQ(MQ2_PM_GetRegName(m_gpu, 1, buffer, sizeof buffer), 1);
    EXPECT_EQ(countLogged("MQ2_PM_GetRegName() - can't find a register at index = 1\n"), 1u);
    EXPECT_EQ(MQ2_PM_ReadReg(m_gpu, 1), 1);
    EXPECT_EQ(countLogged("MQ2_PM_ReadReg() - can't find a register at index = 1\n"), 1u);

    // A field index past the field count.
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_PM_GetRegFieldVal(m_gpu, 0, 2, &value), 1);
    EXPECT_EQ(countLogged(std::string("MQ2_PM_GetRegFieldVal() - unexpected error : ") + kGetFieldText), 1u);
    EXPECT_EQ(MQ2_PM_SetRegFieldVal(m_gpu, 2, 0, 5), 1);
    EXPECT_EQ(countLogged(std::string("MQ2_PM_SetRegFieldVal() - unexpected error : ") + kGetFieldText), 1u);

    // Field values: refused, then answered.
    EXPECT_EQ(MQ2_PM_GetRegFieldVal(m_gpu, 0, 1, &value), 1);
    EXPECT_EQ(countLogged("MQ2_PM_GetRegFieldVal() - failed to get field value, field_index = 1\n"), 1u);
    EXPECT_EQ(value, kMarker);
    pm().script.answer("GetFieldValue", {77});
    EXPECT_EQ(MQ2_PM_GetRegFieldVal(m_gpu, 0, 1, &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(MQ2_PM_SetRegFieldVal(m_gpu, 0, 1, 5), 0);
    EXPECT_EQ(pm().script.calls.back(), "SetFieldValue(1,5)");
    pm().script.answer("SetFieldValue", {0});
    EXPECT_EQ(MQ2_PM_SetRegFieldVal(m_gpu, 0, 0, 5), 1);
    EXPECT_EQ(countLogged("MQ2_PM_SetRegFieldVal() - failed to set field value, field_index = 0\n"), 1u);
}

TEST_F(PowerRegistersTest, HardwareReadsAndWritesReportTheirFailures)
{
    pm().setRegisters({1, 1, 1});
    EXPECT_EQ(MQ2_PM_ReadReg(m_gpu, 2), 0);
    EXPECT_EQ(MQ2_PM_WriteReg(m_gpu, 2), 0);
    EXPECT_EQ(pm().script.calls, (std::vector<std::string>{"Read(R2)", "Write(R2)"}));
    pm().script.answer("Read", {0});
    pm().script.answer("Write", {0});
    EXPECT_EQ(MQ2_PM_ReadReg(m_gpu, 2), 1);
    EXPECT_EQ(MQ2_PM_WriteReg(m_gpu, 1), 1);
    EXPECT_EQ(countLogged("MQ2_PM_ReadReg() - read from hardware failed, register index = 2\n"), 1u);
    EXPECT_EQ(countLogged("MQ2_PM_WriteReg() - write to hardware failed, register index = 1\n"), 1u);
    EXPECT_EQ(MQ2_PM_ReadReg(m_gpu, 3), 1);
    EXPECT_EQ(countLogged("MQ2_PM_ReadReg() - unexpected error : "), 1u);
}

TEST_F(PowerRegistersTest, LevelsLimitAndPCCPassOnlyTheirAcceptedSelectors)
{
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_PP_GetPowerLevel(m_gpu, &value, 2), 1);
    EXPECT_EQ(MQ2_PM_PCCGetStatus(m_gpu, 2, &value), 1);
    EXPECT_EQ(MQ2_PM_PCCSetControl(m_gpu, 3), 1);
    EXPECT_EQ(MQ2_PM_PCCSetControl(m_gpu, 0), 1);
    EXPECT_EQ(value, kMarker);
    EXPECT_TRUE(pm().script.calls.empty());

    // The scripted control refuses by default, as the base does.
    EXPECT_EQ(MQ2_PP_GetPowerLevel(m_gpu, &value, 0), 1);
    EXPECT_EQ(MQ2_PP_SetPowerLevel(m_gpu, 4), 1);
    EXPECT_EQ(countLogged("VESTREL_PP_SetPowerLevel() - using PP override method\n"), 1u);
    EXPECT_EQ(value, kMarker);

    pm().script.answer("GetPowerLevel1", {6});
    pm().script.answer("PCCStatus", {9});
    pm().script.answer("PCCSet", {1});
    pm().script.answer("SetPowerLimit", {1});
    EXPECT_EQ(MQ2_PP_GetPowerLevel(m_gpu, &value, 1), 0);
    EXPECT_EQ(value, 6u);
    EXPECT_EQ(MQ2_PM_PCCGetStatus(m_gpu, 3, &value), 0);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(MQ2_PM_PCCSetControl(m_gpu, 2), 0);
    EXPECT_EQ(MQ2_PM_SetPowerLimit(m_gpu, 150), 0);
    EXPECT_EQ(pm().script.calls, (std::vector<std::string>{"GetPowerLevel(0)", "SetPowerLevel(4)", "GetPowerLevel1(1)",
                                                           "PCCStatus(3)", "PCCSet(2)", "SetPowerLimit(150)"}));
}

} // namespace
} // namespace hvx::test
