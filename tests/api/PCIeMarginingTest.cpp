// PCIe margining pass-through: id maps, 8-bit narrowing, addresses, run statuses and the restore kinds.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hvx::test {
namespace {

class PCIeMarginingTest : public FeatureApiTest {
protected:
    static std::uint64_t address(const void* p)
    {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    }
    char m_report[8] = "port1";
};

TEST_F(PCIeMarginingTest, PortItemsAndPortsReachTheControlOnlyWhenMappedAndNarrowable)
{
    struct Row {
        std::uint32_t item;
        std::int64_t internal; // -1: refused
    };
    const Row rows[] = {{57, 0},  {14, 1}, {3, 4},  {80, 5},  {61, 8}, {68, 11},
                        {82, 16}, {4, -1}, {0, -1}, {81, -1}, {5, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        margin().script.calls.clear();
        std::uint32_t value = kMarker;
        EXPECT_EQ(MQ2_PCIEMARGIN_GetPortInfo(m_gpu, 2, row.item, &value), row.internal < 0 ? 1 : 0);
        if (row.internal < 0) {
            EXPECT_TRUE(margin().script.calls.empty());
            EXPECT_EQ(value, kMarker);
        } else {
            EXPECT_EQ(margin().script.calls, std::vector<std::string>{"PortDetails(" + args(row.internal, 2) + ")"});
        }
    }
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortInfo(m_die, 3, 57, &value), 0);
    EXPECT_EQ(value, 0x410301u);
    EXPECT_EQ(dieMargin().script.calls.size(), 1u);
    margin().script.calls.clear();
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortInfo(m_gpu, 255, 57, &value), 0);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortInfo(m_gpu, 256, 57, &value), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_LinkRetrain(m_gpu, 256, 1), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(m_gpu, 1, 256, 0xF, address(m_report), 0), 1);
    EXPECT_EQ(margin().script.calls, std::vector<std::string>{"PortDetails(0,255)"});

    margin().script.answer("PortCount", {0x100000003});
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortCount(m_gpu, &value), 0);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortCount(unknownHandle(), &value), 1);
    ScriptedControls none;
    none.margin.reset();
    g_scriptedControls = &none;
    value = kMarker;
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortCount(m_gpu, &value), 1);
    EXPECT_EQ(value, kMarker);
    g_scriptedControls = &m_controls;
}

TEST_F(PCIeMarginingTest, ParametersAndLinkCounterKindsFollowTheirMaps)
{
    struct Row {
        std::uint32_t publicId;
        std::int64_t internal;
    };
    const Row rows[] = {{1, 0},   {7, 6},   {102, 7}, {8, 12}, {103, 13}, {104, 15},
                        {17, 29}, {23, 41}, {16, -1}, {0, -1}, {24, -1},  {101, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.publicId);
        margin().script.calls.clear();
        EXPECT_EQ(MQ2_PCIEMARGIN_SetParameter(m_gpu, row.publicId, 9, 1.5), row.internal < 0 ? 1 : 0);
        if (row.internal < 0)
            EXPECT_TRUE(margin().script.calls.empty());
        else
            EXPECT_EQ(margin().script.calls.back(), "SetParameter(" + args(row.internal) + ",1.500000,9)");
    }
    EXPECT_EQ(MQ2_PCIEMARGIN_SetParameter(m_gpu, 1, 0x100000000ull, 1.5), 1);

    std::uint64_t counter = 77;
    margin().script.calls.clear();
    margin().script.answer("LinkPerf", {123456789012});
    EXPECT_EQ(MQ2_PCIEMARGIN_GetLinkPerfCount(m_gpu, 4, 12, address(&counter), 6), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetLinkPerfCount(m_gpu, 4, 17, address(&counter), 6), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetLinkPerfCount(m_gpu, 4, 13, 0, 6), 1);
    EXPECT_TRUE(margin().script.calls.empty());
    EXPECT_EQ(counter, 77u);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetLinkPerfCount(m_gpu, 4, 13, address(&counter), 6), 0);
    EXPECT_EQ(counter, 123456789012u);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetLinkPerfCount(m_gpu, 4, 16, address(&counter), 6), 0);
    EXPECT_EQ(margin().script.calls, (std::vector<std::string>{"LinkPerf(25,4,6)", "LinkPerf(28,4,6)"}));
}

TEST_F(PCIeMarginingTest, RunStatusesValuesErrorsAndRestore)
{
    struct Row {
        std::int64_t result;
        std::int32_t status;
    };
    for (const Row& row : {Row{5, 0}, Row{0, 0}, Row{-1, 3}, Row{-2, 1}}) {
        SCOPED_TRACE(row.result);
        margin().script.answer("Margin", {row.result});
        EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(m_gpu, 1, 2, 0xFFFF, address(m_report), 20), row.status);
    }
    EXPECT_EQ(margin().script.calls.back(), "Margin(1,2,65535,port1,20)");
    // A report name at address 0 would be read through: refused before the control.
    margin().script.calls.clear();
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(m_gpu, 1, 2, 0xFFFF, 0, 20), 1);
    EXPECT_TRUE(margin().script.calls.empty());
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(unknownHandle(), 1, 2, 0xFFFF, address(m_report), 20), 1);

    EXPECT_EQ(MQ2_PCIEMARGIN_LinkRetrain(m_gpu, 3, 4), 0);
    EXPECT_EQ(margin().script.calls.back(), "Retrain(3,4)");

    std::int32_t value = 0;
    EXPECT_EQ(MQ2_PCIEMARGIN_GetPortValue(m_die, 8, 9, &value), 0);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(dieMargin().script.calls.back(), "Value(8,9)");

    std::uint32_t error = kMarker;
    EXPECT_EQ(MQ2_PCIEMARGIN_GetAERError(m_gpu, 1, 2, 3, 4, 0), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_GetAERError(m_gpu, 1, 2, 3, 4, address(&error)), 1);
    EXPECT_EQ(error, kMarker);
    margin().script.answer("AER", {0x10});
    EXPECT_EQ(MQ2_PCIEMARGIN_GetAERError(m_gpu, 1, 2, 3, 4, address(&error)), 0);
    EXPECT_EQ(error, 0x10u);
    EXPECT_EQ(margin().script.calls.back(), "AER(1,3,4,2)");

    margin().script.calls.clear();
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_gpu, "saved.bin", "PCIe"), 0);
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_gpu, "saved.bin", "PCIE"), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_gpu, nullptr, "PCIe"), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_gpu, "saved.bin", "Qolt"), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_die, "saved.bin", "Qolt"), 0);
    EXPECT_EQ(margin().script.calls, std::vector<std::string>{"Restore(saved.bin)"});
    margin().script.answer("Restore", {0});
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_gpu, "saved.bin", "PCIe"), 1);
}

// The two-dimensional runs: single port with its trailing arguments handed on, and the two runs over a port
// list (parallel and PCS by PCS) with their 8-bit count, list address and optional parameters.
TEST_F(PCIeMarginingTest, TwoDimensionalRunsNarrowTheirArgumentsAndRefuseMissingLists)
{
    margin().script.answer("Margin2D", {0});
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort2D(m_gpu, 2, 6, 0xF0, address(m_report), 12, 0x1234, -3), 0);
    EXPECT_EQ(margin().script.calls.back(), "Margin2D(2,6,240,port1,12,4660,-3)");
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort2D(m_gpu, 2, 6, 0xF0, 0, 12, 0, 0), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort2D(m_gpu, 2, 0x106, 0xF0, address(m_report), 12, 0, 0), 1);
    // Not replaced by the chip: the base's -1 is "not supported".
    margin().script.answer("Margin2D", {-1});
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort2D(m_die, 2, 6, 0xF0, address(m_report), 12, 0, 0), 3);

    const std::int32_t ports[3] = {4, 0, 7};
    const std::int32_t parameters[3] = {1, 2, 3};
    struct Row {
        const char* name;
        decltype(&MQ2_PCIEMARGIN_MarginPortsParallel) entry;
        const char* op;
    };
    for (const Row& row : {Row{"parallel", &MQ2_PCIEMARGIN_MarginPortsParallel, "Parallel"},
                           Row{"per PCS", &MQ2_PCIEMARGIN_MarginPortsPerPcs, "PerPcs"}}) {
        SCOPED_TRACE(row.name);
        margin().script.calls.clear();
        margin().script.answer(row.op, {2});
        EXPECT_EQ(row.entry(m_gpu, address(ports), 3, 0xFFFF, 99, 12, address(parameters), 1), 0);
        EXPECT_EQ(row.entry(m_gpu, address(ports), 2, 0xFF, 0, 9, 0, 0), 0);
        EXPECT_EQ(margin().script.calls, (std::vector<std::string>{std::string(row.op) + "([4 0 7],65535,99,12,p,1)",
                                                                   std::string(row.op) + "([4 0],255,0,9,null,0)"}));
        margin().script.calls.clear();
        EXPECT_EQ(row.entry(m_gpu, 0, 3, 0xFFFF, 0, 12, 0, 0), 1);
        EXPECT_EQ(row.entry(m_gpu, address(ports), 256, 0xFFFF, 0, 12, 0, 0), 1);
        EXPECT_TRUE(margin().script.calls.empty());
        margin().script.answer(row.op, {-4});
        EXPECT_EQ(row.entry(m_gpu, address(ports), 1, 0xFFFF, 0, 12, 0, 0), 1);
        EXPECT_EQ(row.entry(unknownHandle(), address(ports), 1, 0xFFFF, 0, 12, 0, 0), 1);
    }
}

// The three port operations: kind ranges, 8-bit arguments, the status result written through its address.
TEST_F(PCIeMarginingTest, PortOperationsCheckTheirKindsAndHandOnTheirArguments)
{
    std::uint32_t result = kMarker;
    margin().script.answer("PortOp", {0x55});
    EXPECT_EQ(MQ2_PCIEMARGIN_PortOperation(m_gpu, 3, 7, 16, 5, address(&result), 1), 0);
    EXPECT_EQ(result, 0x55u);
    EXPECT_EQ(margin().script.calls.back(), "PortOp(5,3,7,16,1)");
    margin().script.calls.clear();
    result = kMarker;
    EXPECT_EQ(MQ2_PCIEMARGIN_PortOperation(m_gpu, 3, 7, 16, 6, address(&result), 0), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_PortOperation(m_gpu, 3, 7, 16, 0, 0, 0), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_PortOperation(m_gpu, 3, 7, 16, 0, address(&result), 0x100), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_PortOperation(m_gpu, 0x103, 7, 16, 0, address(&result), 0), 1);
    EXPECT_TRUE(margin().script.calls.empty());
    EXPECT_EQ(result, kMarker);
    margin().script.answer("PortOp", {-1});
    EXPECT_EQ(MQ2_PCIEMARGIN_PortOperation(m_gpu, 3, 7, 16, 0, address(&result), 0), 1);
    EXPECT_EQ(result, kMarker);

    struct Row {
        std::int32_t kind;
        bool taken;
    };
    for (const Row& row : {Row{0, true}, Row{3, true}, Row{4, false}, Row{-1, false}}) {
        SCOPED_TRACE(row.kind);
        margin().script.calls.clear();
        EXPECT_EQ(MQ2_PCIEMARGIN_PortQuery(m_die, 1, 2, 3, row.kind, 4, 5, 6), row.taken ? 0 : 1);
        EXPECT_TRUE(margin().script.calls.empty());
        EXPECT_EQ(dieMargin().script.calls.empty(), !row.taken);
        dieMargin().script.calls.clear();
    }
    EXPECT_EQ(MQ2_PCIEMARGIN_PortQuery(m_gpu, 1, 2, 3, 0, 4, 5, 0x100), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_PortQuery(m_gpu, 1, 2, 3, 2, 4, 5, 6), 0);
    EXPECT_EQ(margin().script.calls, std::vector<std::string>{"PortQuery(2,1,4,5,2,3,6)"});

    for (std::uint32_t kind : {0u, 8u, 9u}) {
        SCOPED_TRACE(kind);
        margin().script.calls.clear();
        EXPECT_EQ(MQ2_PCIEMARGIN_PortSetting(m_gpu, 9, 1, 2, kind, 3, 4), kind <= 8 ? 0 : 1);
        EXPECT_EQ(margin().script.calls.size(), kind <= 8 ? 1u : 0u);
    }
    margin().script.answer("PortSetting", {0});
    EXPECT_EQ(MQ2_PCIEMARGIN_PortSetting(m_gpu, 9, 1, 2, 8, 3, 4), 1);
    EXPECT_EQ(margin().script.calls.back(), "PortSetting(8,9,3,4,1,2)");
    EXPECT_EQ(MQ2_PCIEMARGIN_PortSetting(m_gpu, 256, 1, 2, 8, 3, 4), 1);
}

} // namespace
} // namespace hvx::test
