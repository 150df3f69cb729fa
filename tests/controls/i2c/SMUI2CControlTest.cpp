// The firmware software-I2C engines against the simulated firmware executor and bus: request packing,
// offset operations, the combined write-and-read, EEPROM pieces, speed codes, idle-bus reads of absent
// parts, failed table transfers and the depth-counting frame.
#include "I2CEngineTestSupport.h"

#include "controls/i2c/SMUI2CControl.h"
#include "platform/sim/models/SwI2cExecutorModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::I2CEeprom;
using hvx::platform::sim::I2CRegisterPart;
using hvx::platform::sim::I2CWireEvent;
using hvx::platform::sim::SwI2cExecutor;

class SMUI2CControlTest : public I2CEngineTest {
protected:
    void SetUp() override
    {
        I2CEngineTest::SetUp();
        m_executor = std::make_unique<SwI2cExecutor>(*m_bus, std::map<std::uint32_t, std::uint32_t>{{0, 8}, {1, 10}});
        m_port->onTable = [this](std::uint32_t table, std::uint32_t offset, std::uint32_t length, std::uint8_t* data,
                                 std::uint32_t readBack) {
            if (table != 6 || offset != 0 || length != 116 || readBack != 116 || m_failTables > 0) {
                if (m_failTables > 0)
                    --m_failTables;
                return false;
            }
            SwI2cRequestExternal_t sent;
            std::memcpy(&sent, data, sizeof(sent));
            m_sent.push_back(sent);
            return m_executor->run(data);
        };
        m_part = &m_bus->attach(8, 0x40, std::make_unique<I2CRegisterPart>());
    }
    template <class Engine> std::unique_ptr<Engine> engine(std::uint32_t port = 0)
    {
        auto e = std::make_unique<Engine>(m_port.get(), port);
        e->UseResourceManager(m_locks.get());
        return e;
    }
    static std::vector<std::uint8_t> configs(const SwI2cRequestExternal_t& r)
    {
        std::vector<std::uint8_t> out;
        for (unsigned i = 0; i < r.SwI2cRequest.NumCmds; ++i)
            out.push_back(r.SwI2cRequest.SwI2cCmds[i].CmdConfig);
        return out;
    }

    std::unique_ptr<SwI2cExecutor> m_executor;
    std::vector<SwI2cRequestExternal_t> m_sent;
    unsigned m_failTables = 0;
    I2CRegisterPart* m_part = nullptr;
};

TEST_F(SMUI2CControlTest, LongWriteSplitsIntoRequestsOfTwentyFourWithTheStopOnTheLastByte)
{
    auto e = engine<CSMU1107I2CControl>();
    std::vector<std::uint8_t> bytes(30);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    bytes[0] = 0x10; // register pointer
    std::uint32_t done = 0;
    EXPECT_EQ(e->WriteData(0x40, bytes.data(), 30, I2C_MODE_COMPLETE, &done), 0u);
    EXPECT_EQ(done, 30u);
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0].SwI2cRequest.NumCmds, 24);
    EXPECT_EQ(configs(m_sent[0]), std::vector<std::uint8_t>(24, 4));
    std::vector<std::uint8_t> second(6, 4);
    second.back() = 5;
    EXPECT_EQ(configs(m_sent[1]), second);
    EXPECT_EQ(m_sent[1].SwI2cRequest.SwI2cCmds[0].ReadWriteData, 25);
    EXPECT_EQ(m_sent[0].SwI2cRequest.I2CcontrollerPort, 0);
    EXPECT_EQ(m_sent[0].SwI2cRequest.I2CSpeed, 1);
    // The first request left the transaction open; the second went on without a new START.
    unsigned starts = 0, stops = 0;
    for (const auto& ev : m_bus->events()) {
        starts += ev.kind == I2CWireEvent::Start || ev.kind == I2CWireEvent::RepeatedStart;
        stops += ev.kind == I2CWireEvent::Stop;
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(stops, 1u);
    EXPECT_EQ(m_part->reg(0x10 + 28), 30);
    EXPECT_EQ(e->BytesWritten(), 30u);
    EXPECT_TRUE(m_bus->anomalies().empty()) << m_bus->anomalies().front();
}

TEST_F(SMUI2CControlTest, OffsetOperationsTravelInOneRequest)
{
    for (std::uint8_t r = 0; r < 4; ++r)
        m_part->reg(0x20 + r) = static_cast<std::uint8_t>(0xA0 + r);
    auto e = engine<CSMU1107I2CControl>();
    std::uint8_t buffer[4] = {};
    std::uint32_t status = 9;
    EXPECT_TRUE(e->ReadDataFromOffset(0x41, 0x20, buffer, 4, 1, &status));
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].SwI2cRequest.SlaveAddress, 0x40); // 0x41 goes out as 0x40
    EXPECT_EQ(configs(m_sent[0]), (std::vector<std::uint8_t>{4, 0, 0, 0, 1}));
    EXPECT_EQ(m_sent[0].SwI2cRequest.SwI2cCmds[0].ReadWriteData, 0x20);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), (std::vector<std::uint8_t>{0xA0, 0xA1, 0xA2, 0xA3}));

    m_sent.clear();
    const std::uint8_t data[2] = {0x11, 0x22};
    EXPECT_TRUE(e->WriteDataToOffset(0x40, 0x30, data, 2, 1, &status));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(configs(m_sent[0]), (std::vector<std::uint8_t>{4, 4, 5}));
    EXPECT_EQ(m_part->reg(0x30), 0x11);
    EXPECT_EQ(m_part->reg(0x31), 0x22);
    // The second generation has no offset write.
    auto thirteen = engine<CSMU13I2CControl>();
    status = 7;
    EXPECT_FALSE(thirteen->WriteDataToOffset(0x40, 0x30, data, 2, 1, &status));
    EXPECT_EQ(status, 7u);
    EXPECT_TRUE(m_bus->anomalies().empty()) << m_bus->anomalies().front();
}

TEST_F(SMUI2CControlTest, CombinedWriteAndReadSharesOneRequest)
{
    for (std::uint8_t r = 0; r < 8; ++r)
        m_part->reg(r) = static_cast<std::uint8_t>(0x50 + r);
    auto e = engine<CSMU13I2CControl>();
    const std::uint8_t pointer[2] = {0x00, 0x00}; // the second byte writes register 0 with 0
    std::uint8_t buffer[8] = {};
    std::uint32_t wrote = 0, read = 0;
    EXPECT_EQ(e->WriteAndReadData(0x40, pointer, 1, &wrote, buffer, 8, &read, I2C_MODE_COMPLETE), 0u);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(configs(m_sent[0]), (std::vector<std::uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(buffer[0], 0x50);
    EXPECT_EQ(buffer[7], 0x57);
    m_sent.clear();
    EXPECT_EQ(e->WriteAndReadData(0x40, pointer, 2, &wrote, buffer, 8, &read, I2C_MODE_COMPLETE), 0u);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(configs(m_sent[0]), (std::vector<std::uint8_t>{4, 4, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(wrote, 2u);
    EXPECT_EQ(read, 8u);
    // The first generation sends the write and the read as two requests.
    m_sent.clear();
    auto older = engine<CSMU1107I2CControl>();
    EXPECT_EQ(older->WriteAndReadData(0x40, pointer, 1, &wrote, buffer, 2, &read, I2C_MODE_COMPLETE), 0u);
    EXPECT_EQ(m_sent.size(), 2u);
    // A write with nothing to read still goes out, closed by a stop.
    m_sent.clear();
    EXPECT_EQ(e->WriteAndReadData(0x40, pointer, 2, &wrote, buffer, 0, &read, I2C_MODE_COMPLETE), 0u);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(configs(m_sent[0]), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_FALSE(m_bus->isOpen(8));
}

TEST_F(SMUI2CControlTest, EepromReadsInPiecesOfEightAtSixteenBitOffsets)
{
    auto& eeprom = m_bus->attach(8, 0xA0, std::make_unique<I2CEeprom>(0x2000, 2));
    for (std::size_t i = 0; i < eeprom.content().size(); ++i)
        eeprom.content()[i] = static_cast<std::uint8_t>(i * 7);
    for (bool combined : {false, true}) {
        m_sent.clear();
        std::unique_ptr<CSMUSwI2CControl> e;
        if (combined)
            e = engine<CSMU13I2CControl>();
        else
            e = engine<CSMU1107I2CControl>();
        std::uint8_t buffer[20] = {};
        std::uint32_t done = 0;
        const std::uint32_t mode = I2C_MODE_COMPLETE;
        EXPECT_EQ(e->ReadI2CDataFromOffset_Eeprom(0xA1, buffer, 20, 0, &done, 0x1234, &mode), 0u);
        EXPECT_EQ(done, 4u);
        for (std::size_t i = 0; i < 20; ++i)
            ASSERT_EQ(buffer[i], static_cast<std::uint8_t>((0x1234 + i) * 7)) << i;
        std::vector<std::uint32_t> offsets;
        for (const auto& r : m_sent)
            if ((r.SwI2cRequest.SwI2cCmds[0].CmdConfig & 4) != 0)
                offsets.push_back(r.SwI2cRequest.SwI2cCmds[0].ReadWriteData << 8 |
                                  r.SwI2cRequest.SwI2cCmds[1].ReadWriteData);
        EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0x1234, 0x123C, 0x1244}));
        EXPECT_EQ(m_sent[0].SwI2cRequest.SlaveAddress, 0xA0);
    }
    auto latest = engine<CSMU14I2CControl>();
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(latest->ReadI2CDataFromOffset_Eeprom(0xA0, buffer, 4, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(SMUI2CControlTest, AbsentPartReadsAsAnIdleBusNeverAsTheLastTransfer)
{
    m_part->reg(0x05) = 0x5A;
    auto e = engine<CSMU1107I2CControl>();
    std::uint8_t value = 0;
    std::uint32_t status = 0;
    ASSERT_TRUE(e->ReadDataFromOffset(0x40, 0x05, &value, 1, 1, &status));
    EXPECT_EQ(value, 0x5A);
    // Nobody at 0x44: the firmware reports no NAK, and the byte reads as the idle bus.
    EXPECT_TRUE(e->ReadDataFromOffset(0x44, 0x05, &value, 1, 1, &status));
    EXPECT_EQ(value, 0xFF);
    bool nak = false;
    for (const auto& ev : m_bus->events())
        nak |= ev.kind == I2CWireEvent::Address && !ev.ack;
    EXPECT_TRUE(nak);
}

TEST_F(SMUI2CControlTest, FailedTableTransferEndsTheTransferWithOne)
{
    auto e = engine<CSMU1107I2CControl>();
    std::vector<std::uint8_t> bytes(30, 1);
    std::uint32_t done = 0;
    m_failTables = 1;
    EXPECT_EQ(e->WriteData(0x40, bytes.data(), 30, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 24u); // the bytes placed in the failed request
    EXPECT_TRUE(logHas("CSMU1107I2CControl::I2C_Transmit - Transfer to FW failed !!!"));
    EXPECT_TRUE(logHas("CSMU1107I2CControl::WriteData() - I2C error occurred : I2C_NAK "));
    std::uint8_t buffer[30] = {};
    m_failTables = 1;
    EXPECT_EQ(e->ReadData(0x41, buffer, 30, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(logHas("CSMU1107I2CControl::I2C_Receive -Table transfer to FW failed"));
    m_port->hasSmc = false;
    EXPECT_EQ(e->ReadData(0x41, buffer, 2, I2C_MODE_COMPLETE, &done), I2C_NAK);
    auto combined = engine<CSMU14I2CControl>();
    EXPECT_EQ(combined->WriteAndReadData(0x40, bytes.data(), 1, &done, buffer, 2, &done, I2C_MODE_COMPLETE), I2C_NAK);
    EXPECT_TRUE(logHas("CSMU14I2CControl::I2C_TransmitAndReceive -Table transfer to FW failed"));
    EXPECT_EQ(e->ReadI2CDataFromOffset_Eeprom(0xA0, buffer, 8, 0, &done, 0, nullptr), 1u);
}

TEST_F(SMUI2CControlTest, SpeedsAndTheirCodesPerGeneration)
{
    struct Case {
        int generation;
        std::uint32_t asked, kept;
        std::uint8_t code;
    };
    const Case cases[] = {
        {1107, 400, 100, 1}, {1107, 2000, 100, 1}, {13, 400, 400, 2},  {13, 1000, 1000, 3}, {13, 2000, 100, 1},
        {13, 50, 100, 1},    {14, 400, 400, 2},    {14, 2000, 2000, 5}, {14, 50, 50, 0},    {14, 1000, 1000, 4},
        {14, 300, 100, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CSMUSwI2CControl> e;
        if (c.generation == 1107)
            e = engine<CSMU1107I2CControl>(1);
        else if (c.generation == 13)
            e = engine<CSMU13I2CControl>(1);
        else
            e = engine<CSMU14I2CControl>(1);
        EXPECT_EQ(e->SetI2CClock(c.asked), c.kept) << c.generation << " " << c.asked;
        EXPECT_EQ(e->GetI2CClock(), c.kept);
        m_sent.clear();
        std::uint8_t byte = 0;
        std::uint32_t done = 0;
        e->ReadData(0x40, &byte, 1, I2C_MODE_COMPLETE, &done);
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].SwI2cRequest.I2CSpeed, c.code) << c.generation << " " << c.asked;
        EXPECT_EQ(m_sent[0].SwI2cRequest.I2CcontrollerPort, 1);
    }
}

TEST_F(SMUI2CControlTest, FrameCountsEveryStartAndTakesTheSharedLock)
{
    auto e = engine<CSMU13I2CControl>();
    const ResourceLockId lock = RESOURCE_LOCK_I2C_HANDSHAKE + 1;
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(e->Depth(), 1u);
    EXPECT_EQ(m_locks->GetLockCount(lock), 1);
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_EQ(e->Depth(), 2u);
    EXPECT_TRUE(logHas("CSMU13I2CControl::AtomicOperationStart() - already in progress, depth = 2"));
    EXPECT_TRUE(e->AtomicOperationEnd());
    EXPECT_TRUE(logHas("CSMU13I2CControl::AtomicOperationEnd() - depth = 2"));
    EXPECT_TRUE(e->AtomicOperationEnd());
    EXPECT_TRUE(logHas("CSMU13I2CControl::AtomicOperationEnd() - depth = 1"));
    EXPECT_EQ(m_locks->GetLockCount(lock), 0);
    EXPECT_FALSE(e->AtomicOperationEnd());
    // The first generation logs the lowered depth, and nothing at the outermost end.
    auto older = engine<CSMU1107I2CControl>();
    ASSERT_TRUE(older->AtomicOperationStart());
    ASSERT_TRUE(older->AtomicOperationStart());
    ASSERT_TRUE(older->AtomicOperationStart());
    EXPECT_TRUE(older->AtomicOperationEnd());
    EXPECT_TRUE(logHas("CSMU1107I2CControl::AtomicOperationEnd() - depth = 2"));
    EXPECT_TRUE(older->AtomicOperationEnd());
    EXPECT_TRUE(older->AtomicOperationEnd());
    EXPECT_FALSE(logHas("CSMU1107I2CControl::AtomicOperationEnd() - depth = 0"));
    EXPECT_EQ(m_locks->GetLockCount(lock), 0);
}

TEST_F(SMUI2CControlTest, ConstructionNeedsAReferenceClock)
{
    m_port->referenceClock = 0;
    EXPECT_THROW(engine<CSMU14I2CControl>(), std::runtime_error);
    try {
        engine<CSMU1107I2CControl>();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CSMU1107I2CControl() - Valid reference clock not available!");
    }
}

} // namespace
} // namespace hvx::test
