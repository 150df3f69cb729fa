// PCIe margining pass-through: id maps, 8-bit narrowing, addresses, run statuses and the restore kinds.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hvx::test {
namespace {

class PCIeMarginingTest : public FeatureApiTest {
protected:
    static std::uint64_t address(void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }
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
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(m_gpu, 1, 256, 0xF, 0, 0), 1);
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
        EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(m_gpu, 1, 2, 0xFFFF, 10, 20), row.status);
    }
    EXPECT_EQ(margin().script.calls.back(), "Margin(1,2,65535,10,20)");
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(m_gpu, 1, 2, 0xFFFF, 0x100000000ull, 20), 1);
    EXPECT_EQ(MQ2_PCIEMARGIN_MarginPort(unknownHandle(), 1, 2, 0xFFFF, 10, 20), 1);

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

} // namespace
} // namespace hvx::test
