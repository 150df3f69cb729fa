// The display-controller I2C engine against the simulated engine and bus: chunking, start/stop per mode,
// line select, speed programming, arbitration, the atomic frame, time-outs and thread exclusion.
#include "I2CEngineTestSupport.h"

#include "controls/i2c/DCI2CControl.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/DcI2CEngineModel.h"
#include "support/SimI2CControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::DcI2CEngineModel;
using hvx::platform::sim::DcI2CEngineSpec;
using hvx::platform::sim::I2CBusEvent;
using hvx::platform::sim::I2CEeprom;
using hvx::platform::sim::I2CRegisterPart;
using hvx::platform::sim::I2CWireEvent;

constexpr std::uint32_t kStart = 1u << 12;
constexpr std::uint32_t kStop = 1u << 13;

class DCI2CControlTest : public I2CEngineTest {
protected:
    void SetUp() override
    {
        I2CEngineTest::SetUp();
        m_model = DcI2CEngineModel::attach(*m_mmio, *m_bus, m_spec);
    }
    template <class Engine = CDCI2CControl> std::unique_ptr<Engine> engine(std::uint32_t line = 9)
    {
        auto e = std::make_unique<Engine>(m_port.get(), line, DCI2CRegisterSet{});
        e->UseResourceManager(m_locks.get());
        return e;
    }
    std::uint32_t reg(std::uint32_t index) { return static_cast<std::uint32_t>(m_mmio->peek(std::uint64_t(index) * 4)); }
    unsigned count(I2CWireEvent kind)
    {
        unsigned n = 0;
        for (const auto& e : m_bus->events())
            n += e.kind == kind;
        return n;
    }

    DcI2CEngineSpec m_spec;
    std::shared_ptr<DcI2CEngineModel> m_model;
};

TEST_F(DCI2CControlTest, LongWriteRunsInChunksWithStartFirstAndStopLast)
{
    auto& eeprom = m_bus->attach(9, 0xA0, std::make_unique<I2CEeprom>(1024, 2));
    std::vector<std::uint8_t> bytes(300);
    bytes[0] = 0x00;
    bytes[1] = 0x10; // offset 0x10
    for (std::size_t i = 2; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    auto e = engine();
    std::uint32_t done = 99;
    EXPECT_EQ(e->WriteData(0xA0, bytes.data(), 300, I2C_MODE_COMPLETE, &done), 0u);
    EXPECT_EQ(done, 300u);
    const std::vector<std::uint32_t> expected = {(127u << 16) | 0x100 | kStart, (128u << 16) | 0x100,
                                                 (45u << 16) | 0x100 | kStop};
    EXPECT_EQ(m_model->transactionLog(), expected);
    EXPECT_EQ(count(I2CWireEvent::Start), 1u);
    EXPECT_EQ(count(I2CWireEvent::Stop), 1u);
    EXPECT_EQ(count(I2CWireEvent::Byte), 300u);
    for (std::size_t i = 2; i < bytes.size(); ++i)
        ASSERT_EQ(eeprom.content()[0x10 + i - 2], bytes[i]) << i;
    EXPECT_EQ(e->BytesWritten(), 300u);
    EXPECT_TRUE(m_bus->anomalies().empty()) << m_bus->anomalies().front();
    EXPECT_FALSE(m_model->granted()); // handed back
}

struct ModeCase {
    bool read;
    std::uint32_t mode;
    bool start;
    bool stop;
};

TEST_F(DCI2CControlTest, EachModeSetsStartAndStopAsSpecified)
{
    const ModeCase cases[] = {
        {false, I2C_MODE_COMPLETE, true, true}, {false, I2C_MODE_BEGIN, true, false},
        {false, I2C_MODE_CONTINUE, false, true}, {false, I2C_MODE_FINISH, false, true},
        {false, 7, false, true},                {true, I2C_MODE_COMPLETE, true, true},
        {true, I2C_MODE_BEGIN, true, false},    {true, I2C_MODE_CONTINUE, false, false},
        {true, I2C_MODE_FINISH, false, true},
    };
    m_bus->attach(9, 0x98, std::make_unique<I2CRegisterPart>());
    auto e = engine();
    for (const auto& c : cases) {
        std::uint8_t data[2] = {1, 2};
        std::uint32_t done = 0;
        const std::size_t before = m_model->transactionLog().size();
        if (c.read)
            e->ReadData(0x99, data, 2, c.mode, &done);
        else
            e->WriteData(0x98, data, 2, c.mode, &done);
        ASSERT_EQ(m_model->transactionLog().size(), before + 1);
        const std::uint32_t t = m_model->transactionLog().back();
        EXPECT_EQ((t & kStart) != 0, c.start) << c.read << " mode " << c.mode;
        EXPECT_EQ((t & kStop) != 0, c.stop) << c.read << " mode " << c.mode;
        EXPECT_EQ(t & 1, c.read ? 1u : 0u);
        EXPECT_EQ((t >> 16) & 0x3FF, 2u);
    }
}

TEST_F(DCI2CControlTest, LineSelectFollowsTheDdcTable)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                                             {6, 6}, {7, 0}, {8, 0}, {9, 9}, {10, 0}};
    for (auto [line, wire] : cases) {
        auto e = engine(line);
        ASSERT_TRUE(e->AtomicOperationStart());
        EXPECT_EQ(m_model->selectedLine(), wire) << "line " << line;
        EXPECT_EQ((m_mmio->read32(0x5358 * 4) >> 8) & 7, CDCI2CControl::SelectDdcLine(line));
        EXPECT_TRUE(e->AtomicOperationEnd());
    }
    EXPECT_EQ(CDCI2CControl::SelectDdcLine(7), 0u);
}

TEST_F(DCI2CControlTest, SpeedReachesTheLineAtTheNextAcquisition)
{
    auto e = engine();
    m_mmio->poke(0x5374 * 4, 0x000000FF);
    EXPECT_EQ(e->SetI2CClock(400), 400u);
    EXPECT_EQ(e->GetI2CClock(), 400u);
    EXPECT_EQ(reg(0x5374), 0xFFu); // nothing written yet
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(reg(0x5374), (250u << 16) | 0x100 | 0xFF);
    EXPECT_EQ(reg(0x5375), 0x32000140u);
    EXPECT_TRUE(e->AtomicOperationEnd());

    struct SpeedCase {
        std::uint32_t divider;
        std::uint32_t speed;
        std::uint32_t prescale;
        std::uint32_t timing;
    };
    const SpeedCase cases[] = {
        {0, 50, 2000, 0},                  // factor 1
        {0, 100, 1000, 1},                 // factor 1
        {1u << 16, 100, 2000, 1},          // factor 2
        {(1u << 17) | (4u << 8), 100, 250, 1}, // factor 1/4
        {(1u << 17), 100, 1000, 1},        // divider 0 counts as 1
        {0, 1, 0xFFFF, 0},                 // too slow for the field: the slowest it holds
    };
    for (const auto& c : cases) {
        m_mmio->poke(0x13B * 4, c.divider);
        e->SetI2CClock(c.speed);
        ASSERT_TRUE(e->AtomicOperationStart());
        EXPECT_EQ(reg(0x5374) >> 16, c.prescale) << c.speed;
        EXPECT_EQ((reg(0x5374) >> 8) & 3, c.timing) << c.speed;
        EXPECT_TRUE(e->AtomicOperationEnd());
    }
    EXPECT_TRUE(logHas("limited to 0xffff"));
}

TEST_F(DCI2CControlTest, ReadFromOffsetWritesThenReadsWithTheRightDirectionBits)
{
    auto& part = m_bus->attach(9, 0x98, std::make_unique<I2CRegisterPart>());
    part.reg(0x10) = 0x5A;
    part.reg(0x11) = 0xA5;
    auto e = engine();
    std::uint8_t buffer[2] = {};
    std::uint32_t status = 77;
    // The caller's address byte carries the read bit: the offset still goes out as a write.
    EXPECT_TRUE(e->ReadDataFromOffset(0x99, 0x10, buffer, 2, 0, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0xA5);
    const auto events = m_bus->events();
    ASSERT_GE(events.size(), 7u);
    EXPECT_EQ(events[0].kind, I2CWireEvent::Start);
    EXPECT_EQ(events[1].value, 0x98);
    EXPECT_EQ(events[2].value, 0x10);
    EXPECT_EQ(events[3].kind, I2CWireEvent::RepeatedStart);
    EXPECT_EQ(events[4].value, 0x99);
    EXPECT_EQ(events.back().kind, I2CWireEvent::Stop);
    EXPECT_TRUE(m_bus->anomalies().empty());
    EXPECT_EQ(e->BytesWritten(), 1u);
    EXPECT_EQ(e->BytesRead(), 2u);
}

TEST_F(DCI2CControlTest, UnacknowledgedAddressEndsTheTransferWithNak)
{
    auto e = engine();
    std::uint8_t buffer[4] = {};
    std::uint32_t status = 0;
    EXPECT_FALSE(e->ReadDataFromOffset(0x50, 0x00, buffer, 4, 0, &status));
    EXPECT_EQ(status, I2C_NAK);
    EXPECT_EQ(m_model->transactionLog().size(), 1u); // the read never ran
    std::uint32_t done = 5;
    const std::uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(e->WriteData(0x50, data, 3, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(logHas("CDCI2CControl::WriteI2CData() - I2C error occurred : I2C_NAK "));
    EXPECT_TRUE(logHas("CDCI2CControl::I2C_Transmit - Received NAK !!!"));
    EXPECT_FALSE(m_bus->isOpen(9));
}

TEST_F(DCI2CControlTest, AtomicFrameNestsAndRefusesAnUnmatchedEnd)
{
    auto e = engine();
    EXPECT_FALSE(e->AtomicOperationEnd());
    EXPECT_TRUE(logHas("CDCI2CControl::AtomicOperationEnd() - atomic operation not in progress, cannot end one."));
    const ResourceLockId lock = RESOURCE_LOCK_I2C_HANDSHAKE2 + 1;
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(m_locks->GetLockCount(lock), 1);
    const unsigned grants = m_model->transactions();
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(e->Depth(), 1u);
    EXPECT_TRUE(logHas("CDCI2CControl::AtomicOperationStart() - already in progress, depth = 1"));
    std::uint32_t done = 0;
    EXPECT_EQ(e->WriteData(0x40, nullptr, 0, I2C_MODE_COMPLETE, &done), 0u); // count 0: nothing moves
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(m_model->transactions(), grants);
    EXPECT_TRUE(e->AtomicOperationEnd());
    EXPECT_TRUE(e->IsAtomicOperationInProgress());
    EXPECT_TRUE(m_model->granted());
    EXPECT_TRUE(e->AtomicOperationEnd());
    EXPECT_FALSE(e->IsAtomicOperationInProgress());
    EXPECT_FALSE(m_model->granted());
    EXPECT_EQ(m_locks->GetLockCount(lock), 0);
    EXPECT_TRUE(logHas("CDCI2CControl::AtomicOperationEnd() Done."));
}

TEST_F(DCI2CControlTest, RefusedGrantFailsWithoutResettingTheDriversEngine)
{
    m_model->setNeverGrant(true);
    m_model->setStuckBusy(true); // the display driver is mid-transfer
    auto e = engine();
    std::uint8_t byte = 0;
    std::uint32_t done = 0;
    EXPECT_EQ(e->WriteData(0x98, &byte, 1, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    EXPECT_TRUE(logHas("CDCI2CControl::AtomicOperationStart() Couldn't acquire software semaphore."));
    EXPECT_TRUE(logHas("CDCI2CControl::WriteI2CData - failed to start an AtomicOperation."));
    EXPECT_EQ(m_model->resets(), 0u);
    EXPECT_EQ(m_model->transactions(), 0u);
    EXPECT_FALSE(e->IsAtomicOperationInProgress());
    EXPECT_EQ(m_locks->GetLockCount(RESOURCE_LOCK_I2C_HANDSHAKE2 + 1), 0);
    // Busy but granted: the engine is ours, so it is reset before use.
    m_model->setNeverGrant(false);
    m_model->setStuckBusy(false);
    m_model->setBusyReads(2000);
    EXPECT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(m_model->resets(), 1u);
    EXPECT_TRUE(e->AtomicOperationEnd());
}

TEST_F(DCI2CControlTest, Dcn401SavesAndRestoresTheLineSetup)
{
    m_mmio->poke(0x5375 * 4, 0x12345678);
    auto e = engine<CDCI2CDCN401Control>();
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(reg(0x5375), 0x32000148u);
    EXPECT_TRUE(logHas("CDCI2CDCN401Control::AtomicOperationStart() I2C bus control obtained."));
    EXPECT_TRUE(e->AtomicOperationEnd());
    EXPECT_EQ(reg(0x5375), 0x12345678u);
    EXPECT_TRUE(m_bus->anomalies().empty()) << m_bus->anomalies().front();
    // A refused grant leaves the setup at 8: only the hand-back restores it.
    m_model->setNeverGrant(true);
    EXPECT_FALSE(e->AtomicOperationStart());
    EXPECT_EQ(reg(0x5375), 8u);
    EXPECT_TRUE(logHas("CDCI2CDCN401Control::AtomicOperationStart() Failed."));
}

TEST_F(DCI2CControlTest, StuckTransactionEndsAtItsDeadlineInVirtualTime)
{
    m_bus->attach(9, 0x98, std::make_unique<I2CRegisterPart>());
    m_model->setHang(true);
    auto e = engine();
    std::uint8_t bytes[2] = {1, 2};
    std::uint32_t done = 0;
    const std::uint64_t before = nowNs();
    EXPECT_EQ(e->WriteData(0x98, bytes, 2, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    const std::uint64_t waited = nowNs() - before;
    EXPECT_GE(waited, 100000000u);
    EXPECT_LT(waited, 110000000u);
    EXPECT_TRUE(logHas("CDCI2CControl::I2C_Transmit - TIMEOUT ERROR !!! (clocks_per_sec = 1000000)"));
    m_model->setHang(false);
    m_model->setTimeOut(true);
    EXPECT_EQ(e->WriteData(0x98, bytes, 2, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    // A busy engine at a transfer's start: 2 after "I2C busy !".
    m_model->setTimeOut(false);
    ASSERT_TRUE(e->AtomicOperationStart());
    m_model->setStuckBusy(true);
    EXPECT_EQ(e->WriteData(0x98, bytes, 2, I2C_MODE_COMPLETE, &done), I2C_TIMEOUT);
    EXPECT_TRUE(logHas("I2C busy !"));
    EXPECT_TRUE(e->AtomicOperationEnd());
}

TEST_F(DCI2CControlTest, BadInputMovesNothing)
{
    auto e = engine();
    std::uint32_t done = 3;
    EXPECT_EQ(e->WriteData(0x98, nullptr, 5, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(e->ReadData(0x99, nullptr, 5, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(m_model->transactions(), 0u);
    std::uint32_t status = 42;
    std::uint8_t b = 0;
    EXPECT_FALSE(e->WriteDataToOffset(0x98, 0, &b, 1, 0, &status));
    EXPECT_EQ(status, 42u);
    EXPECT_EQ(e->ReadI2CDataFromOffset_Eeprom(0xA0, &b, 1, 0, &done, 0, nullptr), 0u);
    EXPECT_TRUE(e->IsEngineAvailable());
}

TEST_F(DCI2CControlTest, ConstructionNeedsAReferenceClock)
{
    m_port->referenceClock = 0;
    try {
        CDCI2CControl e(m_port.get(), 9, DCI2CRegisterSet{});
        FAIL() << "constructed without a reference clock";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CDCI2CControl() - Valid reference clock not available!");
    }
}

TEST_F(DCI2CControlTest, DestructorReportsTheByteTotals)
{
    m_bus->attach(9, 0x98, std::make_unique<I2CRegisterPart>());
    {
        auto e = engine();
        std::uint8_t bytes[3] = {0, 1, 2};
        std::uint32_t done = 0;
        e->WriteData(0x98, bytes, 3, I2C_MODE_COMPLETE, &done);
        e->ReadData(0x99, bytes, 2, I2C_MODE_COMPLETE, &done);
    }
    EXPECT_TRUE(logHas("(35,8) Total No of I2C reads (bytes) = 2"));
    EXPECT_TRUE(logHas("(35,8) Total No of I2C writes (bytes) = 3"));
}

TEST_F(DCI2CControlTest, TwoThreadsNeverInterleaveOnOneEngine)
{
    m_bus->attach(9, 0x98, std::make_unique<I2CRegisterPart>());
    m_bus->attach(9, 0x9A, std::make_unique<I2CRegisterPart>());
    auto e = engine();
    auto& threads = hvx::platform::Platform::current().threads();
    auto worker = [&](std::uint8_t address) {
        for (int i = 0; i < 20; ++i) {
            std::uint8_t bytes[4] = {0, 1, 2, 3};
            std::uint32_t done = 0;
            // Two transfers in one bracket: nobody else may come between them.
            e->AtomicOperationStart();
            e->WriteData(address, bytes, 4, I2C_MODE_BEGIN, &done);
            e->ReadData(static_cast<std::uint8_t>(address | 1), bytes, 2, I2C_MODE_COMPLETE, &done);
            e->AtomicOperationEnd();
        }
    };
    {
        hvx::platform::Threads::TakingPart starting(threads);
        auto a = threads.start([&] { worker(0x98); });
        auto b = threads.start([&] { worker(0x9A); });
        a.join();
        b.join();
    }
    // Every transaction runs START, address, ..., repeated START, the same address for reading, ..., STOP.
    std::uint8_t current = 0;
    unsigned transactions = 0;
    for (const auto& ev : m_bus->events()) {
        if (ev.kind == I2CWireEvent::Address) {
            if (current == 0)
                current = static_cast<std::uint8_t>(ev.value & 0xFE), ++transactions;
            else
                ASSERT_EQ(ev.value & 0xFE, current);
        }
        if (ev.kind == I2CWireEvent::Stop)
            current = 0;
    }
    EXPECT_EQ(transactions, 40u);
    EXPECT_EQ(e->Depth(), 0u);
    EXPECT_FALSE(e->IsAtomicOperationInProgress());
    EXPECT_EQ(m_locks->GetLockCount(RESOURCE_LOCK_I2C_HANDSHAKE2 + 1), 0);
    EXPECT_TRUE(m_bus->anomalies().empty());
}

TEST_F(DCI2CControlTest, TestControlForwardsItsLineTransfersThroughTheEngine)
{
    auto& part = m_bus->attach(9, 0x98, std::make_unique<I2CRegisterPart>());
    part.reg(0x20) = 0x44;
    auto e = engine();
    const std::vector<std::int32_t> lines = {9, 3};
    SimI2CControl control(static_cast<CGraphicsDevice*>(nullptr), *m_bus, lines);
    control.useEngine(9, e.get());
    EXPECT_FALSE(control.SetDDCLine(3)); // listed, but no engine serves it
    ASSERT_TRUE(control.SetDDCLine(9));
    control.SetI2CClock(100);
    EXPECT_EQ(e->GetI2CClock(), 100u);
    std::uint8_t value = 0;
    std::uint32_t status = 9;
    EXPECT_TRUE(control.ReadI2CDataFromOffset(0x98, 0x20, &value, 1, 0, &status));
    EXPECT_EQ(value, 0x44);
    EXPECT_EQ(status, 0u);
    const std::uint8_t write[3] = {0x98, 0x21, 0x66};
    EXPECT_TRUE(control.DC_I2C_Setdata(3, write, 0, &status));
    EXPECT_EQ(part.reg(0x21), 0x66);
    const std::uint8_t pointer[2] = {0x98, 0x20};
    EXPECT_TRUE(control.DC_I2C_Setdata(2, pointer, 0, &status));
    std::uint8_t two[2] = {};
    EXPECT_TRUE(control.DC_I2C_Getdata(0x99, 2, two, 0, &status));
    EXPECT_EQ(two[0], 0x44);
    EXPECT_EQ(two[1], 0x66);
    EXPECT_FALSE(control.ReadI2CDataFromOffset(0x50, 0x00, &value, 1, 0, &status));
    EXPECT_EQ(status, I2C_NAK);
    EXPECT_EQ(e->BytesRead(), 3u); // the refused offset write ran no read
    EXPECT_GE(m_model->transactions(), 5u); // every transfer went through the engine's registers
}

TEST_F(DCI2CControlTest, FlagWordsFollowTheBitOrder)
{
    EXPECT_EQ(I2CFlagWords(0), "");
    EXPECT_EQ(I2CFlagWords(7), "I2C_NAK I2C_TIMEOUT I2C_SW_TIMEOUT ");
    EXPECT_EQ(I2CFlagWords(4), "I2C_SW_TIMEOUT ");
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The demo machine's Tarsa21 has the line-9 display engine on its register aperture.
TEST_F(I2CEngineTest, DemoMachineOffersTheLineNineDisplayEngine)
{
    hvx::platform::sim::MachineBuilder b;
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", b);
    auto machine = b.build();
    hvx::platform::Platform::install(machine);
    auto* mmio = machine->space("gpu-registers");
    ASSERT_NE(mmio, nullptr);
    auto& bus = machine->i2cBus("0000:03:00.0");
    auto& eeprom = bus.attach(9, 0xA0, std::make_unique<hvx::platform::sim::I2CEeprom>(256, 1));
    eeprom.content()[0x40] = 0x12;
    eeprom.content()[0x41] = 0x34;
    I2CGpuPort port(*mmio);
    CDCI2CControl engine(&port, 9, DCI2CRegisterSet{});
    engine.UseResourceManager(m_locks.get());
    std::uint8_t bytes[2] = {};
    std::uint32_t status = 5;
    EXPECT_TRUE(engine.ReadDataFromOffset(0xA0, 0x40, bytes, 2, 0, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_TRUE(bus.anomalies().empty());
    hvx::platform::Platform::install(m_machine);
}

} // namespace
} // namespace hvx::test
