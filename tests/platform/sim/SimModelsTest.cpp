// Behaviour models and instrumentation: virtual time, trace, faults, mailbox, index/data windows, spaces.
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

class SimModels : public ::testing::Test {
protected:
    void TearDown() override { Platform::install(nullptr); }
};

TEST_F(SimModels, SleepsAdvanceVirtualTimeAtOnce)
{
    MachineBuilder b;
    RegisterSpace& regs = b.mmio(0xF0000000, 0x1000, "dev");
    auto machine = b.build();
    Platform::install(machine);
    // A status bit that sets 7 virtual seconds after start.
    regs.reg(0x10).onRead([&machine](std::uint64_t, unsigned) -> std::uint64_t {
        return machine->virtualClock().now() >= 7000000000ull ? 1 : 0;
    });

    Clock& clock = Platform::current().clock();
    std::uint64_t s0 = 0, us0 = 0;
    ASSERT_TRUE(clock.timeOfDay(s0, us0));
    EXPECT_EQ(s0, VirtualClock::kEpochSeconds);
    auto poll = [&](std::uint64_t timeoutNs, int& polls) {
        std::uint64_t start = clock.monotonicNanoseconds();
        while (clock.monotonicNanoseconds() - start < timeoutNs) {
            ++polls;
            if (machine->physicalRead(0xF0000010, 4) == 1)
                return true;
            clock.sleepMicroseconds(100);
        }
        return false;
    };
    int polls = 0;
    EXPECT_FALSE(poll(5000000000ull, polls)) << "a 5-second poll loop times out";
    EXPECT_EQ(polls, 50000);
    EXPECT_EQ(clock.monotonicNanoseconds(), 5000000000ull);
    polls = 0;
    EXPECT_TRUE(poll(5000000000ull, polls));
    EXPECT_EQ(polls, 20001);
    // 70,001 sleeps of a lone thread: none waited for anything (their real cost is a benchmark's).
    EXPECT_EQ(machine->virtualClock().waits(), 0u);
    std::uint64_t s1 = 0, us1 = 0;
    ASSERT_TRUE(clock.timeOfDay(s1, us1));
    EXPECT_EQ(s1 - s0, 7u);

    // Threads of the simulation sleeping side by side share the time: four threads of 1,000 sleeps of
    // 10 ns each move the clock 10 us, not 40.
    std::uint64_t before = clock.monotonicNanoseconds();
    // They are started from a thread of the simulation, so that time waits until all four run.
    Thread parent = Platform::current().threads().start([&clock] {
        std::vector<Thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.push_back(Platform::current().threads().start([&clock] {
                for (int i = 0; i < 1000; ++i)
                    clock.sleepNanoseconds(10);
            }));
        for (auto& t : threads)
            t.join();
    });
    parent.join();
    EXPECT_EQ(clock.monotonicNanoseconds() - before, 10000u);
}

TEST_F(SimModels, TraceRecordsAndAnswersQueries)
{
    MachineBuilder b;
    RegisterSpace& regs = b.mmio(0xF0000000, 0x1000, "dev");
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    SpaceOptions options;
    options.name = "inner";
    options.kind = AccessKind::Smn;
    options.unit = 0;
    RegisterSpace& inner = b.space(options);
    WindowSpec window;
    window.indexAddress = 0x60;
    window.dataAddress = 0x64;
    b.window(regs, inner, window);
    auto machine = b.build();
    AccessTrace& trace = machine->trace();

    machine->physicalWrite(0xF0000004, 4, 1); // not traced: tracing is off
    EXPECT_TRUE(trace.all().empty());
    trace.enable();
    std::thread other([&] { machine->physicalWrite(0xF0000008, 4, 2); });
    other.join();
    machine->physicalWrite(0xF0000060, 4, 0x1234); // index
    machine->physicalRead(0xF0000064, 4);          // data -> inner read
    machine->physicalWrite(0xF0000060, 4, 0xAAAA); // old index written back
    std::uint64_t v = 0;
    machine->pciFunction(0, 0, 0, 0)->read(0, 4, v);
    trace.disable();
    machine->physicalWrite(0xF0000004, 4, 3);

    EXPECT_EQ(trace.count(TraceFilter().kind(AccessKind::Mmio)), 4u);
    EXPECT_EQ(trace.count(TraceFilter().kind(AccessKind::Mmio).at(0x60).writes()), 2u);
    EXPECT_EQ(trace.count(TraceFilter().kind(AccessKind::Mmio).range(0x60, 0x67)), 3u);
    auto smn = trace.filter(TraceFilter().kind(AccessKind::Smn));
    ASSERT_EQ(smn.size(), 1u);
    EXPECT_EQ(smn[0].address, 0x1234u);
    EXPECT_EQ(smn[0].unit, 0);
    EXPECT_TRUE(trace.writtenAfter(TraceFilter().kind(AccessKind::Mmio).at(0x60).value(0xAAAA),
                                   TraceFilter().kind(AccessKind::Smn)));
    EXPECT_FALSE(trace.writtenAfter(TraceFilter().kind(AccessKind::Mmio).at(0x8), TraceFilter().kind(AccessKind::Smn)));
    auto config = trace.last(TraceFilter().kind(AccessKind::Config));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->value, 0x14801022u);
    auto first = trace.first(TraceFilter());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->address, 8u);
    EXPECT_NE(first->thread, std::this_thread::get_id());
    EXPECT_NE(trace.dump().find("smn"), std::string::npos);
    trace.clear();
    EXPECT_TRUE(trace.all().empty());
}

TEST_F(SimModels, FaultsFailOpensMapsAndPrivilege)
{
    MachineBuilder b;
    b.mmio(0xF0000000, 0x10000, "dev");
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    b.platformDevice();
    auto machine = b.build();
    Platform::install(machine);
    Platform& p = Platform::current();
    std::unique_ptr<PhysicalDevice> device;
    std::unique_ptr<File> file;

    machine->faults().failOpen("/dev/kyv-platsw", EACCES);
    EXPECT_EQ(p.openPhysical("/dev/kyv-platsw", O_RDWR, device), EACCES);
    ASSERT_EQ(p.openPhysical("/dev/mem", O_RDWR, device), 0);
    machine->faults().failOpen("/sys/bus/pci/devices/0000:00:00.0/config", EPERM);
    EXPECT_EQ(p.fileSystem().open("/sys/bus/pci/devices/0000:00:00.0/config", O_RDWR, file), EPERM);

    std::unique_ptr<Mapping> mapping;
    machine->faults().refuseMap(0xF0004000, 0xF0004FFF, EPERM);
    EXPECT_EQ(device->map(0xF0000000, 0x4000, MapRead, mapping), 0);
    EXPECT_EQ(device->map(0xF0003000, 0x2000, MapRead, mapping), EPERM);
    EXPECT_EQ(device->map(0xF0000100, 0x1000, MapRead, mapping), EINVAL) << "not page aligned";

    machine->faults().failPrivilege(EPERM);
    EXPECT_EQ(p.ports().setPrivilegeLevel(3), EPERM);
    machine->faults().clear();
    EXPECT_EQ(p.ports().setPrivilegeLevel(3), 0);
    EXPECT_EQ(p.fileSystem().open("/sys/bus/pci/devices/0000:00:00.0/config", O_RDWR, file), 0);

    // Without a platform device in the description only /dev/mem exists.
    MachineBuilder plain;
    auto bare = plain.build();
    EXPECT_EQ(bare->openPhysical("/dev/kyv-platsw", O_RDWR, device), ENOENT);
    EXPECT_EQ(bare->openPhysical("/dev/mem", O_RDWR, device), 0);
}

TEST_F(SimModels, MappingsOfRegistersMemoryAndHoles)
{
    MachineBuilder b;
    RegisterSpace& regs = b.mmio(0xF0000000, 0x2000, "dev");
    regs.reg(0x100).value(0x11223344);
    regs.reg(0x104).value(0x55667788).readOnly();
    regs.reg(0x108).value(0x1FF).w1c(0x0F);
    std::uint8_t* ram = b.ram(0x100000, 0x10000, 0x2000, "ram");
    ram[0x10] = 0xAB;
    b.rom(0x200000, 0x1000, "rom")[0] = 0x55;
    auto machine = b.build();
    std::unique_ptr<PhysicalDevice> mem;
    ASSERT_EQ(machine->openPhysical("/dev/mem", O_RDWR, mem), 0);

    std::unique_ptr<Mapping> m;
    ASSERT_EQ(mem->map(0xF0000000, 0x2000, MapRead | MapWrite, m), 0);
    EXPECT_EQ(m->raw(), nullptr);
    EXPECT_EQ(m->read32(0x100), 0x11223344u);
    EXPECT_EQ(m->read16(0x102), 0x1122);
    EXPECT_EQ(m->read64(0x100), 0x5566778811223344ull);
    m->write8(0x101, 0xEE);
    EXPECT_EQ(m->read32(0x100), 0x1122EE44u);
    m->write32(0x104, 0);
    EXPECT_EQ(m->read32(0x104), 0x55667788u) << "read-only register";
    m->write32(0x108, 0x03);
    EXPECT_EQ(m->read32(0x108), 0xCu) << "write-1-to-clear bits; the others plainly written";
    EXPECT_EQ(m->read32(0x1FFE), 0xFFFFFFFFu) << "access past the mapping's end";
    EXPECT_EQ(m->read32(0x200), 0u) << "undefined register of an MMIO space";

    ASSERT_EQ(mem->map(0x100000, 0x4000, MapRead | MapWrite, m), 0);
    EXPECT_EQ(m->raw(), nullptr) << "only partly backed";
    EXPECT_EQ(m->read8(0x10), 0xAB);
    EXPECT_EQ(m->read32(0x3000), 0u);
    ASSERT_EQ(mem->map(0x100000, 0x1000, MapRead | MapWrite, m), 0);
    ASSERT_NE(m->raw(), nullptr);
    m->write16(0x20, 0xBEEF);
    EXPECT_EQ(ram[0x20], 0xEF);

    ASSERT_EQ(mem->map(0x200000, 0x1000, MapRead | MapWrite, m), 0);
    m->write8(0, 0);
    EXPECT_EQ(m->read8(0), 0x55) << "ROM ignores writes";

    // A range across a region's end and a hole: routed access, holes read all ones.
    ASSERT_EQ(mem->map(0xF0001000, 0x2000, MapRead | MapWrite, m), 0);
    EXPECT_EQ(m->read32(0x1000), 0xFFFFFFFFu);
    m->write32(0x1000, 0x1234);
    EXPECT_EQ(machine->physicalRead(0x300000, 4), 0xFFFFFFFFu);
}

TEST_F(SimModels, MailboxResponderAnswersAfterPollsWithOutputs)
{
    MachineBuilder b;
    RegisterSpace& regs = b.mmio(0xF0000000, 0x100000, "gpu");
    MailboxSpec spec;
    spec.name = "smu";
    spec.messageAddress = 0x100;
    spec.responseAddress = 0x104;
    spec.argumentAddress = 0x108;
    spec.argumentCount = 2;
    spec.readyAfterPolls = 2;
    MailboxResponder& mailbox = b.mailbox(regs, spec);
    mailbox.reply(0x10, mailbox::kDone, {0xAAAA0001, 0xAAAA0002});
    mailbox.reply(0x11, mailbox::kPrerequisite);
    MailboxReply doubler;
    doubler.handler = [](const std::vector<std::uint32_t>& in, MailboxReply& reply) { reply.outputs = {in[0] * 2}; };
    mailbox.reply(0x12, doubler);
    mailbox.reply(0x13, mailbox::kNever);
    auto machine = b.build();
    auto send = [&](std::uint32_t id, std::uint32_t argument, int maxPolls) {
        regs.write32(0x104, 0);
        regs.write32(0x108, argument);
        regs.write32(0x100, id);
        std::uint32_t response = 0;
        for (int i = 0; i < maxPolls && response == 0; ++i)
            response = regs.read32(0x104);
        return response;
    };

    EXPECT_EQ(regs.read32(0x104), mailbox::kDone) << "ready before the first message";
    struct Case {
        std::uint32_t id, argument, response, output0;
    } cases[] = {
        {0x10, 7, mailbox::kDone, 0xAAAA0001},
        {0x11, 0, mailbox::kPrerequisite, 0},
        {0x12, 21, mailbox::kDone, 42},
        {0x77, 0, mailbox::kUnknown, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.id, c.argument, 2), 0u) << "two polls still see 0, id " << c.id;
        EXPECT_EQ(regs.read32(0x104), c.response) << "id " << c.id;
        if (c.response == mailbox::kDone) {
            EXPECT_EQ(regs.read32(0x108), c.output0) << "id " << c.id;
        }
    }
    EXPECT_EQ(regs.read32(0x10C), 0xAAAA0002u);
    EXPECT_EQ(send(0x13, 0, 1000), 0u) << "a message that is never answered";
    EXPECT_EQ(send(0x10, 0, 1000), mailbox::kDone) << "the next message is answered again";
    machine->faults().silenceMailboxes(true);
    EXPECT_EQ(send(0x10, 0, 1000), 0u);
    machine->faults().silenceMailboxes(false);
    mailbox.neverRespond();
    EXPECT_EQ(send(0x10, 0, 1000), 0u);

    auto log = mailbox.log();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].id, 0x10u);
    EXPECT_EQ(log[0].inputs, (std::vector<std::uint32_t>{7, 0}));
    EXPECT_EQ(log[0].response, mailbox::kDone);
    EXPECT_EQ(log[4].response, 0u);
    EXPECT_EQ(regs.read32(0x100), 0x10u) << "message register keeps the id";
}

TEST_F(SimModels, MailboxWaitsForVirtualTime)
{
    MachineBuilder b;
    RegisterSpace& regs = b.mmio(0xF0000000, 0x1000, "gpu");
    MailboxSpec spec;
    spec.readyAfterNs = 5000000;
    b.mailbox(regs, spec).reply(1, mailbox::kDone);
    auto machine = b.build();
    regs.write32(spec.messageAddress, 1);
    EXPECT_EQ(regs.read32(spec.responseAddress), 0u);
    machine->virtualClock().advance(4000000);
    EXPECT_EQ(regs.read32(spec.responseAddress), 0u);
    machine->virtualClock().advance(1000000);
    EXPECT_EQ(regs.read32(spec.responseAddress), mailbox::kDone);
}

TEST_F(SimModels, IndexDataWindowsReachTheirTargetFromEverySite)
{
    MachineBuilder b;
    PciFunction& host = b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    RegisterSpace& smn = b.smn(0);
    RegisterSpace& smn1 = b.smn(1);
    RegisterSpace& mmio = b.mmio(0xF0000000, 0x1000, "aperture");
    b.window(host, smn, WindowSpec{0xB8, 0xBC, 0xFFFFFFFF, 0, 0});
    b.window(host, smn, WindowSpec{0xE0, 0xE4, 0xFFFFFFFF, 0, 0});
    b.window(b.ioPorts(), smn1, WindowSpec{0xCD8, 0xCDC, 0xFFFFFFFF, 0, 0});
    b.window(mmio, smn, WindowSpec{0x0, 0x4, 0x3FF, 0, 0x10000000}); // masked index, base
    b.window(mmio, smn, WindowSpec{0x10, 0x14, 0xFFFFFF00, 8, 0});   // shifted index
    smn.reg(0x5D484).value(0x40000000);
    smn.reg(0x10000124).value(0x77);
    smn.reg(0x00ABCC).value(0x99);
    smn1.reg(0x5D484).value(0x1111);
    auto machine = b.build();
    Platform::install(machine);

    std::uint64_t v = 0;
    host.write(0xB8, 4, 0x5D484);
    host.read(0xBC, 4, v);
    EXPECT_EQ(v, 0x40000000u);
    host.read(0xBF, 1, v);
    EXPECT_EQ(v, 0x40u) << "byte access inside the data register";
    host.write(0xE0, 4, 0x5D484);
    host.write(0xE4, 4, 0x12345678);
    EXPECT_EQ(smn.peek(0x5D484), 0x12345678u) << "both pairs lead to the same space";
    host.read(0xB8, 4, v);
    EXPECT_EQ(v, 0x5D484u) << "index reads back";

    Ports& ports = Platform::current().ports();
    ports.out32(0xCD8, 0x5D484);
    EXPECT_EQ(ports.in32(0xCDC), 0x1111u) << "die 1 through I/O ports";
    EXPECT_EQ(ports.in8(0x1234), 0xFF) << "unbacked port";
    ports.out8(0x80, 0x12);
    EXPECT_EQ(ports.in8(0x80), 0xFF) << "port 0x80 swallows writes";

    machine->physicalWrite(0xF0000000, 4, 0xFFFFF124);
    EXPECT_EQ(machine->physicalRead(0xF0000004, 4), 0x77u);
    machine->physicalWrite(0xF0000010, 4, 0x00ABCC00);
    EXPECT_EQ(machine->physicalRead(0xF0000014, 4), 0x99u);
}

TEST_F(SimModels, RegisterSpaceHooksAndStrictness)
{
    MachineBuilder b;
    SpaceOptions options;
    options.name = "strict";
    options.addressing = Addressing::Indexed;
    options.registerBytes = 8;
    options.strict = true;
    RegisterSpace& strict = b.space(options);
    strict.reg(0x10).value(0x1122334455667788ull);
    std::vector<std::uint64_t> writes;
    strict.reg(0x11).onWrite([&writes](std::uint64_t, unsigned, std::uint64_t value) { writes.push_back(value); });
    auto machine = b.build();
    std::uint64_t v = 0;
    EXPECT_TRUE(strict.read(0x10, 8, v));
    EXPECT_EQ(v, 0x1122334455667788ull);
    EXPECT_FALSE(strict.read(0x12, 8, v));
    EXPECT_FALSE(strict.write(0x12, 8, 1));
    EXPECT_TRUE(strict.write(0x11, 8, 0xABCDEF0123ull));
    EXPECT_EQ(writes, std::vector<std::uint64_t>{0xABCDEF0123ull});
    EXPECT_EQ(strict.peek(0x11), 0u) << "a write hook replaces the store";
    strict.undefine(0x10);
    EXPECT_FALSE(strict.read(0x10, 8, v));

    // Many registers: the index grows and keeps every value.
    for (std::uint64_t i = 0; i < 5000; ++i)
        strict.reg(0x1000 + i).value(i * 3);
    for (std::uint64_t i = 0; i < 5000; i += 499) {
        ASSERT_TRUE(strict.read(0x1000 + i, 8, v));
        EXPECT_EQ(v, i * 3);
    }
}

} // namespace
