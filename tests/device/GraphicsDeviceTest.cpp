// The graphics device base on a small simulated machine: frame-buffer copies, the video BIOS sources and
// checks, the image-derived board control, and the kept feature controls.
#include "access/ChipsetTestFixture.h"
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "controls/BoardIDControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"
#include "support/VbiosImageBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr std::uint64_t kFbBase = 0xC0000000;
constexpr std::uint64_t kRegBase = 0xE0000000;
constexpr std::uint64_t kRomBase = 0xD0000000;
constexpr std::uint16_t kDeviceId = 0x1234;
constexpr std::uint32_t kImageSize = 0x800;

// A video BIOS image of kImageSize bytes: ROM header with board name and boot-up messages, a tag byte
// telling the sources apart, and an ISR record at the end.
constexpr std::uint32_t kTagOffset = 0x3F0;
std::vector<std::uint8_t> makeImage(std::uint16_t deviceId, std::uint8_t tag = 0)
{
    VbiosImageBuilder builder(deviceId, kImageSize);
    builder.boardId("SIMBOARD-A01");
    builder.bootMessages(
        {"first line\r\n", "second line", "two", "three", "four", "five", "SIX-FIRST-LINE-IS-LONG\r\nnext"});
    builder.raw(kTagOffset, {tag});
    builder.raw(kImageSize - 12, {'I', 'S', 'R', 0x78, 0x56, 0x34, 0x12, 0x21, 0x43, 0x65, 0x07});
    return builder.build();
}

// The table the platform firmware hands over: identifier, offset of the first record, one record per image.
std::vector<std::uint8_t> makeVfct(unsigned bus, unsigned device, unsigned function, std::uint16_t deviceId,
                                   const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> body(20, 0); // follows the 36-byte header: identifier and first offset
    const std::uint32_t first = 36 + 48;
    std::memcpy(&body[16], &first, 4);
    body.resize(48, 0);
    std::vector<std::uint8_t> record(28, 0);
    const std::uint32_t location[3] = {bus, device, function};
    std::memcpy(&record[0], location, 12);
    std::memcpy(&record[14], &deviceId, 2);
    const std::uint32_t length = static_cast<std::uint32_t>(image.size());
    std::memcpy(&record[24], &length, 4);
    body.insert(body.end(), record.begin(), record.end());
    body.insert(body.end(), image.begin(), image.end());
    return body;
}

// A graphics device with a small memory aperture, so the register window is reachable.
class SmallApertureDevice : public CGraphicsDevice {
public:
    using CGraphicsDevice::CGraphicsDevice;
    void SetMemApertureSize(std::uint64_t size) { m_nMemApertureSize = size; }
};

class GraphicsDeviceTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        resetAll();
        ChipsetTest::SetUp();
        m_builder.platformDevice();
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        m_function = &m_builder.pci(0, 3, 0, 0)
                          .ids(0x1D00, kDeviceId)
                          .classCode(0x030000)
                          .bar(0, kFbBase, 0x10000, BarKind::Mem64)
                          .bar(5, kRegBase, 0x10000, BarKind::Mem32);
        m_fb = m_builder.ram(kFbBase, 0x10000, ~0ull, "fb");
        m_regs = &m_builder.mmio(kRegBase, 0x10000, "regs");
    }
    void TearDown() override
    {
        m_device.reset();
        resetAll();
        ChipsetTest::TearDown();
    }
    void resetAll()
    {
        CTool::ResetForTests();
        CGraphicsDevice::ResetSwitchesForTests();
        CGraphicsDevice::SetVBIOSImageFile("");
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        ChipsetTest::resetAll();
    }
    // Builds the machine and the device on function 03:00.0.
    SmallApertureDevice& install()
    {
        SimulatedPciTest::install(m_builder);
        vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 3, 0, 0);
        EXPECT_NE(function, nullptr);
        m_device = std::make_unique<SmallApertureDevice>(function, kRegBase, kFbBase, 0);
        return *m_device;
    }
    void withPciRom(const std::vector<std::uint8_t>& image)
    {
        m_function->rom(kRomBase, 0x10000);
        m_rom = m_builder.rom(kRomBase, 0x10000, "option rom");
        std::memcpy(m_rom, image.data(), image.size());
    }
    MachineBuilder m_builder;
    PciFunction* m_function = nullptr;
    std::uint8_t* m_fb = nullptr;
    std::uint8_t* m_rom = nullptr;
    RegisterSpace* m_regs = nullptr;
    std::unique_ptr<SmallApertureDevice> m_device;
};

// ---- Frame buffer ----

TEST_F(GraphicsDeviceTest, FrameBufferUnitsAlignmentAndLengths)
{
    auto& device = install();
    for (unsigned i = 0; i < 0x40; ++i)
        m_fb[i] = static_cast<std::uint8_t>(i);
    struct Case {
        std::uint64_t offset;
        std::uint32_t length;
        std::uint32_t unit;
        bool ok;
        const char* text; // logged on failure
    } cases[] = {
        {0x10, 8, 4, true, nullptr},
        {0x12, 6, 2, true, nullptr},
        {0x11, 3, 1, true, nullptr},
        {0x13, 9, 1, true, nullptr},
        {0x12, 8, 4, false, "CGraphicsDevice::MemRead() - Invalid offset alignment"},
        {0x11, 4, 2, false, "CGraphicsDevice::MemRead() - Invalid offset alignment"},
        {0x10, 6, 3, false, nullptr},
        {0x10, 6, 4, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << c.offset << " unit " << c.unit);
        std::vector<std::uint8_t> out(16, 0xEE);
        EXPECT_EQ(device.MemRead(c.offset, out.data(), c.length, c.unit), c.ok);
        if (c.ok)
            for (std::uint32_t i = 0; i < c.length; ++i)
                EXPECT_EQ(out[i], c.offset + i);
        else
            EXPECT_EQ(out[0], 0xEE);
        if (c.text) {
            EXPECT_NE(log().find(c.text), std::string::npos);
        }
    }
    std::uint32_t word = 0;
    EXPECT_FALSE(device.MemWrite(0x2, &word, 4, 4));
    EXPECT_NE(log().find("CGraphicsDevice::MemWrite() - Invalid offset alignment"), std::string::npos);
}

TEST_F(GraphicsDeviceTest, FrameBufferRefusedWhenTheFbLockCannotBeTaken)
{
    auto& device = install();
    m_machine->faults().failOpen(std::string(std::getenv("HOME")) + "/" + hvx::systemLockName("TOOLS_MMREG_MUTEX0"),
                                 EACCES);
    std::uint32_t word = 0x5A5A5A5A;
    EXPECT_FALSE(device.MemRead(0, &word, 4, 4));
    EXPECT_FALSE(device.MemWrite(0, &word, 4, 4));
    EXPECT_EQ(m_fb[0], 0);
    const std::string text = log();
    EXPECT_NE(text.find("CGraphicsDevice::MemRead - Write Fb resource lock failed."), std::string::npos);
    EXPECT_NE(text.find("CGraphicsDevice::MemWrite - Write Fb resource lock failed."), std::string::npos);
}

TEST_F(GraphicsDeviceTest, FrameBufferWritesKeepNeighbourBytesAndCrossIntoTheRegisterWindow)
{
    RegisterSpace& beyond = m_builder.space(SpaceOptions{"fb beyond aperture"});
    IndexDataWindow& window = m_builder.window(*m_regs, beyond, WindowSpec{0, 4, 0x7FFFFFFF, 0, 0});
    auto& device = install();
    device.SetMemApertureSize(0x1000);
    std::memset(m_fb + 0xFF0, 0xAA, 0x10);
    beyond.poke(0x1000, 0xBBBBBBBB);
    beyond.poke(0x1004, 0xBBBBBBBB);

    // Bytes 0xFFD..0x1005: three in the aperture, six through MM_INDEX/MM_DATA.
    const std::uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(device.MemWrite(0xFFD, data, sizeof data, 1));
    EXPECT_EQ(m_fb[0xFFC], 0xAA);
    EXPECT_EQ(m_fb[0xFFD], 1);
    EXPECT_EQ(m_fb[0xFFF], 3);
    EXPECT_EQ(beyond.peek(0x1000), 0x07060504u);
    EXPECT_EQ(beyond.peek(0x1004), 0xBBBB0908u); // the untouched bytes of the last word stay

    std::uint8_t back[9] = {};
    ASSERT_TRUE(device.MemRead(0xFFD, back, sizeof back, 1));
    EXPECT_EQ(0, std::memcmp(back, data, sizeof data));
    // Memory selected by bit 31 of the index register.
    EXPECT_EQ(window.index(), 0x80001004u);

    std::uint16_t halves[2] = {0x1111, 0x2222};
    ASSERT_TRUE(device.MemWrite(0x1006, halves, 4, 2));
    EXPECT_EQ(beyond.peek(0x1004), 0x11110908u);
    EXPECT_EQ(beyond.peek(0x1008), 0x2222u);
}

// ---- Register aperture ----

class ApertureProbe : public CGraphicsDevice {
public:
    using CGraphicsDevice::CGraphicsDevice;
    bool TestRegAperture() override { return MMRegRead32(0x10) == 0x1234; }
};

TEST_F(GraphicsDeviceTest, ApertureFallsBackToTheIoPairAndFailsWhenNeitherWorks)
{
    m_regs->reg(0x40).value(0x1234);
    m_builder.window(m_builder.ioPorts(), *m_regs, WindowSpec{0x3000, 0x3004, 0xFFFFFFFF, 0, 0});
    install();
    vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 3, 0, 0);
    struct Case {
        std::uint64_t registerBase;
        std::uint16_t ioBase;
        bool ok;
        bool io;
    } cases[] = {
        {kRegBase, 0x3000, true, false},
        {0xE8000000, 0x3000, true, true},
        {0xE8000000, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.registerBase << " " << c.ioBase);
        m_function->set16(0x04, 0);
        ApertureProbe device(function, c.registerBase, kFbBase, c.ioBase);
        EXPECT_EQ(device.DetectRegisterAperture(), c.ok);
        EXPECT_EQ(device.UsesIOAccess(), c.io);
        EXPECT_EQ(device.HasApertureFailed(), !c.ok);
        EXPECT_EQ(m_function->raw16(0x04) & 0x3, c.ioBase ? 0x3 : 0x2);
        if (c.io) {
            device.MMRegWrite32(0x11, 0x77);
            EXPECT_EQ(m_regs->peek(0x44), 0x77u);
        }
    }
}

// ---- Video BIOS ----

TEST_F(GraphicsDeviceTest, ImageFromThePciRomIsReadOnceAndTheRomBarRestored)
{
    withPciRom(makeImage(kDeviceId, 7));
    auto& device = install();
    const std::uint32_t romBar = m_function->raw32(0x30);
    const std::uint8_t* image = device.GetVBIOSImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[kTagOffset], 7);
    EXPECT_EQ(device.GetVBIOSImageSize(), kImageSize);
    EXPECT_EQ(m_function->raw32(0x30), romBar);
    EXPECT_FALSE(device.IsVBIOSImageFromFile());

    // A later change of the ROM is not seen: the image is read once and kept.
    m_rom[kTagOffset] = 9;
    EXPECT_EQ(device.GetVBIOSImage(), image);
    EXPECT_EQ(image[kTagOffset], 7);

    std::uint32_t first = 0, second = 0;
    EXPECT_TRUE(device.GetISRNumber(first, second));
    EXPECT_EQ(first, 0x12345678u);
    EXPECT_EQ(second, 0x07654321u);
}

TEST_F(GraphicsDeviceTest, SourcesInOrderFileVfctRomLegacy)
{
    TempDir dir;
    const std::string file = dir.file("board.bin");
    const auto fileImage = makeImage(kDeviceId, 1);
    writeFile(file, std::string(fileImage.begin(), fileImage.end()));
    CGraphicsDevice::SetVBIOSImageFile(file);
    m_builder.acpiTable("VFCT", makeVfct(3, 0, 0, kDeviceId, makeImage(kDeviceId, 2)));
    withPciRom(makeImage(kDeviceId, 3));
    const auto legacy = makeImage(kDeviceId, 4);
    std::memcpy(m_builder.ram(0xC0000, 0x20000, ~0ull, "shadow"), legacy.data(), legacy.size());
    auto& device = install();

    // Without the switch the file is not tried; the firmware's copy wins over the ROMs.
    EXPECT_TRUE(device.ReadROM(0x1F, 0xF));
    EXPECT_EQ(device.GetVBIOSImage()[kTagOffset], 2);
    CGraphicsDevice::m_bUseVbiosImage = true;
    struct Case {
        std::uint32_t mask;
        std::uint8_t tag;
    } cases[] = {{0x1F, 1}, {0x1E, 2}, {0x0C, 3}, {0x10, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ASSERT_TRUE(device.ReadROM(c.mask, 0xF));
        EXPECT_EQ(device.GetVBIOSImage()[kTagOffset], c.tag);
    }
    EXPECT_TRUE(device.ReadVBIOSFromFile(0xF));
    EXPECT_TRUE(device.IsVBIOSImageFromFile());
    EXPECT_EQ(device.GetVBIOSImageFileName(), file);
    EXPECT_TRUE(device.DumpROMImage(dir.file("dump.bin")));
    EXPECT_EQ(readFile(dir.file("dump.bin")), std::string(fileImage.begin(), fileImage.end()));
}

TEST_F(GraphicsDeviceTest, InvalidImagesAreRefused)
{
    struct Case {
        const char* what;
        std::size_t at; // byte to change
        std::uint8_t value;
        std::uint32_t flags; // validation flags that must refuse it
    } cases[] = {
        {"signature", 1, 0xAB, 0x1},
        {"signature text", 0x31, 'X', 0x2},
        {"checksum", 0x300, 0x01, 0x4},
        {"PCI data structure device id", 0x86, 0x99, 0x8},
        {"PCI data structure signature", 0x80, 'X', 0x80},
        {"declared size beyond what was read", 2, 0xFF, 0x4},
    };
    auto& device = install();
    TempDir dir;
    CGraphicsDevice::SetVBIOSImageFile(dir.file("image.bin"));
    auto good = makeImage(kDeviceId);
    writeFile(dir.file("image.bin"), std::string(good.begin(), good.end()));
    EXPECT_TRUE(device.ReadVBIOSFromFile(0xF | 0x88));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = good;
        image[c.at] = c.value;
        writeFile(dir.file("image.bin"), std::string(image.begin(), image.end()));
        EXPECT_FALSE(device.ReadVBIOSFromFile(c.flags));
        // The other checks still pass (any changed byte breaks the checksum).
        std::uint32_t others = 0x8Fu & ~c.flags & ~0x4u;
        if (c.flags & 0x88)
            others &= ~0x88u;
        EXPECT_TRUE(device.ReadVBIOSFromFile(others));
    }
}

TEST_F(GraphicsDeviceTest, NoImageWhenTheSearchIsOffOrNothingIsValid)
{
    withPciRom(makeImage(kDeviceId));
    CGraphicsDevice::m_bSkipVBIOSSearch = true;
    auto& device = install();
    EXPECT_EQ(device.GetVBIOSImage(), nullptr);
    std::uint32_t first = 0, second = 0;
    EXPECT_FALSE(device.GetISRNumber(first, second));
    EXPECT_EQ(device.GetBoardIDControl(), nullptr);
    EXPECT_EQ(countLogged("== BoardID Control =="), 1u);
}

TEST_F(GraphicsDeviceTest, WrongDeviceIdInEveryRomGivesNoImage)
{
    withPciRom(makeImage(0x4321));
    auto& device = install();
    EXPECT_EQ(device.GetVBIOSImage(), nullptr);
}

TEST_F(GraphicsDeviceTest, BoardControlFromTheImageMadeOnce)
{
    withPciRom(makeImage(kDeviceId));
    auto& device = install();
    CBoardIDControl* control = device.GetBoardIDControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetBoardName(), "SIMBOARD-A01");
    EXPECT_EQ(control->GetBootupMessage(0), "first line");
    EXPECT_EQ(control->GetBootupMessage(1), "second line");
    EXPECT_EQ(control->GetBootupMessage6Line(), "SIX-FIRST-LINE-I");
    EXPECT_EQ(device.GetBoardIDControl(), control);
    EXPECT_EQ(countLogged("== BoardID Control =="), 1u);
}

TEST_F(GraphicsDeviceTest, ForcedBoardIdReachesControlsMadeAfterItIsSet)
{
    withPciRom(makeImage(kDeviceId));
    auto& device = install();
    CGraphicsDevice::SetBoardID("D999");
    CBoardIDControl* control = device.GetBoardIDControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetBoardName(), "D999");
    // The id is handed over when the control is made; a later change leaves that control alone.
    CGraphicsDevice::SetBoardID("");
    EXPECT_EQ(control->GetBoardName(), "D999");
    CGraphicsDevice::SetBoardID("X1");
    CGraphicsDevice::ResetSwitchesForTests();
    EXPECT_EQ(CGraphicsDevice::GetBoardID(), "");
}

// ---- Kept controls ----

std::atomic<int> g_liveControls{0};

class CountedControl {
public:
    CountedControl() { ++g_liveControls; }
    virtual ~CountedControl() { --g_liveControls; }
};

class ControlOwningDevice : public CGraphicsDevice {
public:
    ControlOwningDevice() : CGraphicsDevice(kRegBase, 0, nullptr) {}
    CountedControl* Feature(bool fail, bool absent)
    {
        ++m_nCalls;
        return KeepControl<CountedControl>(m_slot, "Sim Feature Control", [&]() -> CountedControl* {
            ++m_nMade;
            if (fail)
                throw std::runtime_error("engine missing");
            return absent ? nullptr : new CountedControl;
        });
    }
    int m_nCalls = 0;
    int m_nMade = 0;

private:
    ControlSlot m_slot;
};

TEST_F(GraphicsDeviceTest, ControlsAreMadeOnceLoggedOnceAndDeletedWithTheDevice)
{
    install();
    struct Case {
        bool fail;
        bool absent;
        bool present;
        const char* error;
    } cases[] = {{false, false, true, nullptr}, {false, true, false, nullptr}, {true, false, false, "engine missing"}};
    for (const Case& c : cases) {
        const std::size_t featureLines = countLogged("== Sim Feature Control ==");
        const std::size_t clockLines = countLogged("== Clock Control ==");
        {
            ControlOwningDevice device;
            CountedControl* first = device.Feature(c.fail, c.absent);
            EXPECT_EQ(first != nullptr, c.present);
            EXPECT_EQ(device.Feature(false, false), first); // never made again, even after a failure
            EXPECT_EQ(device.m_nMade, 1);
            EXPECT_EQ(g_liveControls.load(), c.present ? 1 : 0);
            // The base getters of features without a class answer null and log their line once.
            EXPECT_EQ(device.GetSmcControl(), nullptr);
            EXPECT_EQ(device.GetClockControl(), nullptr);
            EXPECT_EQ(device.GetClockControl(), nullptr);
        }
        EXPECT_EQ(g_liveControls.load(), 0);
        EXPECT_EQ(countLogged("== Sim Feature Control ==") - featureLines, c.error ? 2u : 1u);
        EXPECT_EQ(countLogged("== Clock Control ==") - clockLines, 1u);
        if (c.error) {
            EXPECT_NE(log().find(c.error), std::string::npos);
        }
    }
}

} // namespace
} // namespace hvx::test
