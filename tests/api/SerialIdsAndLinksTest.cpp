// Serial ids of GPUs and CPU dies, the USR link counters of a GPU and the PHY equalisation and Qolt restore
// of the PCIe controls.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hvx::test {
namespace {

class SerialIdTest : public FeatureApiTest {
protected:
    // A CCD node: a device of a kind the family does not serve.
    std::uint32_t ccdNode()
    {
        return CTool::Instance().AddDevice(std::make_unique<CCPUDevice>(CDevice::CDEVICE_TYPE_CCD, 0, nullptr))->GetHandle();
    }
};

TEST_F(SerialIdTest, FieldsAndBytesThroughEitherKind)
{
    for (std::uint32_t handle : {m_gpu, m_die}) {
        ScriptedSID& control = handle == m_gpu ? sid() : dieSid();
        SCOPED_TRACE(handle);
        std::uint32_t count = kMarker;
        EXPECT_EQ(MQ2_SID_GetNoOfFields(handle, &count), 0);
        EXPECT_EQ(count, 7u);
        EXPECT_EQ(MQ2_SID_QuerySupport(handle), 0);
        char name[8];
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(MQ2_SID_GetFieldName(handle, 2, name, sizeof name), 0);
        EXPECT_STREQ(name, "LOT");
        EXPECT_EQ(MQ2_SID_GetFieldValue(handle, 6, name, sizeof name), 0);
        EXPECT_STREQ(name, "7");
        EXPECT_EQ(control.script.callsOf("Refresh").front(), "Refresh(0)");
        std::uint32_t size = 0;
        EXPECT_EQ(MQ2_SID_GetSerialIdDataSizeInBytes(handle, &size), 0);
        EXPECT_EQ(size, 8u);
        std::uint8_t byte = 0;
        EXPECT_EQ(MQ2_SID_GetSerialIDData(handle, 7, &byte), 0);
        EXPECT_EQ(byte, 0x17);
        EXPECT_EQ(MQ2_SID_ReadSerialIDData(handle, 1, &byte), 0);
        EXPECT_EQ(byte, 0x11);
        EXPECT_EQ(control.script.callsOf("RefreshRaw"), std::vector<std::string>{"RefreshRaw(1)"});
        char slt[6];
        EXPECT_EQ(MQ2_SID_GetSLTValue(handle, slt, sizeof slt), 0);
        EXPECT_STREQ(slt, "SLT-0");
    }
}

TEST_F(SerialIdTest, RefusalsAndUnsupportedAnswers)
{
    sid().script.answer("Supported", {0});
    sid().script.answer("RefreshRaw", {0});
    sid().script.answer("SLT", {0});
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_SID_GetNoOfFields(m_gpu, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(MQ2_SID_QuerySupport(m_gpu), 3);
    std::uint8_t byte = 0xAB;
    EXPECT_EQ(MQ2_SID_ReadSerialIDData(m_gpu, 1, &byte), 3);
    EXPECT_EQ(byte, 0xAB);
    char text[8] = "keep";
    EXPECT_EQ(MQ2_SID_GetSLTValue(m_gpu, text, sizeof text), 1);
    EXPECT_STREQ(text, "keep");
}

TEST_F(SerialIdTest, BadHandlesBuffersAndIndexes)
{
    const std::uint32_t ccd = ccdNode();
    for (std::uint32_t handle : {unknownHandle(), 0u, ccd}) {
        SCOPED_TRACE(handle);
        std::uint32_t count = kMarker;
        EXPECT_EQ(MQ2_SID_GetNoOfFields(handle, &count), 1);
        EXPECT_EQ(count, kMarker);
        EXPECT_EQ(MQ2_SID_QuerySupport(handle), 1);
    }
    // Length 1 writes only the NUL; length 0 and a null buffer write nothing.
    char name[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(MQ2_SID_GetFieldName(m_gpu, 0, name, 1), 0);
    EXPECT_EQ(name[0], '\0');
    EXPECT_EQ(name[1], 'b');
    name[0] = 'a';
    EXPECT_EQ(MQ2_SID_GetFieldName(m_gpu, 0, name, 0), 1);
    EXPECT_EQ(MQ2_SID_GetFieldValue(m_gpu, 0, nullptr, 4), 1);
    EXPECT_EQ(name[0], 'a');

    // An index at the count makes the control throw: status 1 and the logged line, nothing written.
    EXPECT_EQ(MQ2_SID_GetFieldName(m_gpu, 7, name, sizeof name), 1);
    EXPECT_EQ(countLogged("MQ2_SID_GetFieldName() - unexpected error : CSIDControl::GetFieldName() - id out of range"),
              1u);
    std::uint8_t byte = 0xAB;
    EXPECT_EQ(MQ2_SID_GetSerialIDData(m_gpu, 8, &byte), 1);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(countLogged("MQ2_SID_GetSerialIDData() - unexpected error : CSIDControl::GetDataValue() - id out of range"),
              1u);
    // A table shorter than the count: the vector access throws its own error, handled the same way.
    sid().shortenTables();
    EXPECT_EQ(MQ2_SID_GetFieldValue(m_gpu, 3, name, sizeof name), 1);
    EXPECT_EQ(name[0], 'a');
    EXPECT_EQ(countLogged("MQ2_SID_GetFieldValue() - unexpected error : "), 1u);
}

TEST_F(SerialIdTest, DieCountsAndSerialNumbers)
{
    dieSid().script.answer("XCDCount", {0x108});
    dieSid().serials = {{"XCD", "Error: No XCD"}, {"CCD", "  0x1A2b3C4d5E6f7081"}, {"MCD", "12zz"}, {"AID", "x"}};
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_SID_GetXCDCount(m_die, &count), 0);
    EXPECT_EQ(count, 8u);
    struct Row {
        std::int32_t (*fn)(std::uint32_t, std::uint32_t, std::uint64_t*);
        std::int32_t status;
        std::uint64_t value;
    };
    const Row rows[] = {
        {MQ2_SID_GetXCDSerialNumber, 1, kMarker},
        {MQ2_SID_GetCCDSerialNumber, 0, 0x1A2B3C4D5E6F7081ull},
        {MQ2_SID_GetMCDSerialNumber, 0, 0x12},
        {MQ2_SID_GetAIDSerialNumber, 0, 0},    // not a number: 0
        {MQ2_SID_GetGfxDieSerialNumber, 0, 0}, // the base's "Not supported"
    };
    for (const Row& row : rows) {
        std::uint64_t serial = kMarker;
        EXPECT_EQ(row.fn(m_die, 3, &serial), row.status);
        EXPECT_EQ(serial, row.value);
    }
    EXPECT_EQ(dieSid().script.callsOf("Serial").front(), "Serial(XCD,3)");

    // A device without a control stores 0; an unknown handle and a null output store nothing.
    const std::uint32_t ccd = ccdNode();
    count = kMarker;
    EXPECT_EQ(MQ2_SID_GetCCDCount(ccd, &count), 1);
    EXPECT_EQ(count, 0u);
    std::uint64_t serial = kMarker;
    EXPECT_EQ(MQ2_SID_GetMCDSerialNumber(ccd, 0, &serial), 1);
    EXPECT_EQ(serial, 0u);
    count = kMarker;
    EXPECT_EQ(MQ2_SID_GetAIDCount(unknownHandle(), &count), 1);
    EXPECT_EQ(count, kMarker);
    dieSid().script.calls.clear();
    EXPECT_EQ(MQ2_SID_GetMCDCount(m_die, nullptr), 1);
    EXPECT_TRUE(dieSid().script.calls.empty());
}

class UsrTest : public FeatureApiTest {};

TEST_F(UsrTest, FunctionsReachTheControl)
{
    EXPECT_EQ(MQ2_USR_SetLogInterval(m_gpu, 2), 0);
    EXPECT_EQ(MQ2_USR_ConfigureCounters(m_gpu, 5, 6), 0);
    EXPECT_EQ(MQ2_USR_ClearCounters(m_gpu), 0);
    EXPECT_EQ(MQ2_USR_StartLogging(m_gpu), 0);
    EXPECT_EQ(MQ2_USR_StopLogging(m_gpu), 0);
    EXPECT_EQ(MQ2_USR_SetupPerfEvent(m_gpu, 4, 1, 9), 0);
    EXPECT_EQ(MQ2_USR_PulseCounterControl(m_gpu, 5), 0);
    EXPECT_EQ(MQ2_USR_LogCounters(m_gpu, 1), 0);
    EXPECT_EQ(MQ2_USR_PrintEventList(m_gpu, 2), 0);
    EXPECT_EQ(usr().script.calls,
              (std::vector<std::string>{"Interval(2000)", "SetupBER(5,6)", "ClearBER()", "StartBER()", "Stop()",
                                        "SetupPerf(4,1,9)", "ClearPerf(5)", "StartPerf(1)", "PrintEvents(2)"}));
    usr().script.answer("SetupPerf", {0});
    usr().script.answer("ClearPerf", {0});
    EXPECT_EQ(MQ2_USR_SetupPerfEvent(m_gpu, 1, 1, 1), 1);
    EXPECT_EQ(MQ2_USR_PulseCounterControl(m_gpu, 1), 1);
}

TEST_F(UsrTest, RefusedKindsIntervalsAndDevices)
{
    for (std::int32_t kind : {0, 3, 6, -1}) {
        EXPECT_EQ(MQ2_USR_SetupPerfEvent(m_gpu, kind, 1, 1), 1) << kind;
        EXPECT_EQ(MQ2_USR_LogCounters(m_gpu, kind), 1) << kind;
    }
    // 4294967 s is the longest interval whose milliseconds fit 32 bits.
    EXPECT_EQ(MQ2_USR_SetLogInterval(m_gpu, 4294968), 1);
    EXPECT_TRUE(usr().script.calls.empty());
    EXPECT_EQ(MQ2_USR_SetLogInterval(m_gpu, 4294967), 0);
    EXPECT_EQ(usr().script.calls.back(), "Interval(4294967000)");

    for (std::uint32_t handle : {m_die, unknownHandle()})
        EXPECT_EQ(MQ2_USR_StopLogging(handle), 3) << handle;
    m_controls.usr.reset();
    EXPECT_EQ(MQ2_USR_StartLogging(m_gpu), 3);
}

TEST_F(UsrTest, EventDescriptionsAreBoundedCopies)
{
    std::uint32_t id = 4;
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_USR_GetEventDescription(m_gpu, 4, &id, buffer), 0);
    EXPECT_STREQ(buffer, "Replay event");
    EXPECT_EQ(id, 5u);
    usr().description.assign(400, 'd');
    EXPECT_EQ(MQ2_USR_GetEventDescription(m_gpu, 4, &id, buffer), 0);
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], 'x');
    usr().script.answer("NextEvent", {0});
    buffer[0] = 'k';
    EXPECT_EQ(MQ2_USR_GetEventDescription(m_gpu, 4, &id, buffer), 1);
    EXPECT_EQ(buffer[0], 'k');
    EXPECT_EQ(MQ2_USR_GetEventDescription(m_gpu, 4, nullptr, buffer), 1);
    EXPECT_EQ(MQ2_USR_GetEventDescription(m_gpu, 3, &id, buffer), 1);
}

TEST_F(UsrTest, ExceptionsEndAsStatusOneWithTheLoggedLine)
{
    struct Row {
        Raise raise;
        const char* line;
    };
    const Row rows[] = {
        {Raise::Runtime, "MQ2_USR_StartLogging() - unexpected error : scripted failure"},
        {Raise::Other, "MQ2_USR_StartLogging() - unexpected error : \n"},
    };
    for (const Row& row : rows) {
        usr().script.raises["StartBER"] = row.raise;
        EXPECT_EQ(MQ2_USR_StartLogging(m_gpu), 1);
        EXPECT_EQ(countLogged(row.line), 1u);
    }
}

class PhyEqTest : public FeatureApiTest {};

TEST_F(PhyEqTest, EqualisationThroughEitherKind)
{
    for (std::uint32_t handle : {m_gpu, m_die}) {
        ScriptedPCIE& control = handle == m_gpu ? pcie() : diePcie();
        control.script.answer("EqQuery", {1, 0});
        EXPECT_EQ(MQ2_PCIE_PhyEqReport(handle, 3, 0x1234), 0);
        EXPECT_EQ(MQ2_PCIE_PhyEqQuery(handle, 3, 7), 0);
        EXPECT_EQ(MQ2_PCIE_PhyEqQuery(handle, 3, 7), 1);
        EXPECT_EQ(control.script.calls, (std::vector<std::string>{"EqReport(3,4660)", "EqQuery(3,7)", "EqQuery(3,7)"}));
    }
    EXPECT_EQ(MQ2_PCIE_PhyEqReport(unknownHandle(), 0, 0), 1);
    m_controls.pcie.reset();
    EXPECT_EQ(MQ2_PCIE_PhyEqReport(m_gpu, 0, 0), 1);
    EXPECT_EQ(MQ2_PCIE_PhyEqQuery(m_gpu, 0, 0), 1);
}

TEST_F(PhyEqTest, QoltRestoreOnlyThroughADiesPCIeControl)
{
    diePcie().script.answer("Restore", {0});
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_die, "links.bin", "Qolt"), 0);
    EXPECT_EQ(diePcie().script.calls, std::vector<std::string>{"Restore(links.bin)"});
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_gpu, "links.bin", "Qolt"), 1);
    EXPECT_TRUE(pcie().script.calls.empty());
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_die, "links.bin", "QOLT"), 1);
    m_controls.diePcie.reset();
    EXPECT_EQ(MQ2_PCIEMARGIN_RestoreData(m_die, "links.bin", "Qolt"), 1);
}

} // namespace
} // namespace hvx::test
