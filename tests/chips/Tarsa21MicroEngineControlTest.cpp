// The Tarsa2x micro-engine control: id translation, engine run checks on the simulated chip, and the loads
// it hands to a recording micro-engine interface.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "kmd/MicroEngineInterface.h"

#include <cstring>
#include <unistd.h>
#include <vector>

namespace hvx::test {
namespace {

// Records what the control hands to the library and answers `result`.
class RecordingInterface : public CMicroEngineInterface {
public:
    RecordingInterface() : CMicroEngineInterface(nullptr, nullptr) {}
    struct Buffer {
        ME_UCODE_ID id;
        std::vector<std::uint8_t> bytes;
        bool null;
    };
    bool LoadMicroEngineUcodes(ME_UCODE_ID mask, std::uint32_t flags) override
    {
        loads.push_back({mask, flags});
        return result;
    }
    bool LoadFirmwareBuffer(ME_UCODE_ID id, const std::uint8_t* image, std::uint32_t size) override
    {
        buffers.push_back({id, image ? std::vector<std::uint8_t>(image, image + size) : std::vector<std::uint8_t>{},
                           image == nullptr});
        return result;
    }
    bool LoadAsd(const std::uint8_t*, std::uint32_t size) override
    {
        asdSizes.push_back(size);
        return result;
    }
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t*, std::uint32_t size) override
    {
        bootLoader.push_back({id, size});
        return result;
    }
    bool LoadFirmwareConfig(const char* path) override
    {
        configs.push_back(path);
        return true;
    }
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t*, std::uint32_t, std::uint32_t* session) override
    {
        if (session)
            *session = 7;
        return result;
    }
    bool IsWhatVersionMicroCode(ME_UCODE_ID id, std::int32_t* version) override
    {
        versions.push_back(id);
        *version = 42;
        return result;
    }
    bool result = true;
    std::vector<std::pair<ME_UCODE_ID, std::uint32_t>> loads;
    std::vector<Buffer> buffers;
    std::vector<std::uint32_t> asdSizes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bootLoader;
    std::vector<std::string> configs;
    std::vector<ME_UCODE_ID> versions;
};

class ControlOverFake : public CTarsa21MicroEngineControl {
public:
    ControlOverFake(CTarsa21GraphicsDevice* device, CMicroEngineInterface* iface)
        : CTarsa21MicroEngineControl(device, iface), fresh(iface)
    {
    }
    CMicroEngineInterface* FreshInterface() override { return fresh; }
    CMicroEngineInterface* fresh;
};

class Tarsa21MicroEngine : public DeviceModelTest {
protected:
    void build()
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_control = std::make_unique<ControlOverFake>(m_device, &m_fake);
    }
    void setReg(std::uint32_t index, std::uint32_t value) { m_gpu.regs->reg(index * 4ull).value(value); }
    // Every engine of the all-running list reads as running.
    void allRunning()
    {
        setReg(0xEC00, 1);
        setReg(0x128A, 0);
        setReg(0x188A, 0);
        setReg(0x21B6, 0);
        setReg(0x21B5, 0);
    }
    void inTempDirectory()
    {
        m_oldCwd.resize(4096);
        ASSERT_NE(::getcwd(m_oldCwd.data(), m_oldCwd.size()), nullptr);
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    }
    void TearDown() override
    {
        m_control.reset();
        if (!m_oldCwd.empty())
            (void)::chdir(m_oldCwd.c_str());
        DeviceModelTest::TearDown();
    }
    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
    RecordingInterface m_fake;
    std::unique_ptr<ControlOverFake> m_control;
    TempDir m_work;
    std::string m_oldCwd;
};

TEST_F(Tarsa21MicroEngine, LibraryIdsOfSingleBitsAndMasks)
{
    build();
    struct Row {
        std::uint64_t id;
        bool found;
        std::uint64_t kmd;
    };
    const Row rows[] = {
        {0x1, true, 0x1},
        {0x100000000ull, true, 0x100000000ull},
        {0x800000000ull, true, 0x200000000ull},
        {1ull << 41, true, 1ull << 39},
        {0x200000000ull, false, 0},
        {0x400000000ull, false, 0},
        {1ull << 42, false, 0},
        {0x3, false, 0},
    };
    for (const auto& row : rows) {
        std::uint64_t out = 0xAA;
        EXPECT_EQ(CTarsa21MicroEngineControl::GetKmdId(row.id, out), row.found) << std::hex << row.id;
        EXPECT_EQ(out, row.found ? row.kmd : 0xAA) << std::hex << row.id;
    }
    EXPECT_TRUE(logged("CTarsa21MicroEngineControl::GetKmdId() - Failed to find KmdId for Ucode Id: 200000000"));
    std::uint64_t mask = 0;
    EXPECT_TRUE(CTarsa21MicroEngineControl::TranslateUcodeMask(0x3FFFFFFF, mask));
    EXPECT_EQ(mask, 0x3FFFFFFFu);
    EXPECT_TRUE(CTarsa21MicroEngineControl::TranslateUcodeMask(0x3, mask));
    EXPECT_EQ(mask, 0x3u);
    EXPECT_TRUE(CTarsa21MicroEngineControl::TranslateUcodeMask(0x3F800000000ull, mask)); // bits 35..41
    EXPECT_EQ(mask, 0xFE00000000ull);
    EXPECT_FALSE(CTarsa21MicroEngineControl::TranslateUcodeMask(0x200000001ull, mask));
}

TEST_F(Tarsa21MicroEngine, EachEngineReadsItsStatusRegister)
{
    build();
    struct Row {
        std::uint64_t id;
        std::uint32_t reg;
        std::uint32_t value;
        bool running;
        const char* line;
    };
    const Row rows[] = {
        {0x1, 0xEC00, 0x1, true, "RLC_G MCU Running: UcodeId 1"},
        {0x1, 0xEC00, 0x0, false, "RLC_G MCU not running: UcodeId 1GDevice.MMRegRead32( mmRLC_CNTL ):0X0"},
        {0x2, 0x128A, 0x0, true, "SDMA0 Running: UcodeId 2"},
        {0x2, 0x128A, 0x1, false, "SDMA0 not running: UcodeId 2"},
        {0x4, 0x188A, 0x1, false, "SDMA1 not running: UcodeId 4"},
        {0x8, 0x21B6, 0x01000000, false, "CP CE F32 MCU not running: UcodeId 8"},
        {0x10, 0x21B6, 0x01000000, true, "CP PFP F32 MCU Running: UcodeId 16"},
        {0x20, 0x21B6, 0x10000000, false, "CP ME F32 MCU not running: UcodeId 32"},
        {0x40, 0x21B5, 0x40000000, false, "CP MEC F32 MCU not running: UcodeId 64"},
        {0x800, 0x7E80, 0x2, true, "JOQ0 FW is running:: UcodeId 2048   Register Value: 0x1"},
        {0x800, 0x7E80, 0x1, false, "JOQ0 FW is not running: UcodeId 2048"},
        {0x400000, 0x12080, 0x6, true, "JOQ1 FW is running:: UcodeId 4194304   Register Value: 0x3"},
        {0x400, 0xFB46, 0x0, true, "ME_CONTROL_UCODE_ID_RLC_V (Running): status 1"},
        {0x8000, 0x7807, 0x0, true, "ME_CONTROL_UCODE_ID_MMSCH (Running): status 1"},
        {0x20000, 0xEC80, 0x0, true, "ME_CONTROL_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM (Running): status 1"},
        // No check for this id: not reported running.
        {0x80, 0x0, 0x0, false, "no run check for UcodeId 0x80"},
    };
    for (const auto& row : rows) {
        if (row.reg != 0)
            setReg(row.reg, row.value);
        EXPECT_EQ(m_control->IsMicroEngineRunning(row.id), row.running) << row.line;
        EXPECT_TRUE(logged(std::string("CTarsa21MicroEngineControl::IsMicroEngineRunning: ") + row.line)) << row.line;
    }
}

TEST_F(Tarsa21MicroEngine, AllRunningWalksTheSupportMaskInOrderAndStopsAtTheFirstStoppedEngine)
{
    build();
    allRunning();
    EXPECT_TRUE(m_control->AreAllMicroEnginesRunning());
    EXPECT_TRUE(logged("CTarsa21MicroEngineControl::AreAllMicroEnginesRunning: Exit. Status:  1"));
    EXPECT_TRUE(logged("CP MEC F32 MCU Running")) << "the constructor's mask covers every engine";
    setReg(0x128A, 1); // SDMA0 halted: the walk ends there
    const auto before = countLogged("SDMA1 Running");
    EXPECT_FALSE(m_control->AreAllMicroEnginesRunning());
    EXPECT_EQ(countLogged("SDMA1 Running"), before);
    EXPECT_TRUE(m_control->AreSriovMicroEnginesRunning(0x10000));
    EXPECT_TRUE(m_control->AreSriovMicroEnginesRunning(0));
}

TEST_F(Tarsa21MicroEngine, StatusTextNeedsRoomForAllSevenLines)
{
    build();
    allRunning();
    setReg(0x21B6, 0x04000000); // CP PFP halted
    char small[10] = "untouched";
    EXPECT_FALSE(m_control->GetMicroEngineStatus(small, sizeof small));
    EXPECT_STREQ(small, "untouched");
    char text[512];
    ASSERT_TRUE(m_control->GetMicroEngineStatus(text, sizeof text));
    EXPECT_STREQ(text, "    RLC microcode is running.\n    SDMA0 microcode is running.\n"
                       "    SDMA1 microcode is running.\n    CP CE microcode is running.\n"
                       "    CP PFP microcode is not running.\n    CP ME microcode is running.\n"
                       "    CP MEC microcode is running.\n");
}

TEST_F(Tarsa21MicroEngine, MicrocodeLoadsTranslateTheMaskAndPassTheSelectiveOption)
{
    build();
    EXPECT_TRUE(m_control->LoadMicrocodes(0x3FFFFFFF, true));
    EXPECT_TRUE(m_control->LoadMicrocodes(0x800000001ull, false));
    EXPECT_FALSE(m_control->LoadMicrocodes(0x200000000ull, false));
    ASSERT_EQ(m_fake.loads.size(), 2u);
    EXPECT_EQ(m_fake.loads[0], std::make_pair(std::uint64_t{0x3FFFFFFF}, 8u));
    EXPECT_EQ(m_fake.loads[1], std::make_pair(std::uint64_t{0x200000001ull}, 0u));
    EXPECT_TRUE(logged("LoadMicroEngineUcodes - Failed to find ucode mapping in brundle "));
    m_control->fresh = nullptr;
    EXPECT_FALSE(m_control->LoadMicrocodes(0x1, false));
}

TEST_F(Tarsa21MicroEngine, HexImagesParseEightDigitsAndOneSeparatorPerDword)
{
    struct Row {
        const char* text;
        std::vector<std::uint32_t> dwords;
    };
    const Row rows[] = {
        {"00000001\n00000002\n", {1, 2}},
        {"00000001\r\n00000002\r\n", {1}},
        {"DEADbeef\n0000", {0xDEADBEEF}},
        {"0000000G\n", {}},
        {"12345678", {0x12345678}},
    };
    for (const auto& row : rows) {
        std::uint32_t out[4] = {};
        const auto n = CTarsa21MicroEngineControl::ParseHexImage(row.text, std::strlen(row.text), out, 4);
        EXPECT_EQ(std::vector<std::uint32_t>(out, out + n), row.dwords) << row.text;
    }
    std::uint32_t one[1];
    EXPECT_EQ(CTarsa21MicroEngineControl::ParseHexImage("00000001\n00000002\n", 18, one, 1), 1u);
}

TEST_F(Tarsa21MicroEngine, SmcImageFilesAreRoutedByNameAndFlag)
{
    build();
    inTempDirectory();
    writeFile("smu.hex", "00000001\n00000002\n");
    writeFile("smu.SBIN", std::string("\x11\x22\x33\x44", 4));
    writeFile("big.hex", std::string(591553, '0'));
    EXPECT_TRUE(m_control->LoadSMCFirmwareImage("smu.hex", 2));
    ASSERT_EQ(m_fake.buffers.size(), 1u);
    EXPECT_EQ(m_fake.buffers[0].id, 0x100000u);
    EXPECT_EQ(m_fake.buffers[0].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_TRUE(m_control->LoadSMCFirmwareImage("smu.SBIN", 2));
    ASSERT_EQ(m_fake.buffers.size(), 2u);
    EXPECT_EQ(m_fake.buffers[1].bytes, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_TRUE(logged("CTarsa21MicroEngineControl::LoadSMCFirmwareImage().SBIN.  "));
    // Refused without a load: unsigned flag, missing files, an oversized text.
    EXPECT_FALSE(m_control->LoadSMCFirmwareImage("smu.hex", 1));
    EXPECT_TRUE(logged("CTarsa21MicroEngineControl::LoadSMCFirmwareImage() Unsigned load not supported"));
    EXPECT_FALSE(m_control->LoadSMCFirmwareImage("missing.bin", 2));
    EXPECT_FALSE(m_control->LoadSMCFirmwareImage("missing.hex", 2));
    EXPECT_FALSE(m_control->LoadSMCFirmwareImage("big.hex", 2));
    EXPECT_EQ(m_fake.buffers.size(), 2u);
    EXPECT_TRUE(logged("LoadSMCFirmwareFromBinFile() - cannot open missing.bin"));
    // An empty name with the firmware running: nothing to load.
    EXPECT_TRUE(m_control->LoadSMCFirmwareImage("", 1));
    EXPECT_EQ(m_fake.buffers.size(), 2u);
}

TEST_F(Tarsa21MicroEngine, EngineImagesAndTheKeyDatabase)
{
    build();
    inTempDirectory();
    writeFile("asd.bin", std::string(100, 'a'));
    EXPECT_FALSE(m_control->LoadMEUcodesImage("asd.BIN", CTarsa21MicroEngineControl::UCODE_ASD));
    EXPECT_TRUE(logged("CTarsa21MicroEngineControl::LoadMEUcodesImage(). File extension not expected  "));
    EXPECT_TRUE(m_control->LoadMEUcodesImage("asd.bin", CTarsa21MicroEngineControl::UCODE_ASD));
    EXPECT_FALSE(m_control->LoadMEUcodesImage("asd.bin", 0x1));
    EXPECT_FALSE(m_control->LoadMEUcodesImage("gone.bin", CTarsa21MicroEngineControl::UCODE_ASD));
    EXPECT_TRUE(m_control->LoadMEUcodesImage("", CTarsa21MicroEngineControl::UCODE_ASD));
    EXPECT_TRUE(logged("CTarsa21MicroEngineControl::LoadMEUcodesImage(). ASD load status success"));
    EXPECT_EQ(m_fake.asdSizes, (std::vector<std::uint32_t>{100, 0}));
    EXPECT_TRUE(m_control->LoadMEUcodesImage("", CTarsa21MicroEngineControl::UCODE_KEY_DATABASE));
    EXPECT_EQ(m_fake.bootLoader, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}}));
    std::uint64_t address = 1;
    std::uint32_t session = 0;
    EXPECT_TRUE(m_control->LoadTrustedApplicationWithKeyDatabase(nullptr, 0, &address, 0x1000, &session));
    EXPECT_EQ(readFile(m_work.file("testSystemCfg.txt")), "KEYDB=1\n");
    EXPECT_EQ(m_fake.configs, (std::vector<std::string>{"testSystemCfg.txt"}));
    EXPECT_EQ(session, 7u);
    EXPECT_EQ(address, 0u);
}

TEST_F(Tarsa21MicroEngine, TheConfigurationFileIsNeverWrittenThroughALink)
{
    build();
    inTempDirectory();
    writeFile(m_work.file("target"), "keep");
    ASSERT_EQ(::symlink("target", "testSystemCfg.txt"), 0);
    std::uint32_t session = 0;
    m_control->LoadTrustedApplicationWithKeyDatabase(nullptr, 0, nullptr, 0, &session);
    EXPECT_EQ(readFile(m_work.file("target")), "keep");
}

TEST_F(Tarsa21MicroEngine, VersionsAndBuffersNeedALibraryId)
{
    build();
    std::int32_t version = 0;
    EXPECT_TRUE(m_control->IsWhatVersionMicroCode(0x800000000ull, &version));
    EXPECT_EQ(version, 42);
    EXPECT_FALSE(m_control->IsWhatVersionMicroCode(0x200000000ull, &version));
    EXPECT_EQ(version, -1);
    EXPECT_EQ(m_fake.versions, (std::vector<std::uint64_t>{0x200000000ull}));
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(m_control->LoadMEUcodeBuffer(0x1, nullptr, 4));
    EXPECT_FALSE(m_control->LoadMEUcodeBuffer(0x1, bytes, 0));
    EXPECT_FALSE(m_control->LoadMEUcodeBuffer(0x200000000ull, bytes, 4));
    EXPECT_TRUE(m_control->LoadMEUcodeBuffer(0x2, bytes, 4));
    ASSERT_EQ(m_fake.buffers.size(), 1u);
    EXPECT_EQ(m_fake.buffers[0].id, 0x2u);
    ControlOverFake without(m_device, nullptr);
    EXPECT_FALSE(without.IsWhatVersionMicroCode(0x1, &version));
    EXPECT_TRUE(logged(" CTarsa21MicroEngineControl:: Ucode version, couldn't get handle to ME interface "));
    EXPECT_FALSE(without.LoadSRIOVUcodes());
}

TEST_F(Tarsa21MicroEngine, TheDeviceMakesTheControlOnce)
{
    build();
    CMicroEngineControl* control = m_device->GetMicroEngineControl();
    ASSERT_NE(dynamic_cast<CTarsa21MicroEngineControl*>(control), nullptr);
    EXPECT_EQ(m_device->GetMicroEngineControl(), control);
    EXPECT_EQ(countLogged("== Tarsa21 MicroEngine Control =="), 1u);
}

} // namespace
} // namespace hvx::test
