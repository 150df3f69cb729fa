// The chipset SMBus controller and its manager on the simulated host controller: controller kinds and
// windows, each transaction's port sequence, block chunking, semaphores, faults and a kernel driver
// that owns the controller.
#include "access/ChipsetTestFixture.h"

#include "controls/i2c/ELNSMBUS.h"
#include "controls/i2c/SMBUS.h"
#include "platform/sim/models/SmbusHostModel.h"

#include <functional>
#include <stdexcept>

using namespace hvx::platform::sim;

namespace hvx::test {

class SmbusTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        ChipsetTest::SetUp();
        CSMBUSManager::ResetForTests();
    }
    void TearDown() override
    {
        CSMBUSManager::ResetForTests();
        ChipsetTest::TearDown();
    }
    // A machine with the controller (identifier 0: none) and what `extra` adds to it.
    std::shared_ptr<Machine> machine(SmbusHostSpec spec, const std::function<void(MachineBuilder&)>& extra = {})
    {
        MachineBuilder b;
        host(b);
        if (spec.identifier != 0)
            m_host = SmbusHostModel::attach(b, spec);
        if (extra)
            extra(b);
        return install(b);
    }
    std::shared_ptr<Machine> machine790(const std::function<void(MachineBuilder&)>& extra = {})
    {
        SmbusHostSpec spec;
        spec.identifier = 0x790B1022;
        spec.bases[0] = 0xB00;
        return machine(spec, extra);
    }
    // The I/O writes to the window at `offset`, in order.
    std::vector<std::uint64_t> writesAt(Machine& m, std::uint16_t port)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m.trace().filter(TraceFilter().kind(AccessKind::Io).at(port).writes()))
            values.push_back(a.value);
        return values;
    }
    std::shared_ptr<SmbusHostModel> m_host;
};

TEST_F(SmbusTest, ControllerKindsAndWindows)
{
    struct Case {
        std::uint32_t id;
        std::uint8_t revision;
        int kind;
        std::uint16_t port0, port1; // 0: the port is left out
    };
    for (auto c : {Case{0x43531002, 0x00, 0, 0xB00, 0}, Case{0x43721002, 0x10, 0, 0xB00, 0},
                   Case{0x43851002, 0x38, 0, 0xB00, 0xB40}, Case{0x43851002, 0x39, 1, 0xB00, 0xB40},
                   Case{0x43851002, 0x3F, 1, 0xB00, 0xB40}, Case{0x43851002, 0x40, 2, 0xB00, 0xB40},
                   Case{0x780B1022, 0x3A, 3, 0xB00, 0xB40}, Case{0x780B1022, 0x41, 4, 0xB00, 0xB20},
                   Case{0x790B1022, 0x59, 5, 0xB00, 0xB20}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " rev " << int(c.revision));
        SmbusHostSpec spec;
        spec.identifier = c.id;
        spec.revision = c.revision;
        spec.bases[0] = 0xB00;
        spec.bases[1] = 0xB40;
        machine(spec);
        CELNSMBUS port0(0);
        EXPECT_EQ(port0.GetKind(), c.kind);
        EXPECT_EQ(port0.GetIOBase(), c.port0);
        EXPECT_EQ(port0.GetDevFn(), 0x14 << 3);
        if (c.port1 == 0) {
            EXPECT_THROW(CELNSMBUS(1), std::runtime_error);
            EXPECT_EQ(CSMBUSManager::Instance().GetSMBUSCount(), 1);
        } else {
            EXPECT_EQ(CELNSMBUS(1).GetIOBase(), c.port1);
            EXPECT_EQ(CSMBUSManager::Instance().GetSMBUSCount(), 2);
        }
        CSMBUSManager::ResetForTests();
        resetAll();
        SetUp();
    }
}

TEST_F(SmbusTest, ConstructionErrors)
{
    machine790();
    try {
        CELNSMBUS bad(2);
        FAIL() << "port 2 accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "CELNSMBUS::CELNSMBUS() :  index out of range");
    }
    CSMBUSManager::ResetForTests();
    resetAll();
    SetUp();
    machine(SmbusHostSpec{0});
    try {
        CELNSMBUS none(0);
        FAIL() << "no controller accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CELNSMBUS::CELNSMBUS() : ELN Southbridge detection failed");
    }
    auto& manager = CSMBUSManager::Instance();
    EXPECT_EQ(manager.GetSMBUSCount(), 0);
    try {
        manager.GetSMBUS(0);
        FAIL() << "index 0 of an empty list";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "CSMBUSManager::GetSMBUS() : index out of range");
    }
    EXPECT_THROW(manager.GetSMBUS(-1), std::range_error);
}

TEST_F(SmbusTest, ManagerMovesPortOneUpWhenPortZeroHasNoWindow)
{
    SmbusHostSpec spec;
    spec.identifier = 0x43851002;
    spec.revision = 0x30;
    spec.bases[0] = 0; // configuration word 0x10 reads 0
    spec.bases[1] = 0xB40;
    machine(spec);
    auto& manager = CSMBUSManager::Instance();
    ASSERT_EQ(manager.GetSMBUSCount(), 1);
    EXPECT_EQ(static_cast<CELNSMBUS*>(manager.GetSMBUS(0))->GetPort(), 1);
    EXPECT_THROW(manager.GetSMBUS(1), std::range_error);
}

TEST_F(SmbusTest, DecodingEnablesOfTheNewestController)
{
    auto m = machine790();
    CELNSMBUS port0(0);
    RegisterSpace* pm = m->space("pm");
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ((pm->peek(0x00) >> 16) & 0x01, 0x01u); // PM 0x02 bit 0
    EXPECT_EQ(pm->peek(0x00) & 0x10, 0x10u);         // PM 0x00 bit 4
    EXPECT_EQ((pm->peek(0x00) >> 8) & 0xFF, 0x0Bu);  // the window page kept
}

TEST_F(SmbusTest, SelectPortOnlyOnKindOne)
{
    SmbusHostSpec spec;
    spec.identifier = 0x43851002;
    spec.revision = 0x39;
    auto m = machine(spec);
    m->pciFunction(0, 0, 0x14, 0)->set8(0xD2, 0x15);
    CELNSMBUS port0(0);
    m->trace().enable();
    EXPECT_TRUE(port0.SelectPort(3));
    EXPECT_EQ(m->pciFunction(0, 0, 0x14, 0)->image()[0xD2], 0x95);
    EXPECT_TRUE(port0.SelectPort(2));
    EXPECT_EQ(m->pciFunction(0, 0, 0x14, 0)->image()[0xD2], 0x55);
    m->trace().clear();
    EXPECT_FALSE(port0.SelectPort(1));
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u);

    CSMBUSManager::ResetForTests();
    resetAll();
    SetUp();
    auto m5 = machine790();
    CELNSMBUS newest(0);
    m5->trace().enable();
    EXPECT_FALSE(newest.SelectPort(2));
    EXPECT_EQ(m5->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u);
}

TEST_F(SmbusTest, ByteDataReadSequence)
{
    auto spd = std::make_shared<SpdEeprom>();
    spd->bytes()[0x12] = 0x5A;
    auto m = machine790([&](MachineBuilder&) {});
    m_host->addDevice(0, 0xA0, spd);
    CELNSMBUS port0(0);
    m->trace().enable();
    std::uint8_t value = 0;
    ASSERT_TRUE(port0.ByteDataRead(0x12, &value, 0xA0));
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(writesAt(*m, 0xB04), (std::vector<std::uint64_t>{0xA1}));
    EXPECT_EQ(writesAt(*m, 0xB03), (std::vector<std::uint64_t>{0x12}));
    EXPECT_EQ(writesAt(*m, 0xB02), (std::vector<std::uint64_t>{0x08, 0x48}));
    EXPECT_EQ(writesAt(*m, 0xB00), (std::vector<std::uint64_t>{0x1F, 0x1F}));
    // Claimed before the first register write, released after the data read.
    EXPECT_EQ(writesAt(*m, 0xB08), (std::vector<std::uint64_t>{0x10, 0x30}));
    const auto all = m->trace().filter(TraceFilter().kind(AccessKind::Io).range(0xB00, 0xB1F));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().address, 0xB08u);
    const auto dataRead = m->trace().last(TraceFilter().kind(AccessKind::Io).at(0xB05).reads());
    const auto release = m->trace().last(TraceFilter().kind(AccessKind::Io).at(0xB08).writes());
    ASSERT_TRUE(dataRead && release);
    EXPECT_LT(dataRead->sequence, release->sequence);
    EXPECT_FALSE(m_host->semaphoreHeld(0));
}

// Each single transaction's register writes: address with its read bit, command where it has one, the
// data registers before the code, then the code and the start bit.
TEST_F(SmbusTest, PortSequencePerTransaction)
{
    auto spd = std::make_shared<SpdEeprom>();
    auto m = machine790();
    m_host->addDevice(0, 0xA0, spd);
    CELNSMBUS port0(0);
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    using V = std::vector<std::uint64_t>;
    struct Case {
        const char* name;
        std::function<bool()> run;
        std::uint64_t address, code;
        V command, data0, data1;
    };
    const Case cases[] = {
        {"WordDataWrite", [&] { return port0.WordDataWrite(5, 0xBEEF, 0xA0); }, 0xA0, 0x0C, {5}, {0xBE}, {0xEF}},
        {"WordDataRead", [&] { return port0.WordDataRead(5, &word, 0xA0); }, 0xA1, 0x0C, {5}, {}, {}},
        {"ByteDataWrite", [&] { return port0.ByteDataWrite(6, 0x42, 0xA1); }, 0xA0, 0x08, {6}, {0x42}, {}},
        {"ByteDataRead", [&] { return port0.ByteDataRead(6, &byte, 0xA0); }, 0xA1, 0x08, {6}, {}, {}},
        {"ByteWrite", [&] { return port0.ByteWrite(0x33, 0xA0); }, 0xA0, 0x04, {}, {0x33}, {}},
        {"ByteRead", [&] { return port0.ByteRead(&byte, 0xA0); }, 0xA1, 0x04, {}, {}, {}},
        {"QuickWrite", [&] { return port0.QuickWrite(0xA0); }, 0xA0, 0x00, {}, {}, {}},
        {"QuickRead", [&] { return port0.QuickRead(0xA0); }, 0xA1, 0x00, {}, {}, {}},
    };
    m->trace().enable();
    for (const auto& c : cases) {
        m->trace().clear();
        c.run();
        EXPECT_EQ(writesAt(*m, 0xB04), V{c.address}) << c.name;
        EXPECT_EQ(writesAt(*m, 0xB02), (V{c.code, c.code | 0x40})) << c.name;
        EXPECT_EQ(writesAt(*m, 0xB03), c.command) << c.name;
        EXPECT_EQ(writesAt(*m, 0xB05), c.data0) << c.name;
        EXPECT_EQ(writesAt(*m, 0xB06), c.data1) << c.name;
        EXPECT_EQ(writesAt(*m, 0xB08), (V{0x10, 0x30})) << c.name;
    }
}

TEST_F(SmbusTest, SingleTransactionsTable)
{
    auto spd = std::make_shared<SpdEeprom>();
    spd->bytes()[0x20] = 0x12;
    spd->bytes()[0x21] = 0x34;
    spd->bytes()[0x05] = 0x77;
    auto m = machine790();
    m_host->addDevice(0, 0xA2, spd);
    CELNSMBUS port0(0);

    std::uint16_t word = 0;
    ASSERT_TRUE(port0.WordDataRead(0x20, &word, 0xA2));
    EXPECT_EQ(word, 0x1234);
    ASSERT_TRUE(port0.ByteDataWrite(0x40, 0x99, 0xA3)); // bit 0 of the caller's address is ignored
    EXPECT_EQ(spd->bytes()[0x40], 0x99);
    ASSERT_TRUE(port0.ByteWrite(0x05, 0xA2)); // send byte sets the pointer
    std::uint8_t byte = 0;
    ASSERT_TRUE(port0.ByteRead(&byte, 0xA2));
    EXPECT_EQ(byte, 0x77);
    EXPECT_TRUE(port0.QuickWrite(0xA2));
    EXPECT_TRUE(port0.QuickRead(0xA2));

    // Nobody at 0xA4: the device error bit, false, out-values untouched.
    m->trace().enable();
    byte = 0xEE;
    word = 0xBEEF;
    EXPECT_FALSE(port0.ByteDataRead(0, &byte, 0xA4));
    EXPECT_FALSE(port0.WordDataRead(0, &word, 0xA4));
    EXPECT_FALSE(port0.QuickRead(0xA4));
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_FALSE(m_host->semaphoreHeld(0));

    std::uint8_t r = 0;
    EXPECT_TRUE(port0.WriteReg0E(0x3C));
    EXPECT_TRUE(port0.ReadReg0E(&r));
    EXPECT_EQ(r, 0x3C);
}

TEST_F(SmbusTest, BlockWriteChunksOfNine)
{
    auto image = std::make_shared<ClockGeneratorImage>(std::vector<std::uint8_t>(32, 0));
    auto m = machine790();
    m_host->addDevice(0, 0xD2, image);
    CELNSMBUS port0(0);
    std::vector<std::uint8_t> data(20);
    for (unsigned i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0x40 + i);
    m->trace().enable();
    ASSERT_TRUE(port0.BlockWrite(0, data.data(), 0xD2, 20));
    EXPECT_EQ(writesAt(*m, 0xB03), (std::vector<std::uint64_t>{0, 9, 18}));
    EXPECT_EQ(writesAt(*m, 0xB05), (std::vector<std::uint64_t>{9, 9, 2}));
    EXPECT_EQ(std::vector<std::uint8_t>(image->image().begin(), image->image().begin() + 20), data);
    // The bus is claimed once around the three chunks.
    EXPECT_EQ(writesAt(*m, 0xB08), (std::vector<std::uint64_t>{0x10, 0x30}));

    m->trace().clear();
    EXPECT_TRUE(port0.BlockWrite(0, data.data(), 0xD2, 9));
    EXPECT_EQ(writesAt(*m, 0xB03).size(), 1u);
    m->trace().clear();
    EXPECT_TRUE(port0.BlockWrite(0, data.data(), 0xD2, 0));
    EXPECT_TRUE(writesAt(*m, 0xB02).empty());
    EXPECT_EQ(writesAt(*m, 0xB08), (std::vector<std::uint64_t>{0x10, 0x30}));
}

TEST_F(SmbusTest, BlockReadAdvancesByWhatTheSlaveSent)
{
    std::vector<std::uint8_t> bytes(32);
    for (unsigned i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 3);
    auto image = std::make_shared<ClockGeneratorImage>(bytes);
    auto m = machine790();
    m_host->addDevice(0, 0xD2, image);
    CELNSMBUS port0(0);
    struct Case {
        std::uint8_t maxBlock;
        std::vector<std::uint64_t> commands;
    };
    for (const auto& c : {Case{32, {4, 13}}, Case{4, {4, 8, 12}}}) {
        image->maxBlock(c.maxBlock);
        m->trace().enable();
        m->trace().clear();
        std::uint8_t buffer[12] = {};
        ASSERT_TRUE(port0.BlockRead(4, buffer, 0xD2, 12));
        EXPECT_EQ(writesAt(*m, 0xB03), c.commands);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 12),
                  std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 16));
    }
    image->maxBlock(32);
    std::uint8_t once[5] = {};
    ASSERT_TRUE(port0.BlockReadOnce(0, once, 0xD2, 5));
    EXPECT_EQ(std::vector<std::uint8_t>(once, once + 5), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5));
    const std::uint8_t written[3] = {7, 8, 9};
    ASSERT_TRUE(port0.BlockWriteOnce(2, written, 0xD2, 3));
    EXPECT_EQ(image->image()[2], 7);
    EXPECT_EQ(image->image()[4], 9);
}

TEST_F(SmbusTest, PortOneSemaphoreAndBusyWait)
{
    auto spd = std::make_shared<SpdEeprom>();
    spd->bytes()[3] = 0x0C;
    auto m = machine790();
    m_host->addDevice(1, 0xA0, spd);
    CELNSMBUS port1(1);
    m->trace().enable();
    std::uint8_t value = 0;
    ASSERT_TRUE(port1.ByteDataRead(3, &value, 0xA0));
    EXPECT_EQ(value, 0x0C);
    EXPECT_EQ(writesAt(*m, 0xB34), (std::vector<std::uint64_t>{0x01, 0x02}));
    EXPECT_FALSE(m_host->semaphoreHeld(1));
}

TEST_F(SmbusTest, Faults)
{
    auto spd = std::make_shared<SpdEeprom>();
    auto m = machine790();
    m_host->addDevice(0, 0xA0, spd);
    CELNSMBUS port0(0);
    std::uint8_t value = 0x11;

    // Stuck busy: false after the bounded wait, the semaphore released, nothing started.
    m_host->stuckBusy(true);
    m->trace().enable();
    EXPECT_FALSE(port0.ByteDataRead(0, &value, 0xA0));
    EXPECT_EQ(value, 0x11);
    EXPECT_EQ(m_host->transactions(0), 0u);
    EXPECT_FALSE(m_host->semaphoreHeld(0));
    m_host->stuckBusy(false);

    // The slave NAKs once: error bit 2 ends the transaction with false.
    spd->nakNext(1);
    EXPECT_FALSE(port0.ByteDataRead(0, &value, 0xA0));
    EXPECT_TRUE(port0.ByteDataRead(0, &value, 0xA0));

    // Another agent owns the semaphore: false after the bounded claim, one Error line, nothing sent.
    m_host->foreignSemaphore(0, true);
    m->trace().clear();
    const unsigned before = m_host->transactions(0);
    EXPECT_FALSE(port0.ByteDataWrite(0, 1, 0xA0));
    EXPECT_FALSE(port0.BlockWrite(0, &value, 0xA0, 1));
    EXPECT_EQ(m_host->transactions(0), before);
    EXPECT_TRUE(writesAt(*m, 0xB02).empty());
    EXPECT_EQ(spd->writes(), 0u);
    EXPECT_EQ(countLogged("was not granted after 5000 tries"), 2u);
}

TEST_F(SmbusTest, KernelDriverWithoutAdapterNodesLeavesThePortsOut)
{
    auto m = machine790([this](MachineBuilder& b) {
        const int adapters[2] = {1, 2};
        m_host->bindKernelDriver(b, "sb_smbus", adapters, false);
    });
    m->trace().enable();
    EXPECT_EQ(CSMBUSManager::Instance().GetSMBUSCount(), 0);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io)), 0u);
    EXPECT_EQ(countLogged("the kernel driver sb_smbus owns the SMBus controller"), 2u); // one line per port
    EXPECT_TRUE(logged("i2c-dev"));
}

// The same transactions through the driver's adapters: same results, not one port access.
TEST_F(SmbusTest, KernelDriverAdaptersCarryTheTransactions)
{
    auto spd = std::make_shared<SpdEeprom>();
    spd->bytes()[0x20] = 0x12;
    spd->bytes()[0x21] = 0x34;
    auto image = std::make_shared<ClockGeneratorImage>(std::vector<std::uint8_t>(32, 0));
    image->maxBlock(9);
    auto m = machine790([&](MachineBuilder& b) {
        const int adapters[2] = {3, 4};
        m_host->bindKernelDriver(b, "sb_smbus", adapters);
    });
    m_host->addDevice(0, 0xA0, spd);
    m_host->addDevice(1, 0xD2, image);
    m->trace().enable();
    auto& manager = CSMBUSManager::Instance();
    ASSERT_EQ(manager.GetSMBUSCount(), 2);
    auto* port0 = static_cast<CELNSMBUS*>(manager.GetSMBUS(0));
    auto* port1 = static_cast<CELNSMBUS*>(manager.GetSMBUS(1));
    EXPECT_TRUE(port0->UsesKernelAdapter());
    std::uint16_t word = 0;
    ASSERT_TRUE(port0->WordDataRead(0x20, &word, 0xA0));
    EXPECT_EQ(word, 0x1234);
    std::uint8_t byte = 0;
    ASSERT_TRUE(port0->ByteDataWrite(0x40, 0x77, 0xA0));
    ASSERT_TRUE(port0->ByteDataRead(0x40, &byte, 0xA0));
    EXPECT_EQ(byte, 0x77);
    EXPECT_FALSE(port0->ByteDataRead(0, &byte, 0xA4)); // nobody there
    std::vector<std::uint8_t> data(20);
    for (unsigned i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(port1->BlockWrite(0, data.data(), 0xD2, 20));
    EXPECT_EQ(std::vector<std::uint8_t>(image->image().begin(), image->image().begin() + 20), data);
    std::uint8_t back[12] = {};
    ASSERT_TRUE(port1->BlockRead(4, back, 0xD2, 12));
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 12),
              std::vector<std::uint8_t>(data.begin() + 4, data.begin() + 16));
    EXPECT_FALSE(port0->SelectPort(2));
    EXPECT_FALSE(port0->WriteReg0E(1));
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io)), 0u);
    EXPECT_GT(m_host->adapterTransfers(), 0u);
}

} // namespace hvx::test
