// Detection and initialisation of Tarsa2x devices on a simulated machine, security states, the aperture
// test, SMN through the MMIO index/data pair, the chip choices, the control getters and the ROM window.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "controls/SmcControl.h"
#include "controls/VoltageControl.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace hvx::test {
namespace {

class Tarsa21Test : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* onlyDevice(CTool& tool)
    {
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
};

TEST_F(Tarsa21Test, DetectionBuildsAndInitialisesTheDeviceFromItsBars)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTool& tool = enumerate();
    CTarsa21GraphicsDevice* device = onlyDevice(tool);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "Tarsa21");
    EXPECT_EQ(device->GetRegisterBase(), 0xF0000000u);
    EXPECT_EQ(device->GetMemoryBase(), 0x300000000u);
    EXPECT_EQ(device->GetIOBase(), 0xE300);
    EXPECT_EQ(device->GetIndex(), 0u);
    EXPECT_EQ(device->GetVestrelHandle()->index, 0u);
    EXPECT_EQ(device->GetBusNumber(), 3u);
    EXPECT_EQ(device->GetBusInterfaceType(), 0x10u);
    EXPECT_EQ(device->GetReferenceClockValue(), 10000u);
    // Not secured: state 1, the scratch register unlocked (bit 21) and the RSMU UMC index forced.
    EXPECT_EQ(device->GetSecureState(), 1u);
    EXPECT_EQ(gpu.regs->peek(kScratch) & 0x200000u, 0x200000u);
    EXPECT_EQ(gpu.smn->peek(0x0906C7A4), 0x800000FFu);
    EXPECT_TRUE(logged("GPU already initialized."));
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::Initialize() complete"));
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice() : ")); // the pushed prefix
    EXPECT_FALSE(tool.HasWarnings());
    // A second enumeration round after a stop builds a fresh device with a new handle.
    const std::uint32_t firstHandle = device->GetHandle();
    tool.Deinitialize();
    EXPECT_EQ(tool.GetGraphicsDeviceCount(), 0u);
    EXPECT_TRUE(logged("CTool() - Deinitialize"));
    tool.EnumerateDevices();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_GT(tool.GetGraphicsDevice(0)->GetHandle(), firstHandle);
}

// A device whose lock cannot be opened (here: the lock files' directory is missing) is dropped, and the
// removal line says why instead of leaving the user with a device that silently vanished.
TEST_F(Tarsa21Test, ADeviceDroppedForALockItCannotOpenNamesTheLock)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    install();
    const std::string missing = m_home.file("gone");
    ::setenv("HOME", missing.c_str(), 1);
    CTool& tool = enumerate();
    ::setenv("HOME", m_home.path().c_str(), 1);
    EXPECT_EQ(tool.GetGraphicsDeviceCount(), 0u);
    const char* prefix = std::getenv("HALVEX_LOCK_PREFIX");
    ASSERT_NE(prefix, nullptr);
    const std::string cause = "cannot open lock " + std::string(prefix) + "TOOLS_";
    const std::string text = log();
    const auto removal = text.find("failed to initialize, removed. Cause: " + cause);
    ASSERT_NE(removal, std::string::npos) << text;
    EXPECT_NE(text.find(": No such file or directory.\n", removal), std::string::npos) << text;
    EXPECT_NE(text.find("CResourceManager::GetLocker() - " + cause), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot find id"), std::string::npos);
}

TEST_F(Tarsa21Test, SecurityStateFollowsFusesAndScratch)
{
    struct Case {
        std::uint32_t fuses, scratch2, state;
        bool forced;
    } cases[] = {
        {0x00000000, 0x00000000, 1, true},  // not a secured part
        {0x00080000, 0x00000000, 2, false}, // secured and locked: the forced write is skipped
        {0x00080000, 0x80000000, 3, true},  // secured but unlocked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        restart();
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
        gpu.smn->reg(0x038101C0).value(c.fuses);
        gpu.smn->reg(0x03810068).value(c.scratch2);
        install();
        CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
        ASSERT_NE(device, nullptr);
        std::uint32_t state = 0;
        EXPECT_TRUE(device->GetSecureASICState(state));
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(device->IsSecured(), c.fuses != 0);
        EXPECT_TRUE(device->IsSecureCheckDone());
        EXPECT_EQ(gpu.smn->peek(0x0906C7A4) == 0x800000FFu, c.forced);
        EXPECT_EQ((gpu.regs->peek(kScratch) & 0x200000u) != 0, c.forced);
    }
}

TEST_F(Tarsa21Test, LockedGpuWarnsOnProtectedWritesButWrites)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.smn->reg(0x038101C0).value(0x00080000);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    device->MMRegWrite32(0x16C00, 0x1234);
    EXPECT_EQ(gpu.regs->peek(0x16C00 * 4), 0x1234u);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::MMRegWrite32 - GPU is secured. Register write will fail for offset "
                       "0x 16c00"));
    // Through MM_INDEX/MM_DATA the target is the index value shifted right by 2.
    device->MMRegWrite32(0, 0x168AD * 4);
    device->MMRegWrite32(1, 5);
    EXPECT_TRUE(logged("will fail for offset 0x 168ad"));
    device->MMRegWrite32(0x168AE, 5);
    EXPECT_FALSE(logged("offset 0x 168ae"));
}

TEST_F(Tarsa21Test, FailedApertureTestDropsTheDeviceWithAWarning)
{
    struct Case {
        const char* name;
        bool breakMirror;
        const char* line;
    } cases[] = {
        {"mirror", true, "CTarsa21GraphicsDevice::TestRegAperture() - config space mirror test failed"},
        {"scratch", false,
         "CTarsa21GraphicsDevice::TestRegAperture() - scratch reg test failed, exp = 0x0, got = 0x40000000, offset = "
         "0xe09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
        if (c.breakMirror)
            gpu.smn->reg(0x10140000).value(0);
        else
            gpu.regs->reg(kScratch).readOnly();
        install();
        CTool& tool = enumerate();
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 0u);
        EXPECT_EQ(tool.GetAllDeviceCount(), 0u);
        EXPECT_TRUE(logged(c.line));
        EXPECT_TRUE(logged("register aperture not available (MM/IO mapped), device not available"));
        EXPECT_TRUE(tool.HasWarnings());
        EXPECT_EQ(tool.GetWarnings().rfind("WARNING!! Device:0x73af", 0), 0u);
    }
}

TEST_F(Tarsa21Test, SkippedApertureCheckAcceptsABrokenMirror)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.smn->reg(0x10140000).value(0);
    install();
    CGraphicsDevice::m_bSkipRegisterApertureCheck = true;
    EXPECT_EQ(enumerate().GetGraphicsDeviceCount(), 1u);
    EXPECT_TRUE(logged("m_bSkipRegisterApertureCheck set, skipping register aperture check."));
}

TEST_F(Tarsa21Test, FamiliesWithoutADeviceClassAreSkippedInOrder)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    m_builder.pci(0, 5, 0, 0).ids(0x1002, 0x7408).classCode(0x030000); // a KZ200
    m_builder.pci(0, 6, 0, 0).ids(0x1002, 0x75C4).classCode(0x030000); // refused id group
    install();
    CTool& tool = enumerate();
    EXPECT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_TRUE(logged("CTool::DetectDevice() - no device class for family KZ200, device 0x7408 skipped."));
    EXPECT_TRUE(logged("no device class for family refused 0x75C0-0x75DF, device 0x75c4 skipped."));
}

TEST_F(Tarsa21Test, SmnAccessCountsAndChecksTheIndex)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.smn->reg(0x1234).value(0xCAFEF00D);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ReadSMNReg32(0x1234), 0xCAFEF00Du);
    device->WriteSMNReg32(0x1238, 7);
    EXPECT_EQ(gpu.smn->peek(0x1238), 7u);
    EXPECT_FALSE(logged("SMN index was modified!"));
    // Something else moving the index between the data access and the check is reported.
    gpu.regs->reg(0x14 * 4).onRead([](std::uint64_t, unsigned) { return 0x99u; });
    device->ReadSMNReg32(0x1234);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::ReadSMNReg32 - SMN index was modified! SMN_INDEX = 0x14, offset = "
                       "0x1234, offset now = 0x99"));
}

TEST_F(Tarsa21Test, PcieIndirectSpacesDoNotExist)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ReadPCIEReg32(4), 0u);
    EXPECT_EQ(device->ReadPCIEPortReg32(4), 0u);
    device->WritePCIEReg32(4, 1);
    device->WritePCIEPortReg32(4, 1);
    for (const char* line : {"CTarsa21GraphicsDevice::ReadPCIEReg32() - PCIE indirect space does not exist.",
                             "CTarsa21GraphicsDevice::ReadPCIEPortReg32() - PCIE port indirect space does not exist.",
                             "CTarsa21GraphicsDevice::WritePCIEReg32() - PCIE indirect space does not exist.",
                             "CTarsa21GraphicsDevice::WritePCIEPortReg32() - PCIE port indirect space does not exist."})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(Tarsa21Test, EachChipGetsItsOwnForcedValueMiniFirmwareMarkerAndPowerManagementHeading)
{
    struct Case {
        std::uint16_t deviceId;
        const char* name;
        std::uint32_t forced, marker;
        const char* pmHeading; // null: no heading
    } cases[] = {
        {kTarsa21Id, "Tarsa21", 0x800000FF, 0x3C, "== Tarsa21/Tarsa22 Power Management Control =="},
        {kTarsa22Id, "Tarsa22", 0x8000003F, 0x42, "== Tarsa21/Tarsa22 Power Management Control =="},
        {kTarsa23Id, "Tarsa23", 0x8000000F, 0x3D, "== Tarsa23 Power Management Control =="},
        {kTarsa24Id, "Tarsa24", 0x80000003, 0x4A, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000, c.deviceId);
        install();
        CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetName(), c.name);
        EXPECT_EQ(gpu.smn->peek(0x0906C7A4), c.forced);
        char line[128];
        std::snprintf(line, sizeof line, "mmRSMU_UMC_INDEX_REGISTER_NBIF_QN10_GPU force to 0x%08X", c.forced);
        EXPECT_TRUE(logged(line));
        // The running firmware is the mini firmware only when the scratch holds this chip's marker.
        CGpuSmcControl* smc = device->GetSmcControl();
        ASSERT_NE(smc, nullptr);
        gpu.smn->poke(0x03B10060, 0x3Cu << 16);
        EXPECT_EQ(smc->is_smc_active(), c.marker != 0x3C);
        gpu.smn->poke(0x03B10060, c.marker << 16);
        EXPECT_FALSE(smc->is_smc_active());
        // The log goes on across the cases: count what this device adds.
        const std::size_t headings = countLogged("Power Management Control ==");
        const std::size_t own = c.pmHeading ? countLogged(c.pmHeading) : 0;
        EXPECT_EQ(device->GetPowerManagementControl() != nullptr, c.pmHeading != nullptr);
        EXPECT_EQ(device->GetPowerManagementControl(), device->GetPowerManagementControl());
        EXPECT_EQ(countLogged("Power Management Control ==") - headings, c.pmHeading ? 1u : 0u);
        if (c.pmHeading) {
            EXPECT_EQ(countLogged(c.pmHeading) - own, 1u);
        }
    }
}

TEST_F(Tarsa21Test, GettersOfControlsNotBuiltLogTheirHeadingOnceAndAnswerNull)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    struct Case {
        const char* heading;
        std::function<void*()> get;
    } cases[] = {
        {"== Tarsa21 Gavrel Voltage Control ==", [&] { return static_cast<void*>(device->GetGavrelVoltageControl()); }},
        {"== PCIE Margin Control ==", [&] { return static_cast<void*>(device->GetPCIEMarginControl()); }},
        {"== Gavrel Table ==", [&] { return static_cast<void*>(device->GetGavrelTable()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(c.get(), nullptr);
        EXPECT_EQ(c.get(), nullptr);
        EXPECT_EQ(countLogged(c.heading), 1u);
    }
    // The PCIe control is built once and kept.
    CPCIEControl* pcie = device->GetPCIEControl();
    EXPECT_NE(dynamic_cast<CTarsa21PCIEControl*>(pcie), nullptr);
    EXPECT_EQ(device->GetPCIEControl(), pcie);
    EXPECT_EQ(countLogged("== PCIE Control =="), 1u);
    // The I2C control is there (its display line at least): the voltage getter keeps the chip's SVI2 shell,
    // with no rail on a machine without video BIOS and board parts, and the current control follows it.
    ASSERT_NE(device->GetVoltageControl(), nullptr);
    EXPECT_EQ(device->GetVoltageControl(), device->GetVoltageControl());
    EXPECT_FALSE(device->GetVoltageControl()->IsRailSupported(0));
    EXPECT_EQ(countLogged(") == Tarsa21 Voltage Control =="), 1u);
    EXPECT_EQ(countLogged("=== Tarsa21 Voltage Control ==="), 1u);
    EXPECT_EQ(countLogged("using SVI2VoltageControl "), 1u);
    EXPECT_NE(device->GetCurrentControl(), nullptr);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice:: using CSVI2CurrentControl"), 1u);
    ASSERT_NE(device->GetThermalControl(), nullptr);
    EXPECT_EQ(device->GetThermalControl(), device->GetThermalControl());
    EXPECT_EQ(countLogged("== Tarsa21 Thermal Control =="), 1u);
    // The Gavrel table found no image on this machine, once.
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetGavrelTable() - cannot determine valid ROM image"), 1u);
    // The RAS getter never makes a control and logs its heading on every call.
    EXPECT_EQ(device->GetRASControl(), nullptr);
    EXPECT_EQ(device->GetRASControl(), nullptr);
    EXPECT_EQ(countLogged("== Tarsa21 RAS Control =="), 2u);
    // Without a register control the GFX status reads as clear.
    EXPECT_TRUE(device->IsGfxStatusBit31Clear());
    double activity = -1.0;
    EXPECT_FALSE(device->GetGfxActivity(activity));
}

// Callers that hold only the base interface reach the family's own answers: revision from bits 27..24 of
// dword 0xD31, the status flag from bit 31 of dword 0xDE5.
TEST_F(Tarsa21Test, TheStatusAndRevisionQueriesAnswerThroughTheBaseInterface)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CGraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    struct Case {
        std::uint32_t revisionWord;
        std::int32_t revision;
        std::uint32_t statusWord;
        bool flag;
    };
    for (const Case& c : {Case{0x00000000, 4, 0x80000000, true}, Case{0x01000000, 5, 0x7FFFFFFF, false},
                          Case{0xF2FFFFFF, 6, 0xFFFFFFFF, true}, Case{0x03000000, -1, 0, false},
                          Case{0x0F000000, -1, 0x80000000, true}}) {
        gpu.regs->reg(0xD31 * 4).value(c.revisionWord);
        gpu.regs->reg(0xDE5 * 4).value(c.statusWord);
        EXPECT_EQ(device->GetASICRevisionId(), c.revision) << std::hex << c.revisionWord;
        EXPECT_EQ(device->IsStatusFlagSet(), c.flag) << std::hex << c.statusWord;
    }
    EXPECT_EQ(device->GetClockFromCounter(), 0u);
    EXPECT_TRUE(device->IsGfxStatusBit31Clear());
}

TEST_F(Tarsa21Test, ReferenceClockWithoutAnySourceIsOneAndNotSoughtAgain)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetReferenceClockValue(), 10000u); // the default until asked
    EXPECT_EQ(device->GetReferenceClock(), 1u);
    EXPECT_EQ(device->GetReferenceClock(), 1u);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetReferenceClock() - Reference clock from VBIOS not found."), 1u);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetReferenceClock() - Cannot determine referenc clock. Clocks "
                          "reported will be incorrect."),
              1u);
    EXPECT_EQ(countLogged("Reference Clock = 1"), 1u);
}

TEST_F(Tarsa21Test, RomWindowIsReadFromIndexZeroWithDecodingOnAndTheCommandWordRestored)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    auto image = VbiosImageBuilder(kTarsa21Id, 0x40 * 512).build(); // 32 KB of the 64 KB window
    auto rom = addRomWindow(gpu, image);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    auto* config = m_machine->pci().find(0, 3, 0, 0);
    ASSERT_NE(config, nullptr);
    const std::uint32_t before = device->ReadPCIReg32(4) & 0xFFFF;
    // Decoding off: the read switches the three enables on and puts the word back afterwards.
    config->write(4, 2, before & ~0x7u);
    std::uint32_t commandDuringRead = 0;
    gpu.regs->reg(kRomIndex).onWrite([&](std::uint64_t, unsigned, std::uint64_t value) {
        commandDuringRead = device->ReadPCIReg32(4) & 0xFFFF;
        rom->position = value;
        ++rom->indexWrites;
    });
    rom->indexWrites = 0;
    EXPECT_TRUE(device->ReadVBIOSFromROM(0xF));
    EXPECT_EQ(rom->indexWrites, 1u);
    EXPECT_EQ(rom->position, 0x10000u); // 0x4000 dwords
    EXPECT_EQ(commandDuringRead & 0x7u, 0x7u);
    EXPECT_EQ(device->ReadPCIReg32(4) & 0xFFFF, before & ~0x7u);
    EXPECT_EQ(device->GetVBIOSImageSize(), 0x40u * 512);
    EXPECT_TRUE(logged("Read ROM via ROM_INDEX/ROM_DATA, status = 1"));
    // A broken signature fails validation.
    rom->image[0] = 0;
    EXPECT_FALSE(device->ReadVBIOSFromROM(0x1));
    EXPECT_TRUE(logged("Read ROM via ROM_INDEX/ROM_DATA, status = 0"));
}

TEST_F(Tarsa21Test, VideoBiosImageComesThroughTheRomWindow)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    auto image = VbiosImageBuilder(kTarsa21Id, 0x20 * 512).build();
    addRomWindow(gpu, image);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    const std::uint8_t* kept = device->GetVBIOSImage();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(device->GetVBIOSImageSize(), image.size());
    EXPECT_EQ(std::memcmp(kept, image.data(), image.size()), 0);
    std::uint32_t first = 1, second = 1;
    EXPECT_FALSE(device->GetISRNumber(first, second));
}

} // namespace
} // namespace hvx::test
