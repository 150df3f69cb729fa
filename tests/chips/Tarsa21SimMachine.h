// A simulated machine with Tarsa21 GPUs (registers, SMN behind the MMIO index/data pair, firmware
// mailboxes) and a fixture that resets every process-wide object of the device model around a test.
#pragma once

#include "access/ChipsetTestFixture.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/FirmwareDpmState.h"
#include "platform/sim/models/RomWindow.h"
#include "platform/sim/models/SmuFirmwareModel.h"
#include "support/VbiosImageBuilder.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

using hvx::platform::sim::BarKind;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::RegisterSpace;

// Byte addresses of the GPU registers the tests look at.
constexpr std::uint64_t kScratch = 0xE09 * 4;
constexpr std::uint64_t kGpuStatus = 0x53 * 4;
constexpr std::uint64_t kRomIndex = 0x168E5 * 4;
constexpr std::uint64_t kRomData = 0x168E6 * 4;

// A device id of each Tarsa2x chip.
constexpr std::uint16_t kTarsa21Id = 0x73AF;
constexpr std::uint16_t kTarsa22Id = 0x73C2;
constexpr std::uint16_t kTarsa23Id = 0x73E3;
constexpr std::uint16_t kTarsa24Id = 0x7422;

// One simulated Tarsa21 GPU: its register space, its SMN space and its test mailbox.
struct SimTarsa21 {
    RegisterSpace* regs = nullptr;
    RegisterSpace* smn = nullptr;
    MailboxResponder* testMailbox = nullptr;
    MailboxResponder* driverMailbox = nullptr;
};

// Adds a Tarsa21 at bus:00.0 with its BARs at the given register base. Everything reads as a healthy,
// unsecured, initialised GPU with running firmware until a test changes it.
inline SimTarsa21 addTarsa21(MachineBuilder& b, unsigned bus, std::uint64_t regBase, std::uint16_t deviceId = 0x73AF,
                             std::uint8_t revision = 0xC1)
{
    using namespace hvx::platform::sim;
    SimTarsa21 gpu;
    auto& fn = b.pci(0, bus, 0, 0);
    fn.ids(0x1002, deviceId).classCode(0x030000, revision);
    // Frame buffer, doorbells, I/O and the 32-bit register BAR, as the kernel lists them in resources 0, 2, 4, 5.
    fn.bar(0, 0x100000000ull * bus, 0x10000000, BarKind::Mem64Prefetch);
    fn.bar(2, 0x100000000ull * bus + 0x10000000, 0x200000, BarKind::Mem64Prefetch);
    fn.bar(4, 0xE000 + 0x100 * bus, 0x100, BarKind::Io);
    fn.bar(5, regBase, 0x400000, BarKind::Mem32);
    // Status: capability list; one PCI Express capability at 0x50.
    fn.set16(0x06, 0x0010).set8(0x34, 0x50).set16(0x50, 0x0010).set16(0x52, 0x0002);
    gpu.regs = &b.mmio(regBase, 0x400000, "gpu" + std::to_string(bus));
    SpaceOptions options;
    options.name = "gpu-smn" + std::to_string(bus);
    gpu.smn = &b.space(options);
    WindowSpec window;
    window.indexAddress = 0x14 * 4;
    window.dataAddress = 0x15 * 4;
    b.window(*gpu.regs, *gpu.smn, window);
    // MM_INDEX/MM_DATA reach the register space itself (registers above the direct aperture).
    WindowSpec mm;
    mm.indexAddress = 0;
    mm.dataAddress = 4;
    b.window(*gpu.regs, *gpu.regs, mm);
    gpu.regs->reg(kGpuStatus).value(0x200);
    gpu.regs->reg(kScratch).value(0x40000000);
    gpu.smn->reg(0x10140000).value(static_cast<std::uint32_t>(deviceId) << 16 | 0x1002);
    gpu.smn->reg(0x038101C0).value(0);
    gpu.smn->reg(0x03810068).value(0);
    gpu.smn->reg(0x03B10024).value(1);
    gpu.smn->reg(0x03B10060).value(0);
    MailboxSpec test;
    test.name = "QN21_TST_SMC";
    test.messageAddress = 0x16288 * 4;
    test.responseAddress = 0x162A0 * 4;
    test.argumentAddress = 0x162A2 * 4;
    gpu.testMailbox = &b.mailbox(*gpu.regs, test);
    gpu.testMailbox->reply(0x2, 1, {0x00430010});
    MailboxSpec driver;
    driver.name = "QN21_PP_SMC";
    driver.messageAddress = 0x16282 * 4;
    driver.responseAddress = 0x1629A * 4;
    driver.argumentAddress = 0x16292 * 4;
    gpu.driverMailbox = &b.mailbox(*gpu.regs, driver);
    return gpu;
}

// The frame-buffer store behind the GPU's memory BAR (the first MB backed) and the firmware model on the
// test mailbox, its tools area inside that store.
constexpr std::uint64_t kFrameBufferBacked = 0x100000;

inline std::shared_ptr<hvx::platform::sim::SmuFirmwareModel>
addSmuFirmware(MachineBuilder& b, SimTarsa21& gpu, unsigned bus, hvx::platform::sim::SmuFirmwareSpec spec = {})
{
    std::uint8_t* fb = b.ram(0x100000000ull * bus, 0x10000000, kFrameBufferBacked, "fb" + std::to_string(bus));
    return std::make_shared<hvx::platform::sim::SmuFirmwareModel>(*gpu.testMailbox, *gpu.regs, *gpu.smn, fb,
                                                                  kFrameBufferBacked, spec);
}

// The firmware's DPM state on the GPU's mailboxes with the Tarsa2x message table: force/unforce and the
// current clock by firmware clock index, the automatic sweep and link levels recorded, the running
// features, and video-codec power-up on the driver mailbox.
inline std::shared_ptr<hvx::platform::sim::FirmwareDpmState> addDpmState(SimTarsa21& gpu, std::uint64_t running)
{
    auto state = std::make_shared<hvx::platform::sim::FirmwareDpmState>();
    state->mask = running;
    MailboxResponder& test = *gpu.testMailbox;
    state->bindStoreSet(test, 0x0B);
    state->bindStoreErase(test, 0x0C);
    state->bindRecordByKey(test, 0x0D);
    state->bindRecordByKey(test, 0x0E);
    state->bindRecord(test, 0x11);
    state->bindRecord(test, 0x12);
    state->bindStoreAnswer(test, 0x23);
    state->bindMaskSet(test, 0x2A);
    state->bindMaskClear(test, 0x2C);
    state->bindMaskLow(test, 0x2E);
    state->bindMaskHigh(test, 0x2F);
    state->bindRecord(*gpu.driverMailbox, 0x2A);
    return state;
}

// The chip's ROM behind ROM_INDEX (takes a byte address) and ROM_DATA (reads the dword there and
// advances). Counts the index writes; reads past the image give 0.
using SimRomWindow = hvx::platform::sim::RomWindow;

inline std::shared_ptr<SimRomWindow> addRomWindow(SimTarsa21& gpu, std::vector<std::uint8_t> image)
{
    return hvx::platform::sim::addRomWindow(*gpu.regs, kRomIndex, kRomData, std::move(image));
}

// The chipset fixture (private home, lock names, hardware service, tool log at level 4 in a scratch
// directory) plus the PCI tree, device registry and switches of the device model, reset around each test.
class DeviceModelTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        resetAll();
        ChipsetTest::SetUp();
        m_builder.platformDevice();
        m_builder.cpus(hvx::platform::sim::CpuSpec{});
        m_builder.msrDevice(true);
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    }
    void TearDown() override
    {
        resetAll();
        ChipsetTest::TearDown();
        CResourceManager::m_bDisabled = false;
    }
    virtual void resetAll()
    {
        CTool::ResetForTests();
        CTool::ResetSwitchesForTests();
        CGraphicsDevice::ResetSwitchesForTests();
        CTarsa21SMCControl::ResetForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        ChipsetTest::resetAll();
    }
    // Starts over inside one case: everything torn down and set up again on a fresh builder.
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
    void install() { SimulatedPciTest::install(m_builder); }
    // Detects and initialises every device of the installed machine.
    CTool& enumerate()
    {
        RegisterChipDeviceClasses();
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        return tool;
    }

    MachineBuilder m_builder;
};

} // namespace hvx::test
