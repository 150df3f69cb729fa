// The loader base: id tables, version texts, the image-file readers and "firmware.ucfg".
#include "kmd/MicrocodeLoader.h"
#include "KmdTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/OskUcodeLoad.h"
#include "kmd/Sha256.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <sstream>

namespace hvx::test {
namespace {

// A family loader of the tests: a few images in its table and maps, loads recorded.
class TableLoader : public CMicrocodeLoader {
public:
    explicit TableLoader(CKMDDev* device = nullptr) : CMicrocodeLoader(device)
    {
        for (osk_firmware_id id : {9, 10, 11, 12, 32}) {
            OskFirmwareEntry e;
            e.firmwareId = id;
            m_imageTable[id] = e;
            m_defaultLoadMap[id] = true;
        }
        m_sriovLoadMap[32] = true;
    }
    bool LoadMicroEngineUcodes(SOC_UCODE_ID, std::uint32_t) override { return false; }
    bool LoadSRIOVUcodes(std::uint32_t) override { return false; }
    bool LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size) override
    {
        lastMask = mask;
        loaded.assign(buffer, buffer + size);
        ++loads;
        return true;
    }
    bool GetFirmwareLoadAddress(SOC_UCODE_ID, std::uint64_t&) override { return false; }
    std::uint32_t ReservedSlot() override { return 0; }
    bool GetSpecialUcodeVersion(SOC_UCODE_ID, std::int32_t* version) override
    {
        *version = 77;
        return true;
    }
    void SetNumberOfVfs(std::int32_t n) override { vfs = n; }
    void SetTmrRelocationSize(std::uint32_t bytes) override { tmrBytes = bytes; }
    SOC_UCODE_ID lastMask = 0;
    std::vector<std::uint8_t> loaded;
    int loads = 0;
    std::int32_t vfs = -1;
    std::uint32_t tmrBytes = 0;
};

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_log.path() + "/");
        CToolLog::Instance().SetLevel(4);
        kmd::SetFirmwareDirectoryForTests(m_dir.path());
        kmd::SetStdOutForTests(&m_stdout);
        ResetFirmwareConfigParserForTests();
    }
    void TearDown() override
    {
        ResetFirmwareConfigParserForTests();
        kmd::SetFirmwareDirectoryForTests("");
        kmd::SetStdOutForTests(nullptr);
        CToolLog::ResetForTests();
    }
    void file(const std::string& name, const std::string& content, mode_t mode = 0644)
    {
        writeFile(m_dir.file(name), content);
        ::chmod(m_dir.file(name).c_str(), mode);
    }
    std::string log()
    {
        CToolLog::Instance().Flush();
        return readFile(m_log.file("TOOL.LOG"));
    }
    bool logged(const std::string& text) { return log().find(text) != std::string::npos; }
    // Applies a configuration text to a fresh loader.
    TableLoader& apply(const std::string& text)
    {
        file("firmware.ucfg", text);
        ResetFirmwareConfigParserForTests();
        m_loader = std::make_unique<TableLoader>();
        EXPECT_TRUE(m_loader->LoadFirmwareConfig("firmware.ucfg"));
        return *m_loader;
    }

    TempDir m_dir, m_log;
    std::ostringstream m_stdout;
    std::unique_ptr<TableLoader> m_loader;
};

TEST(LoaderIds, OskFirmwareIdsBootLoaderTypesAndNames)
{
    const std::pair<std::uint64_t, int> cases[] = {{1ull << 0, 9},         {1ull << 3, 2},         {1ull << 20, 1},
                                                   {1ull << 25, 25},       {1ull << 31, 30},       {1ull << 57, 56},
                                                   {(1ull << 57) + 1, 57}, {(1ull << 57) + 42, 98}};
    for (auto [mask, id] : cases) {
        osk_firmware_id out = 0;
        ASSERT_TRUE(CMicrocodeLoader::GetOskFirmwareId(mask, &out)) << std::hex << mask;
        EXPECT_EQ(out, id) << std::hex << mask;
    }
    osk_firmware_id untouched = 5;
    for (std::uint64_t mask : {1ull << 9, 1ull << 21, 1ull << 30, (1ull << 57) + 43, 3ull})
        EXPECT_FALSE(CMicrocodeLoader::GetOskFirmwareId(mask, &untouched)) << std::hex << mask;
    EXPECT_EQ(untouched, 5);
    std::uint32_t type = 0;
    EXPECT_FALSE(CMicrocodeLoader::GetBootloaderSwType(1, &type));
    EXPECT_EQ(type, 7u);
    EXPECT_TRUE(CMicrocodeLoader::GetBootloaderSwType(3, &type));
    EXPECT_EQ(type, 40000u);
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(0), "");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(72), "");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(99), "");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(98), "REG_ACCESS_WHITELIST");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(37), "SDMA7");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(67), "RS64_MEC_P3_STACK");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(73), "RS64_PFP_DYN_FW_EXT_1");
    EXPECT_EQ(COskUcodeLoad::GetFirmwareName(96), "RS64_MEC_DYN_FW_EXT_8");
    COskUcodeLoad bare;
    std::vector<OskFirmwareEntry> list;
    EXPECT_FALSE(bare.LoadMicroEngineUcodes(list, 0));
    bare.SetNumberOfVfs(3);
    EXPECT_EQ(bare.m_numberOfVfs, 3);
}

TEST(LoaderIds, ParseVersionNumber)
{
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber("#95", 3), 95);
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber("1.2", 3), 2);
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber("abc", 3), 0);
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber("", 0), -1);
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber(nullptr, 3), -1);
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber("123", -1), -1);
    EXPECT_EQ(CMicrocodeLoader::ParseVersionNumber("1234", 2), 12);
}

TEST_F(LoaderTest, VersionQueries)
{
    TableLoader loader;
    static const char nine[] = "#9";
    loader.m_imageTable[9].versionText = nine;
    std::int32_t version = 0;
    EXPECT_TRUE(loader.IsWhatVersionMicroCode(1, &version));
    EXPECT_EQ(version, 9);
    loader.m_defaultLoadMap[9] = false;
    EXPECT_TRUE(loader.IsWhatVersionMicroCode(1, &version));
    EXPECT_EQ(version, -1);
    EXPECT_FALSE(loader.IsWhatVersionMicroCode(1ull << 9, &version));
    EXPECT_TRUE(logged("CMicrocodeLoader::IsWhatVersionMicroCode() - Invalid value for ulUcodeID"));
    EXPECT_TRUE(loader.IsWhatVersionMicroCode(0x200000, &version));
    EXPECT_EQ(version, 77);
}

TEST_F(LoaderTest, FileBuffersKeepTheirVersionBlock)
{
    TableLoader loader;
    FirmwareFileBuffer first, second;
    ASSERT_TRUE(loader.AllocateFirmwareBuffer(2, &first, 16));
    first.versionText[0] = 'x';
    ASSERT_TRUE(loader.AllocateFirmwareBuffer(2, &second, 64));
    EXPECT_EQ(second.size, 64u);
    EXPECT_EQ(second.versionText, first.versionText);
    EXPECT_EQ(second.versionText[0], 0);
}

TEST_F(LoaderTest, HexReaderTakesWholeGroupsOnly)
{
    TableLoader loader;
    file("a.hex", "0000000a\r\n0000000B\r\n");
    ASSERT_TRUE(loader.LoadSMCFirmwareImage(1, "a.hex", 0x1000, 0));
    EXPECT_EQ(loader.loaded.size(), 4u) << "the \\r is the separator and the \\n ends the parse";
    file("b.hex", "deadbeef CAFEF00D 1234");
    ASSERT_TRUE(loader.LoadSMCFirmwareImage(1, "b.hex", 0x1000, 0));
    ASSERT_EQ(loader.loaded.size(), 8u);
    std::uint32_t words[2];
    std::memcpy(words, loader.loaded.data(), 8);
    EXPECT_EQ(words[0], 0xDEADBEEFu);
    EXPECT_EQ(words[1], 0xCAFEF00Du);
    // At the boundary: maxBytes 8 reads 18 characters, two whole words.
    file("c.hex", "00000001 00000002 00000003 ");
    ASSERT_TRUE(loader.LoadSMCFirmwareImage(1, "c.hex", 8, 0));
    EXPECT_EQ(loader.loaded.size(), 8u);
    EXPECT_FALSE(loader.LoadSMCFirmwareImage(1, "missing.hex", 8, 0));
    EXPECT_NE(m_stdout.str().find("the file(ucode.hex) does not exist!"), std::string::npos);
    file("empty.hex", "");
    EXPECT_FALSE(loader.LoadSMCFirmwareImage(1, "empty.hex", 8, 0));
}

TEST_F(LoaderTest, BinaryReaderAndItsLimit)
{
    TableLoader loader;
    file("dir.bin.d", "");
    ::unlink(m_dir.file("dir.bin.d").c_str());
    ::mkdir(m_dir.file("fw.bin.d").c_str(), 0755);
    writeFile(m_dir.file("fw.bin.d/image.hex"), "not hex at all");
    ASSERT_TRUE(loader.LoadSMCFirmwareImage(1, "fw.bin.d/image.hex", 0x100, 0));
    EXPECT_EQ(loader.loaded.size(), 14u) << "a path containing .bin is read as binary";
    ASSERT_TRUE(loader.LoadSMCFirmwareImage(1, "absent.bin", 0x100, 0));
    EXPECT_EQ(loader.loaded.size(), 0u) << "a missing file asks for the built-in image";
    const int before = loader.loads;
    EXPECT_FALSE(loader.LoadSMCFirmwareImage(1, "absent.bin", 0x80001, 0));
    EXPECT_EQ(loader.loads, before);
    EXPECT_TRUE(logged("exceed the staging block of 0x80000"));
}

TEST_F(LoaderTest, ConfigurationTextsAndTheirEffects)
{
    {
        auto& l = apply("  RLCG  =  false  \nSDMA0=false\nSDMA0=true\nSDMA1 = true = x\nJIR\n");
        EXPECT_FALSE(l.m_defaultLoadMap[9]);
        EXPECT_FALSE(l.m_sriovLoadMap[9]);
        EXPECT_FALSE(l.m_vfLoadMap[9]);
        EXPECT_FALSE(l.m_defaultLoadMap[10]) << "the first line wins";
        EXPECT_TRUE(l.m_defaultLoadMap[11]) << "three pieces: ignored";
    }
    {
        auto& l = apply("MAXVF=0x10\nRELOCATE_TMR=64\nCPC_ARCH=true\nKEYDB=1\n");
        EXPECT_EQ(l.vfs, 16);
        EXPECT_TRUE(l.m_bTmrRelocated);
        EXPECT_EQ(l.tmrBytes, 67108864u);
        EXPECT_FALSE(l.m_bUseF32Ucodes);
        EXPECT_FALSE(l.m_bProductionKeys);
    }
    {
        auto& l = apply("RELOCATE_TMR=0\n");
        EXPECT_FALSE(l.m_bTmrRelocated);
        EXPECT_EQ(l.tmrBytes, 0u);
    }
    {
        auto& l = apply("RELOCATE_TMR=4096\n");
        EXPECT_FALSE(l.m_bTmrRelocated);
        EXPECT_EQ(l.tmrBytes, 0u);
        EXPECT_TRUE(logged("RELOCATE_TMR of 4096 MiB does not fit"));
    }
    {
        auto& l = apply("OSK_SOS=sos.bin\nKEYDB=1\n");
        EXPECT_FALSE(l.m_bProductionKeys) << "the OSK line's invalid id does not hide the key-database choice";
        EXPECT_TRUE(logged("CMicrocodeLoader::LoadFirmwareConfig - Invalid ucode id"));
    }
    {
        auto& l = apply("RLCG=TRUE\n");
        EXPECT_TRUE(l.m_defaultLoadMap[9]);
        EXPECT_TRUE(logged("Firmware file \"" + m_dir.file("TRUE") + "\" cannot be opened"));
    }
    {
        // A 300-character line is a 255-character line and a 45-character one.
        auto& l = apply(std::string(255 - 11, ' ') + "RLCG=false\n" + std::string(34, ' ') + "SDMA0=false\n");
        (void)l;
        auto& m = apply(std::string(250, ' ') + "RLCG=false" + std::string(40, ' ') + "\n");
        EXPECT_TRUE(m.m_defaultLoadMap[9]) << "the key's line was cut inside its value";
    }
}

TEST_F(LoaderTest, ImageFilesReplaceImagesVisibly)
{
    std::string image(4096, '\0');
    image[96] = 0x2A;
    file("rlc.bin", image);
    file("sdma.bin", std::string(64, 'x'));
    auto& l = apply("RLCG=rlc.bin\nSDMA0=sdma.bin\n");
    ASSERT_EQ(l.m_imageTable[9].imageBytes, 4096u);
    EXPECT_STREQ(l.m_imageTable[9].versionText, "42");
    EXPECT_STREQ(l.m_imageTable[10].versionText, "0000");
    const std::string digest = kmd::Sha256Hex(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    EXPECT_TRUE(logged("rlc.bin\" replaces a built-in image: 4096 bytes, SHA-256 " + digest));
    // Outside check: coreutils agrees on the digest.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const std::string path = m_dir.file("rlc.bin");
        execlp("sha256sum", "sha256sum", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        EXPECT_EQ(out.substr(0, 64), digest);
    }
}

TEST_F(LoaderTest, UnsafeOrUnfitImageFilesAreRefused)
{
    file("writable.bin", std::string(200, 'a'), 0666);
    file("big.bin", std::string(0x80001, 'b'));
    ::mkdir(m_dir.file("dir.bin").c_str(), 0755);
    auto& l = apply("RLCG=writable.bin\nSDMA0=big.bin\nSDMA1=dir.bin\n");
    for (int id : {9, 10, 11})
        EXPECT_EQ(l.m_imageTable[id].image, nullptr) << id;
    EXPECT_TRUE(logged("writable.bin\" is writable by group or others; refused"));
    EXPECT_TRUE(logged("big.bin\" is larger than its destination block; refused"));
    EXPECT_TRUE(logged("dir.bin\" is not a regular file; refused"));
}

TEST_F(LoaderTest, TheWalkEndsAtAnImageTheMapLacks)
{
    file("a.bin", std::string(200, 'a'));
    // JIR1 (image 38) is not in the default map; SDMA7 (1<<38) comes after it in id order.
    auto& l = apply("JIR1=a.bin\nRLCG=a.bin\nRLCV=false\nSDMA7=false\n");
    EXPECT_NE(l.m_imageTable[9].image, nullptr) << "applied before the failing entry";
    EXPECT_TRUE(logged("CMicrocodeLoader::LoadFirmwareConfig - FwId not supported 8000000000"));
    EXPECT_EQ(l.m_defaultLoadMap.count(19), 1u) << "RLCV (1<<10) came before JIR1 (1<<39)";
    EXPECT_EQ(l.m_defaultLoadMap.count(37), 1u) << "SDMA7 (1<<38) came before JIR1 (1<<39)";
    // With SRIOV_PF the SR-IOV map decides: SDMA2 (image 32) is there.
    file("s.bin", std::string(200, 's'));
    auto& m = apply("SRIOV_PF=1\nSDMA2=s.bin\n");
    EXPECT_EQ(m.m_imageTable[32].imageBytes, 200u);
}

// Random mutations of configuration texts and hex images: no crash, hang or leak under the sanitizers.
TEST_F(LoaderTest, MutatedInputsAreHandled)
{
    std::mt19937 random(20);
    const std::string seeds[] = {"RLCG=false\nSDMA0=a.bin\nMAXVF=0x10\n", "00000001 0000000a\r\nFFFFFFFF\n"};
    file("a.bin", std::string(300, 'a'));
    for (int round = 0; round < 200; ++round) {
        std::string text = seeds[round % 2];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = text.empty() ? 0 : random() % text.size();
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, static_cast<char>(random() % 256));
                break;
            case 1:
                if (!text.empty())
                    text.erase(at, 1);
                break;
            default:
                if (!text.empty())
                    text[at] = static_cast<char>(random() % 256);
            }
        }
        apply(text);
        file("m.hex", text);
        TableLoader loader;
        loader.LoadSMCFirmwareImage(1, "m.hex", static_cast<std::uint32_t>(random() % 64), 0);
    }
    SUCCEED();
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

class TestHelper : public CMicrocodeLoadHelper {
public:
    TestHelper() : CMicrocodeLoadHelper(nullptr) { LoadOSKConfig("firmware.ucfg"); }
    bool GetTocImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) override
    {
        if (GetOskItemBuffer(2, image, size))
            return true;
        *image = builtIn;
        *size = sizeof builtIn;
        return true;
    }
    bool GetSysDrvImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool GetKeyDatabaseImage(const std::uint8_t**, std::uint32_t*) override { return false; }
    bool ProgramSriovRegister() override { return false; }
    std::uint8_t builtIn[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_F(LoaderTest, HelperTakesSecurityProcessorItemsFromTheConfiguration)
{
    file("sos.bin", "SECURE-OS");
    file("firmware.ucfg", "OSK_SOS=sos.bin\nOSK_SPDM_DRV=false\nOSK_SYS_DRV=true\nRLCG=false\n");
    ResetFirmwareConfigParserForTests();
    TestHelper helper;
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(helper.GetSosImage(&image, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image), size), "SECURE-OS");
    EXPECT_TRUE(helper.IsOskItemDisabled(80007));
    EXPECT_FALSE(helper.GetOskItemBuffer(80007, &image, &size));
    EXPECT_FALSE(helper.GetOskItemBuffer(1, &image, &size)) << "\"true\" is a path that does not exist";
    EXPECT_TRUE(helper.IsOskItemDisabled(0)) << "micro-engine keys land on item 0";
    EXPECT_EQ(helper.GetSplTableImage(&image, &size), -2);
}

TEST_F(LoaderTest, HelperWithoutConfigurationUsesBuiltInItems)
{
    ResetFirmwareConfigParserForTests();
    TestHelper helper;
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(helper.GetSosImage(&image, &size));
    EXPECT_EQ(image, helper.builtIn);
    EXPECT_EQ(size, 8u);
}

} // namespace
} // namespace hvx::test
