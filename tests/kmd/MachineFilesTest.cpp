// The bring-up machine descriptions load and give the devices they describe.
#include "KmdTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/loaders/DevState.h"
#include "kmd/MemManager.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"
#include "kmd/loaders/KZ300MicrocodeLoader.h"
#include "kmd/loaders/KZ400MicrocodeLoader.h"
#include "platform/sim/models/OskEngineModel.h"
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"
#include "kmd/loaders/Tarsa31MicrocodeLoader.h"
#include "kmd/loaders/Tarsa4xMicrocodeLoader.h"
#include "kmd/loaders/TolmiraMicrocodeLoader.h"
#include "kmd/loaders/XerrinMicrocodeLoader.h"
#include "platform/sim/MachineBuilder.h"

#include <sstream>

#include <sys/stat.h>

namespace hvx::test {
namespace {

class KmdMachineFiles : public KmdTest {
protected:
    CKMDDev* load(const std::string& name, KmdDeviceContext c)
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/" + name, m_builder);
        install();
        KmdPciAddress a;
        a.bus = 3;
        std::uint64_t handle = 0;
        if (!CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle))
            return nullptr;
        return CBRUNDLE::GetInstance().GetDevice(handle);
    }
};

TEST_F(KmdMachineFiles, Tarsa22WithItsFrameBufferAndScpmTable)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.memBaseAddress = 0x4000000000ull;
    c.memAperSize = 0x10000000;
    CKMDDev* device = load("kmd-tarsa22.json", c);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetFamilyCode(), 4);
    std::uint32_t word = 0;
    bool found = false;
    ASSERT_TRUE(device->ReadScpmWord(word, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(word, 0x80000001u);

    // Its RLC runs and takes a safe-mode command after two polls.
    MMRegAccess* mmio = device->GetRegAccessor()->GetMMRegAccess();
    std::uint32_t value = 0;
    mmio->ReadRegister32(0xEC00, value, false);
    EXPECT_EQ(value & 1u, 1u);
    mmio->WriteRegister32(0xECA0, 3, false);
    std::vector<std::uint32_t> polls;
    for (int i = 0; i < 4; ++i) {
        mmio->ReadRegister32(0xECA0, value, false);
        polls.push_back(value);
    }
    EXPECT_EQ(polls, (std::vector<std::uint32_t>{3, 3, 2, 2}));
}

TEST_F(KmdMachineFiles, KZ300InNativeMemoryMode)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.phyMemAddress = 0x200000000ull;
    c.phyMemSize = 0x300000;
    CKMDDev* device = load("kmd-kz300-native.json", c);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsNativeMemoryMode());
    std::uint64_t top = 0;
    ASSERT_TRUE(device->GetMemManager()->GetFbTop(top));
    EXPECT_EQ(top, 0x200300000ull);
}

// The sample bring-up machines load their chip's firmware end to end through the described engine.
TEST_F(KmdMachineFiles, Tarsa2xTarsa3xAndTarsa4xBringUpFromTheirDescriptions)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.memBaseAddress = 0x4000000000ull;
    c.memAperSize = 0x10000000;
    std::ostringstream out;
    kmd::SetStdOutForTests(&out);
    {
        CKMDDev* device = load("kmd-tarsa2x.json", c);
        ASSERT_NE(device, nullptr);
        auto* loader = dynamic_cast<CTarsa21MicrocodeLoader*>(device->GetMicrocodeLoader());
        ASSERT_NE(loader, nullptr);
        EXPECT_FALSE(loader->IsSmuActive());
        ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        EXPECT_TRUE(loader->IsSmuActive());
        EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    }
    TearDown();
    m_builder = MachineBuilder();
    SetUp();
    kmd::SetStdOutForTests(&out);
    c.externalRev = 0xC1;
    {
        CKMDDev* device = load("kmd-tarsa3x.json", c);
        ASSERT_NE(device, nullptr);
        auto* loader = dynamic_cast<CTarsa31MicrocodeLoader*>(device->GetMicrocodeLoader());
        ASSERT_NE(loader, nullptr);
        EXPECT_FALSE(loader->IsSmuActive()) << "the mini firmware runs";
        ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        ASSERT_TRUE(loader->StartMicroEngines(0x3FFFFFFF, 0));
        EXPECT_TRUE(loader->IsSmuActive());
        EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    }
    TearDown();
    m_builder = MachineBuilder();
    SetUp();
    kmd::SetStdOutForTests(&out);
    {
        CKMDDev* device = load("kmd-tarsa4x.json", c);
        ASSERT_NE(device, nullptr);
        auto* loader = dynamic_cast<CTarsa4xMicrocodeLoader*>(device->GetMicrocodeLoader());
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        ASSERT_TRUE(loader->StartMicroEngines(0x3FFFFFFF, 0));
        EXPECT_TRUE(loader->IsSmuActive());
        EXPECT_TRUE(logged("Doorbell registers programmed for Tarsa4x"));
    }
}

// The SoC machines: the security processor runs from power-on; the load ends with the engines started.
TEST_F(KmdMachineFiles, TolmiraAndXerrinBringUpFromTheirDescriptions)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.memBaseAddress = 0x4000000000ull;
    c.memAperSize = 0x10000000;
    std::ostringstream out;
    for (const char* name : {"kmd-tolmira.json", "kmd-xerrin.json"}) {
        SCOPED_TRACE(name);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        kmd::SetStdOutForTests(&out);
        CKMDDev* device = load(name, c);
        ASSERT_NE(device, nullptr);
        auto* loader = dynamic_cast<CSocMicrocodeLoader*>(device->GetMicrocodeLoader());
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    }
}

// The KZ200 machine: the secure OS boots from the helper's images, the SMU firmware goes first.
TEST_F(KmdMachineFiles, KZ200BringsUpFromItsDescription)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.memBaseAddress = 0x4000000000ull;
    c.memAperSize = 0x10000000;
    std::ostringstream out;
    kmd::SetStdOutForTests(&out);
    CKMDDev* device = load("kmd-kz200.json", c);
    ASSERT_NE(device, nullptr);
    auto* loader = dynamic_cast<CKZ200MicrocodeLoader*>(device->GetMicrocodeLoader());
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->IsSmuActive()) << "the mini firmware runs";
    ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_NE(out.str().find("SMC FW load success."), std::string::npos);
    EXPECT_TRUE(loader->IsSmuActive());
    EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
}

// The KZ300 machine: four AIDs of two XCDs each, every die started after the load.
TEST_F(KmdMachineFiles, KZ300BringsUpEveryDieFromItsDescription)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.memBaseAddress = 0x4000000000ull;
    c.memAperSize = 0x10000000;
    CKMDDev* device = load("kmd-kz300.json", c);
    ASSERT_NE(device, nullptr);
    auto* loader = dynamic_cast<CKZ300MicrocodeLoader*>(device->GetMicrocodeLoader());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(device->GetAidCount(), 4u);
    EXPECT_FALSE(loader->AreAllMicroEnginesRunning());
    ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    EXPECT_TRUE(loader->IsMicroEngineRunning(7));
}

// Native memory mode end to end: the library's blocks live in host RAM above the kernel's limit and the
// security processor reads the boot items, ring, commands and images from there by DMA.
TEST_F(KmdMachineFiles, KZ300LoadsFromHostMemoryInNativeMode)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.phyMemAddress = 0x200000000ull;
    c.phyMemSize = 0x300000;
    CKMDDev* device = load("kmd-kz300-native.json", c);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->IsNativeMemoryMode());
    auto* loader = dynamic_cast<CKZ300MicrocodeLoader*>(device->GetMicrocodeLoader());
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) << log();
    EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    std::uint32_t loaded = 0;
    device->GetDevState()->GetItem(2, loaded);
    EXPECT_EQ(loaded, 1u);
    // Every block the engine was handed lies in host RAM; the images passed its checksum there.
    FbBlockRecord staging;
    ASSERT_TRUE(device->GetMemManager()->GetAllocationInfo(2, staging));
    EXPECT_GE(staging.mcAddress, 0x200000000ull);
    EXPECT_LT(staging.mcAddress, 0x200300000ull);
    EXPECT_NE(m_machine->physicalRead(staging.mcAddress, 4), 0u) << "the last image staged in host RAM";
}

TEST_F(KmdMachineFiles, KZ300NativeModeIsRefusedWithoutMemoryTheKernelLeavesAlone)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.phyMemAddress = 0x200000000ull;
    c.phyMemSize = 0x300000;
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/kmd-kz300-native.json", m_builder);
    m_builder.file("/proc/cmdline", "BOOT_IMAGE=/vmlinuz quiet\n");
    install();
    KmdPciAddress a;
    a.bus = 3;
    std::uint64_t handle = 0;
    EXPECT_FALSE(CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle));
    EXPECT_TRUE(logged("Native memory mode refused"));
    for (std::uint64_t at = 0x200000000ull; at < 0x200300000ull; at += 0x1000)
        ASSERT_EQ(m_machine->physicalRead(at, 4), 0u) << std::hex << at;
}

// KZ400 from its description: only the images "firmware.ucfg" names go to the security processor, and
// the fused-off XCD stays halted.
TEST_F(KmdMachineFiles, KZ400BringsUpTheConfiguredImagesFromItsDescription)
{
    KmdDeviceContext c;
    c.regApertureSize = 0x100000;
    c.regBaseAddress = 0xF0000000;
    c.memBaseAddress = 0x4000000000ull;
    c.memAperSize = 0x10000000;
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/kmd-kz400.json", m_builder);
    install();
    std::string config;
    for (const auto& [key, id] : std::vector<std::pair<std::string, std::uint32_t>>{{"RLCG", 9}, {"CPMEC", 7}}) {
        const std::uint8_t* image = kmd::BuiltInImage(15, kmd::ImageKind::MicroEngine, id, 0x1000, key.c_str());
        ASSERT_NE(image, nullptr);
        writeFile(m_firmware.file(key + ".bin"), std::string(reinterpret_cast<const char*>(image), 0x1000));
        ::chmod(m_firmware.file(key + ".bin").c_str(), 0644);
        config += key + "=" + m_firmware.file(key + ".bin") + "\n";
    }
    writeFile(m_firmware.file("firmware.ucfg"), config);
    ::chmod(m_firmware.file("firmware.ucfg").c_str(), 0644);
    ResetFirmwareConfigParserForTests();
    KmdPciAddress a;
    a.bus = 3;
    std::uint64_t handle = 0;
    ASSERT_TRUE(CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle));
    CKMDDev* device = CBRUNDLE::GetInstance().GetDevice(handle);
    auto* loader = dynamic_cast<CKZ400MicrocodeLoader*>(device->GetMicrocodeLoader());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(device->GetAidCount(), 4u);
    EXPECT_FALSE(device->IsXcdPresent(2, 1));
    EXPECT_TRUE(device->IsXcdPresent(3, 1));
    EXPECT_FALSE(loader->AreAllMicroEnginesRunning());
    ASSERT_TRUE(loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) << log();
    EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    ResetFirmwareConfigParserForTests();
}

} // namespace
} // namespace hvx::test
