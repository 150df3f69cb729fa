// The SVI I2C controller engine against the simulated controller and bus: the firmware grant around each
// bracket, controller programming, stop bits per mode, repeated starts, NAK and abort results, the busy
// controller and the deadlines in virtual time.
#include "I2CEngineTestSupport.h"

#include "controls/i2c/IR35217.h"
#include "controls/i2c/SVII2CControl.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/SviI2CControllerModel.h"
#include "support/SimI2CControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::I2CRegisterPart;
using hvx::platform::sim::I2CWireEvent;
using hvx::platform::sim::SviI2CControllerModel;
using hvx::platform::sim::SviI2CControllerSpec;

constexpr std::uint32_t kControl = 0x16840;
constexpr std::uint32_t kExtra = 0x168CC;

class SVII2CControlTest : public I2CEngineTest {
protected:
    void SetUp() override
    {
        I2CEngineTest::SetUp();
        SviI2CControllerSpec spec;
        spec.line = 8;
        spec.checkGrant = true;
        m_model = SviI2CControllerModel::attach(*m_mmio, *m_bus, spec);
        m_port->onGrant = [this](bool on) { m_model->setBorrowed(on); };
        m_part = &m_bus->attach(8, 0x60, std::make_unique<I2CRegisterPart>());
    }
    std::unique_ptr<CSVII2CControl> engine()
    {
        auto e = std::make_unique<CSVII2CControl>(m_port.get(), SVII2CStandardAt(kControl, kExtra),
                                                  SVII2CTransferAt(kControl));
        e->UseResourceManager(m_locks.get());
        return e;
    }
    std::vector<I2CWireEvent> kinds()
    {
        std::vector<I2CWireEvent> out;
        for (const auto& e : m_bus->events())
            out.push_back(e.kind);
        return out;
    }

    std::shared_ptr<SviI2CControllerModel> m_model;
    I2CRegisterPart* m_part = nullptr;
};

TEST_F(SVII2CControlTest, RegisterGroupsFollowTheControlRegister)
{
    const auto s = SVII2CStandardAt(kControl, kExtra);
    EXPECT_EQ(s.enable, 0x1685Bu);
    EXPECT_EQ(s.enableStatus, 0x16867u);
    EXPECT_EQ(s.spikeLength, 0x16868u);
    EXPECT_EQ(s.sclHighCount, 0x16845u);
    EXPECT_EQ(s.sclLowCount, 0x16846u);
    EXPECT_EQ(s.sdaHold, 0x1685Fu);
    EXPECT_EQ(s.extra, kExtra);
    const auto f = SVII2CStandardAt(kControl, kExtra, true);
    EXPECT_EQ(f.sclHighCount, 0x16847u);
    EXPECT_EQ(f.sclLowCount, 0x16848u);
    const auto t = SVII2CTransferAt(kControl);
    EXPECT_EQ(t.targetAddress, 0x16841u);
    EXPECT_EQ(t.dataCommand, 0x16844u);
    EXPECT_EQ(t.interruptStatus, 0x1684Bu);
    EXPECT_EQ(t.status, 0x1685Cu);
    EXPECT_EQ(t.clearActivity, 0x16857u);
    EXPECT_EQ(t.abortSource, 0x16860u);
    EXPECT_EQ(t.clearInterrupts, 0x16850u);
}

TEST_F(SVII2CControlTest, WriteBorrowsTheBusProgramsTheControllerAndGivesItBack)
{
    auto e = engine();
    const std::uint8_t bytes[3] = {0x42, 0x58, 0x59};
    std::uint32_t done = 0;
    EXPECT_EQ(e->WriteData(0x60, bytes, 3, I2C_MODE_COMPLETE, &done), 0u);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(m_part->reg(0x42), 0x58);
    EXPECT_EQ(m_part->reg(0x43), 0x59);
    EXPECT_EQ(m_port->grants, 1u);
    EXPECT_EQ(m_port->releases, 1u);
    EXPECT_FALSE(m_model->borrowed());
    EXPECT_FALSE(m_model->enabled());
    EXPECT_EQ(m_model->written(0x00), 0x63u);
    EXPECT_EQ(m_model->written(0xA0), 5u);
    EXPECT_EQ(m_model->written(0x14), 480u);
    EXPECT_EQ(m_model->written(0x18), 520u);
    EXPECT_EQ(m_model->written(0x7C), 20u);
    EXPECT_EQ(m_model->written(0x04), 0x30u);
    EXPECT_EQ(kinds(), (std::vector<I2CWireEvent>{I2CWireEvent::Start, I2CWireEvent::Address, I2CWireEvent::Byte,
                                                  I2CWireEvent::Byte, I2CWireEvent::Byte, I2CWireEvent::Stop}));
    EXPECT_TRUE(m_bus->anomalies().empty()) << m_bus->anomalies().front();
    EXPECT_TRUE(logHas("CSVII2CControl::AtomicOperationStart() I2C bus control obtained."));
    EXPECT_TRUE(logHas("CSVII2CControl::I2C_SetClock - Configured default(standard) mode registers."));
    EXPECT_TRUE(logHas("CSVII2CControl::AtomicOperationEnd() Done."));
    EXPECT_EQ(m_locks->GetLockCount(RESOURCE_LOCK_I2C_HANDSHAKE + 1), 0);
}

TEST_F(SVII2CControlTest, StopBitOnlyOnTheLastByteOutsideBeginMode)
{
    struct Case {
        std::uint32_t mode;
        bool read;
        bool stop;
    };
    const Case cases[] = {
        {I2C_MODE_COMPLETE, false, true}, {I2C_MODE_BEGIN, false, false}, {I2C_MODE_CONTINUE, false, true},
        {I2C_MODE_FINISH, false, true},   {I2C_MODE_COMPLETE, true, true}, {I2C_MODE_BEGIN, true, false},
        {I2C_MODE_CONTINUE, true, false}, {I2C_MODE_FINISH, true, true},
    };
    auto e = engine();
    for (const Case& c : cases) {
        m_bus->clearEvents();
        ASSERT_TRUE(e->AtomicOperationStart());
        std::uint8_t bytes[2] = {0x10, 0x11};
        std::uint32_t done = 0;
        const std::uint32_t r = c.read ? e->ReadData(0x61, bytes, 2, c.mode, &done)
                                       : e->WriteData(0x60, bytes, 2, c.mode, &done);
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(m_bus->isOpen(8), !c.stop) << "mode " << c.mode << (c.read ? " read" : " write");
        e->AtomicOperationEnd();
    }
    // An open transaction at the end of the bracket is closed by the disable, and noted.
    EXPECT_FALSE(m_bus->anomalies().empty());
}

TEST_F(SVII2CControlTest, ReadFromOffsetTurnsTheBusAroundWithARepeatedStart)
{
    m_part->reg(0x9A) = 0x80;
    m_part->reg(0x9B) = 0x7F;
    auto e = engine();
    std::uint8_t buffer[2] = {};
    std::uint32_t status = 99;
    EXPECT_TRUE(e->ReadDataFromOffset(0x60, 0x9A, buffer, 2, 1, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_EQ(buffer[1], 0x7F);
    const auto events = m_bus->events();
    ASSERT_EQ(kinds(), (std::vector<I2CWireEvent>{I2CWireEvent::Start, I2CWireEvent::Address, I2CWireEvent::Byte,
                                                  I2CWireEvent::RepeatedStart, I2CWireEvent::Address,
                                                  I2CWireEvent::Byte, I2CWireEvent::Byte, I2CWireEvent::Stop}));
    EXPECT_EQ(events[1].value, 0x60);
    EXPECT_EQ(events[4].value, 0x61);
    EXPECT_EQ(e->BytesRead(), 0u); // the offset read keeps the totals
    EXPECT_TRUE(m_bus->anomalies().empty()) << m_bus->anomalies().front();
}

TEST_F(SVII2CControlTest, UnacknowledgedAddressOrRefusedDataGivesNak)
{
    auto e = engine();
    std::uint8_t buffer[2] = {};
    std::uint32_t done = 7;
    EXPECT_EQ(e->ReadData(0x70, buffer, 2, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(logHas("CSVII2CControl::I2C_Receive - Received NAK !!!"));
    EXPECT_TRUE(logHas("CSVII2CControl::I2C_Receive(), address = 0x70, bytes = 0, data : "));
    const std::uint8_t bytes[2] = {1, 2};
    EXPECT_EQ(e->WriteData(0x70, bytes, 2, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(logHas("CSVII2CControl::WriteI2CData() - I2C error occurred : I2C_NAK "));
    // A part that refuses the data: an abort whose source is the data NAK.
    m_part->nakNext(1);
    EXPECT_EQ(e->WriteData(0x60, bytes, 2, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_FALSE(m_bus->isOpen(8));
}

TEST_F(SVII2CControlTest, NoSmcControlOrRefusedGrantOpensNothing)
{
    auto e = engine();
    const std::uint8_t byte = 1;
    std::uint32_t done = 0;
    m_port->hasSmc = false;
    EXPECT_EQ(e->WriteData(0x60, &byte, 1, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    EXPECT_TRUE(logHas("CSVII2CControl::AtomicOperationStart() Failed."));
    EXPECT_TRUE(logHas("CSVII2CControl::WriteI2CData - failed to start an AtomicOperation."));
    m_port->hasSmc = true;
    m_port->grantRefused = true;
    EXPECT_EQ(e->WriteData(0x60, &byte, 1, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    EXPECT_TRUE(m_bus->events().empty());
    EXPECT_EQ(m_locks->GetLockCount(RESOURCE_LOCK_I2C_HANDSHAKE + 1), 0);
    EXPECT_TRUE(m_bus->anomalies().empty());
    // A refused release: the bracket still closes, with a false verdict.
    m_port->grantRefused = false;
    m_port->releaseRefused = true;
    ASSERT_TRUE(e->AtomicOperationStart());
    EXPECT_FALSE(e->AtomicOperationEnd());
    EXPECT_FALSE(e->IsAtomicOperationInProgress());
    EXPECT_TRUE(logHas("CSVII2CControl::AtomicOperationEnd() - ReleaseI2CBusControl() failed!"));
    EXPECT_TRUE(logHas("CSVII2CControl::AtomicOperationEnd() Done with a failure."));
    EXPECT_EQ(m_locks->GetLockCount(RESOURCE_LOCK_I2C_HANDSHAKE + 1), 0);
}

TEST_F(SVII2CControlTest, BusyControllerIsNotReprogrammedUnderAnotherMaster)
{
    auto e = engine();
    m_model->setBusyActivityReads(5000);
    // The controller is enabled by its other user.
    m_model->setBorrowed(true);
    m_mmio->write32(std::uint64_t(kControl + 0x6C / 4) * 4, 1);
    m_model->setBorrowed(false);
    m_bus->clearAnomalies();
    const std::uint8_t byte = 1;
    std::uint32_t done = 0;
    EXPECT_EQ(e->WriteData(0x60, &byte, 1, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    EXPECT_TRUE(logHas("I2C busy !"));
    EXPECT_TRUE(m_model->enabled()); // left alone
    EXPECT_EQ(m_model->written(0x00), 0u);
    EXPECT_EQ(m_port->grants, m_port->releases); // the grant went back
    EXPECT_FALSE(e->IsAtomicOperationInProgress());
}

TEST_F(SVII2CControlTest, StuckControllerEndsAtItsDeadlineInVirtualTime)
{
    auto e = engine();
    m_model->setStuckTransmit(true);
    const std::uint8_t byte = 1;
    std::uint32_t done = 0;
    const std::uint64_t before = nowNs();
    EXPECT_EQ(e->WriteData(0x60, &byte, 1, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    const std::uint64_t spent = nowNs() - before;
    EXPECT_GE(spent, 20000000u);
    EXPECT_LT(spent, 40000000u);
    m_model->setStuckTransmit(false);
    m_model->setSilentReceive(true);
    std::uint8_t buffer = 0;
    const std::uint64_t again = nowNs();
    EXPECT_EQ(e->ReadData(0x61, &buffer, 1, I2C_MODE_COMPLETE, &done), I2C_SW_TIMEOUT);
    EXPECT_GE(nowNs() - again, 100000000u);
    EXPECT_TRUE(logHas("CSVII2CControl::I2C_Receive - TIMEOUT ERROR !!! (clocks_per_sec = 1000000)"));
}

TEST_F(SVII2CControlTest, SpeedStaysAtOneHundredAndOtherSlotsDoNothing)
{
    auto e = engine();
    EXPECT_EQ(e->SetI2CClock(400), 100u);
    EXPECT_EQ(e->GetI2CClock(), 100u);
    EXPECT_TRUE(logHas("CSVII2CControl::SetI2CClock - Current speed and new speed is same:  100"));
    std::uint32_t status = 5;
    const std::uint8_t byte = 0;
    EXPECT_FALSE(e->WriteDataToOffset(0x60, 0, &byte, 1, 0, &status));
    EXPECT_EQ(status, 5u);
    EXPECT_EQ(e->ReadI2CDataFromOffset_Eeprom(0xA0, nullptr, 4, 0, nullptr, 0, nullptr), 0u);
    EXPECT_TRUE(m_bus->events().empty());
    EXPECT_TRUE(e->IsEngineAvailable());
}

TEST_F(SVII2CControlTest, GavrelModeMatchingTheTableSkipsTheFirmwareGrant)
{
    m_port->ppMode = 2;
    m_port->modeValue = 2;
    m_model->setBorrowed(true); // the firmware is not involved
    auto bypass = engine();
    EXPECT_TRUE(bypass->FirmwareBypass());
    const std::uint8_t byte = 1;
    std::uint32_t done = 0;
    EXPECT_EQ(bypass->WriteData(0x60, &byte, 1, I2C_MODE_COMPLETE, &done), 0u);
    EXPECT_EQ(m_port->grants, 0u);
    EXPECT_EQ(m_port->releases, 0u);
    m_port->modeValue = 0;
    EXPECT_FALSE(engine()->FirmwareBypass());
    m_port->ppMode.reset();
    EXPECT_FALSE(engine()->FirmwareBypass());
}

TEST_F(SVII2CControlTest, BadInputMovesNothingPastTheBuffers)
{
    auto e = engine();
    std::uint32_t done = 9;
    EXPECT_EQ(e->WriteData(0x60, nullptr, 4, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(e->ReadData(0x61, nullptr, 4, I2C_MODE_COMPLETE, &done), I2C_NAK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(e->WriteData(0x60, nullptr, 0, I2C_MODE_COMPLETE, &done), 0u);
    for (const auto& ev : m_bus->events())
        EXPECT_NE(ev.kind, I2CWireEvent::Byte);
    EXPECT_FALSE(e->IsAtomicOperationInProgress());
}

TEST_F(SVII2CControlTest, ConstructionNeedsAReferenceClock)
{
    m_port->referenceClock = 0;
    try {
        engine();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CSVII2CControl() - Valid reference clock not available!");
    }
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The demo machine's Tarsa21: SVI controllers on lines 8 and 10, an IR35217 in SVI2 mode at 0x60 on line 8.
TEST_F(I2CEngineTest, DemoMachineOffersTheSviControllersAndTheRegulator)
{
    hvx::platform::sim::MachineBuilder b;
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", b);
    auto machine = b.build();
    hvx::platform::Platform::install(machine);
    auto* mmio = machine->space("gpu-registers");
    ASSERT_NE(mmio, nullptr);
    auto& bus = machine->i2cBus("0000:03:00.0");
    I2CGpuPort port(*mmio);
    CSVII2CControl line8(&port, SVII2CStandardAt(0x16840, 0x168CC), SVII2CTransferAt(0x16840));
    CSVII2CControl line10(&port, SVII2CStandardAt(0x16880, 0x168CC), SVII2CTransferAt(0x16880));
    line8.UseResourceManager(m_locks.get());
    line10.UseResourceManager(m_locks.get());
    std::vector<std::int32_t> lines = {8, 10};
    SimI2CControl control(static_cast<CGraphicsDevice*>(nullptr), bus, lines);
    control.useEngine(8, &line8);
    control.useEngine(10, &line10);
    for (std::uint8_t loop : {1, 2}) {
        CI2CVoltageControlIR35217 regulator(&control, 8, 0x60, loop, 0, 500);
        ASSERT_TRUE(regulator.Detect());
        double volts = 0;
        ASSERT_TRUE(regulator.GetVolt(&volts));
        EXPECT_DOUBLE_EQ(volts, loop == 1 ? 1.0 : 0.9);
        EXPECT_FALSE(regulator.SetVolt(1.1)); // the serial VID interface sets it
    }
    // Nothing answers on line 10.
    CI2CVoltageControlIR35217 absent(&control, 10, 0x60, 1, 0, 500);
    EXPECT_FALSE(absent.Detect());
    EXPECT_FALSE(bus.isOpen(8));
    EXPECT_FALSE(bus.isOpen(10));
    EXPECT_TRUE(bus.anomalies().empty()) << bus.anomalies().front();
    hvx::platform::Platform::install(m_machine);
}

} // namespace
} // namespace hvx::test
