// Firmware tables moved through the tools area in frame-buffer memory, and the memory-controller address
// conversion that finds the area.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "platform/Platform.h"

#include <numeric>

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;
using hvx::platform::sim::SmuFirmwareModel;
using hvx::platform::sim::SmuFirmwareSpec;

class Tarsa21TablesTest : public DeviceModelTest {
protected:
    void build(SmuFirmwareSpec spec = {})
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3, spec);
        std::vector<std::uint8_t>& t0 = m_fw->table(0);
        t0.resize(0x684);
        std::iota(t0.begin(), t0.end(), std::uint8_t{1});
        m_fw->table(9).assign(0x74, 0x20);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_smc = dynamic_cast<CTarsa21SMCControl*>(m_device->GetSmcControl());
        ASSERT_NE(m_smc, nullptr);
        m_gpu.testMailbox->clearLog();
    }
    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_gpu.testMailbox->log())
            ids.push_back(m.id);
        return ids;
    }
    void advanceMs(std::uint64_t ms) { hvx::platform::Platform::current().clock().sleepMilliseconds(ms); }

    SimTarsa21 m_gpu;
    std::shared_ptr<SmuFirmwareModel> m_fw;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21SMCControl* m_smc = nullptr;
};

TEST_F(Tarsa21TablesTest, McControlConvertsAboveItsBaseOnly)
{
    SmuFirmwareSpec spec;
    spec.mcBase = 0x800000; // high part 0, low part 0x8000
    build(spec);
    CMcControl* mc = m_device->GetMcControl();
    ASSERT_NE(mc, nullptr);
    EXPECT_NE(dynamic_cast<CTarsa21McControl*>(mc), nullptr);
    EXPECT_EQ(m_device->GetMcControl(), mc);
    EXPECT_EQ(countLogged("== MC Control =="), 1u);
    std::uint64_t offset = 7;
    EXPECT_TRUE(mc->ConvertMcAddressToFrameBufferOffset(0x800000 + 0x1234, &offset));
    EXPECT_EQ(offset, 0x1234u);
    EXPECT_TRUE(logged(" ##  MC Base: 800000"));
    offset = 7;
    EXPECT_FALSE(mc->ConvertMcAddressToFrameBufferOffset(0x7FFFFF, &offset));
    EXPECT_EQ(offset, 7u);
    // A high part above 16 bits keeps only its low 16 bits.
    m_gpu.regs->poke(0xF62 * 4, 0xABCD0001);
    EXPECT_TRUE(mc->ConvertMcAddressToFrameBufferOffset((1ull << 48) + 0x800000 + 8, &offset));
    EXPECT_EQ(offset, 8u);
}

TEST_F(Tarsa21TablesTest, MapsOnlyTheFamilysTables)
{
    struct Case {
        std::uint32_t table;
        bool mapped;
        std::uint32_t index;
    } cases[] = {{0, true, 0}, {1, false, 12}, {2, false, 12}, {4, false, 12}, {5, true, 4},
                 {6, true, 9}, {7, false, 12}, {8, false, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::uint32_t index = 99;
        EXPECT_EQ(CTarsa21SMCControl::MapTableId(c.table, index), c.mapped);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(Tarsa21TablesTest, RangeChecksPerTable)
{
    build();
    struct Case {
        std::uint32_t table, offset, length;
        bool ok;
        const char* line;
    } cases[] = {
        {0, 0, 0x684, true, nullptr},
        {0, 0x680, 4, true, nullptr},
        {0, 0x680, 5, false, "Request out of table bounds for table : 0"},
        {0, 0xFFFFFFFFu, 2, false, "Request out of table bounds for table : 0"},
        {1, 0, 4, false, "Invalid SMU table specified : 1"},
        {3, 0, 4, false, "Invalid SMU table specified : 3"},
        {5, 0, 0, false, "Request out of table bounds for table : 5"},
        {6, 0x70, 4, true, nullptr}, // table 6 is firmware index 9, all 0x20
        {6, 0x71, 4, false, "Request out of table bounds for table : 6"},
        {8, 0, 4, false, "Invalid SMU table specified : 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " " << c.offset << " " << c.length);
        const std::string line = std::string("CTarsa21SMCControl::CopyTableBytesFromSMC() - ") + (c.line ? c.line : "");
        const std::size_t before = countLogged(line);
        std::vector<std::uint8_t> out(0x700, 0xEE);
        EXPECT_EQ(m_smc->CopyTableBytesFromSMC(c.table, c.offset, c.length, out.data(), 0, 0), c.ok);
        if (c.line) {
            EXPECT_EQ(countLogged(line), before + 1);
            EXPECT_EQ(out[0], 0xEE);
        } else {
            EXPECT_EQ(out[0], c.table == 6 ? 0x20 : static_cast<std::uint8_t>(c.offset + 1));
        }
    }
}

TEST_F(Tarsa21TablesTest, ReadsThroughTheToolsAreaAndCaches)
{
    build();
    std::uint8_t out[8] = {};
    ASSERT_TRUE(m_smc->CopyTableBytesFromSMC(0, 0x10, 8, out, 0, 0));
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[7], 0x18);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{0x7, 0x8, 0x9}));
    EXPECT_EQ(m_gpu.testMailbox->log()[2].inputs[0], 0u);
    EXPECT_EQ(m_smc->GetToolsAreaOffset(), 0x40000u);

    struct Case {
        std::uint64_t advanceMs;
        std::uint32_t maximumAge;
        bool fromFirmware;
    } cases[] = {
        {0, 0, false},               // same instant, age 0: host copy
        {5, 10, false},              // within the age
        {11, 10, true},              // past it
        {4000000, 4294968, false},   // above 4294967 ms: no 32-bit wrap to 704 us, still within
        {5000000, 1, true},
    };
    std::uint8_t firmwareValue = 0x80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advanceMs);
        m_gpu.testMailbox->clearLog();
        m_fw->table(0)[0x10] = ++firmwareValue;
        advanceMs(c.advanceMs);
        const std::uint8_t before = out[0];
        ASSERT_TRUE(m_smc->CopyTableBytesFromSMC(0, 0x10, 8, out, 0, c.maximumAge));
        EXPECT_EQ(messages().empty(), !c.fromFirmware);
        EXPECT_EQ(out[0] != before, c.fromFirmware);
    }
}

TEST_F(Tarsa21TablesTest, FailedTransferLeavesHostCopyAndStamp)
{
    build();
    std::uint8_t out[4] = {};
    ASSERT_TRUE(m_smc->CopyTableBytesFromSMC(0, 0, 4, out, 0, 0));
    advanceMs(100);
    m_fw->table(0)[0] = 0x99;
    m_gpu.testMailbox->reply(0x9, mb::kUnknown);
    std::uint8_t again[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(m_smc->CopyTableBytesFromSMC(0, 0, 4, again, 0, 10));
    EXPECT_EQ(again[0], 0xEE);
    // The stamp was not moved: an age of 150 ms still serves the first copy, without the firmware.
    m_gpu.testMailbox->clearLog();
    EXPECT_TRUE(m_smc->CopyTableBytesFromSMC(0, 0, 4, again, 0, 150));
    EXPECT_EQ(again[0], 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarsa21TablesTest, BadToolsAreaAddressIsRefused)
{
    for (std::uint64_t address : {0ull, ~0ull}) {
        SCOPED_TRACE(address);
        restart();
        build();
        m_gpu.testMailbox->reply(0x7, 1, {static_cast<std::uint32_t>(address >> 32)});
        m_gpu.testMailbox->reply(0x8, 1, {static_cast<std::uint32_t>(address)});
        std::uint8_t out[4] = {};
        EXPECT_FALSE(m_smc->CopyTableBytesFromSMC(0, 0, 4, out, 0, 0));
        EXPECT_TRUE(logged("CTarsa21SMCControl::GetTableOffsetInFB() - Invalid Tools Dram Address returned by SMU!"));
        EXPECT_TRUE(logged("CTarsa21SMCControl::CopyTableBytesFromSMC() - Cannot obtain SMU table buffer offset."));
    }
    // An area below the memory controller's base cannot be converted.
    restart();
    build();
    m_gpu.testMailbox->reply(0x7, 1, {0});
    m_gpu.testMailbox->reply(0x8, 1, {0x1000});
    EXPECT_FALSE(m_smc->GetTableOffsetInFB());
    EXPECT_EQ(m_smc->GetToolsAreaOffset(), 0u);
}

TEST_F(Tarsa21TablesTest, UploadSendsWholeTableAndReadsBackTableSixBounded)
{
    build();
    std::vector<std::uint8_t> part(4, 0xAB);
    ASSERT_TRUE(m_smc->CopyTableBytesToSMC(0, 8, 4, part.data(), 0));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{0x7, 0x8, 0xA}));
    ASSERT_EQ(m_fw->table(0).size(), 0x684u);
    EXPECT_EQ(m_fw->table(0)[8], 0xAB);
    EXPECT_EQ(m_fw->table(0)[0], 0); // the rest of the host copy: zeros
    // Read within the age: the written bytes, without the firmware.
    m_gpu.testMailbox->clearLog();
    std::uint8_t out[4] = {};
    EXPECT_TRUE(m_smc->CopyTableBytesFromSMC(0, 8, 4, out, 0, 1000));
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_TRUE(messages().empty());

    struct Case {
        std::uint32_t readBack;
        std::uint32_t answered; // bytes replaced by the firmware's answer
    } cases[] = {{0, 0}, {16, 16}, {64, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readBack);
        std::vector<std::uint8_t> source(64, 0x40);
        ASSERT_TRUE(m_smc->CopyTableBytesToSMC(6, 0, 32, source.data(), c.readBack));
        EXPECT_EQ(m_gpu.testMailbox->log().back().inputs[0], 9u);
        for (std::uint32_t i = 0; i < 64; ++i) {
            const bool answered = i < c.answered;
            EXPECT_EQ(source[i], answered && i % 4 == 0 ? 0x41 : 0x40) << i;
        }
    }
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

TEST_F(Tarsa21TablesTest, DriverPowerManagementConfirmationIsPerDevice)
{
    SimTarsa21 first = addTarsa21(m_builder, 3, 0xF0000000);
    SimTarsa21 second = addTarsa21(m_builder, 4, 0xE0000000);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    auto* a = dynamic_cast<CTarsa21SMCControl*>(tool.GetGraphicsDevice(0)->GetSmcControl());
    auto* b = dynamic_cast<CTarsa21SMCControl*>(tool.GetGraphicsDevice(1)->GetSmcControl());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (SimTarsa21* gpu : {&first, &second}) {
        gpu->regs->poke(kScratch, 0);
        gpu->smn->poke(0x03B10024, 0); // firmware not seen running: only the confirmation allows 0x0B
    }
    EXPECT_FALSE(a->can_cmd_be_sent(0x0B));
    a->SetDriverPMConfirmed(true);
    EXPECT_TRUE(a->can_cmd_be_sent(0x0B));
    EXPECT_FALSE(b->can_cmd_be_sent(0x0B));
}

} // namespace
} // namespace hvx::test
