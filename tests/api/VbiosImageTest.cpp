// The video BIOS image family: dumps to a named or generated file, the file-source name, their
// first-generation twins.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/VbiosImageBuilder.h"

namespace hvx::test {
namespace {

constexpr std::uint16_t kDeviceId = 0x73BF;

class VbiosImageTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_image = VbiosImageBuilder(kDeviceId, 0x20 * 512).build();
        SimTarsa21 gpu = addTarsa21(m_builder, 3, 0xF0000000, kDeviceId);
        addRomWindow(gpu, m_image);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_EQ(m_handles.size(), 1u);
        ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(m_handles[0], &m_gpu), 0);
        // Generated names land in the working directory: a scratch one for the test.
        char previous[4096];
        ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
        m_previousDirectory = previous;
        ASSERT_EQ(::chdir(m_workDir.path().c_str()), 0);
    }
    void TearDown() override
    {
        VESTREL_DeInitialize();
        CGraphicsDevice::SetVBIOSImageFile("");
        EXPECT_EQ(::chdir(m_previousDirectory.c_str()), 0);
        ApiTest::TearDown();
    }
    std::string imageBytes() const { return std::string(m_image.begin(), m_image.end()); }

    std::vector<std::uint8_t> m_image;
    std::vector<DeviceData*> m_handles;
    std::uint32_t m_gpu = 0;
    TempDir m_workDir;
    std::string m_previousDirectory;
};

TEST_F(VbiosImageTest, DumpsToAGeneratedOrNamedFile)
{
    char name[64] = "";
    ASSERT_EQ(MQ2_DumpVBIOSImage(m_gpu, name, sizeof name), 0);
    EXPECT_STREQ(name, "branox73bf.bin");
    EXPECT_EQ(readFile(m_workDir.file("branox73bf.bin")), imageBytes());
    // A short buffer takes the cut name; the file is written whole.
    char cut[8] = "";
    ASSERT_EQ(VESTREL_DumpVBIOSImage(m_handles[0], cut, sizeof cut), 0);
    EXPECT_STREQ(cut, "branox7");
    // A given name is used as it stands and left in the buffer.
    std::string named = m_workDir.file("saved.rom");
    std::vector<char> buffer(named.begin(), named.end());
    buffer.push_back('\0');
    ASSERT_EQ(MQ2_DumpVBIOSImage(m_gpu, buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0);
    EXPECT_EQ(std::string(buffer.data()), named);
    EXPECT_EQ(readFile(named), imageBytes());
    // A failed write: 1 and the line with the caller's text.
    std::string missing = m_workDir.file("no/such/dir.bin");
    ASSERT_EQ(MQ2_DumpVBIOSImage(m_gpu, missing.data(), static_cast<std::uint32_t>(missing.size() + 1)), 1);
    EXPECT_TRUE(logged("VESTREL_DumpVBIOSImage() - failed to dump VBIOS image to a file : " + missing + "\n"));
    // Bad input.
    EXPECT_EQ(MQ2_DumpVBIOSImage(m_gpu, nullptr, 16), 1);
    EXPECT_EQ(MQ2_DumpVBIOSImage(m_gpu, name, 0), 1);
    EXPECT_EQ(MQ2_DumpVBIOSImage(m_gpu + 1000, name, sizeof name), 1);
    EXPECT_EQ(VESTREL_DumpVBIOSImage(nullptr, name, sizeof name), 1);
}

TEST_F(VbiosImageTest, TheFileNameOnlyAfterAFileSource)
{
    char name[256] = "keep";
    // The image came from the ROM.
    std::vector<std::uint8_t> copy(MQ2_VBIOS_IMAGE_SIZE);
    std::uint32_t size = 0;
    ASSERT_EQ(MQ2_RetrieveVBIOSImage(m_gpu, copy.data(), MQ2_VBIOS_IMAGE_SIZE, &size, 4), 0);
    EXPECT_EQ(MQ2_RetrieveVBIOSFilename(m_gpu, name, sizeof name), 1);
    EXPECT_STREQ(name, "keep");
    // Reloaded from the configured file.
    const std::string file = m_workDir.file("image.bin");
    writeFile(file, imageBytes());
    CGraphicsDevice::SetVBIOSImageFile(file);
    ASSERT_EQ(MQ2_RetrieveVBIOSImage(m_gpu, copy.data(), MQ2_VBIOS_IMAGE_SIZE, &size, 2), 0);
    ASSERT_EQ(MQ2_RetrieveVBIOSFilename(m_gpu, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), file);
    ASSERT_EQ(VESTREL_RetrieveVBIOSFilename(m_handles[0], name, 6), 0);
    EXPECT_STREQ(name, file.substr(0, 5).c_str());
    EXPECT_EQ(MQ2_RetrieveVBIOSFilename(m_gpu, name, 0), 1);
    EXPECT_EQ(VESTREL_RetrieveVBIOSFilename(nullptr, name, sizeof name), 1);
}

} // namespace
} // namespace hvx::test
