// "Save ROM to file" on a scripted device that holds a video BIOS image: the file in the working
// directory, an existing file overwritten, and a name that cannot be opened.
#include "ClockPageTestSupport.h"

#include "device/Tool.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::test {
namespace {

// The scripted graphics device with an image of its own (the device has no PCI function: device id 0).
class ImageGraphicsDevice : public ScriptedGraphicsDevice {
public:
    ImageGraphicsDevice(ScriptedGraphicsControls& controls, const std::vector<std::uint8_t>& image)
        : ScriptedGraphicsDevice(controls), m_image(image)
    {
    }
    const std::uint8_t* GetVBIOSImage() override { return m_image.data(); }
    std::uint32_t GetVBIOSImageSize() const override { return static_cast<std::uint32_t>(m_image.size()); }

private:
    const std::vector<std::uint8_t>& m_image;
};

class SaveRomTest : public ClassicClockPageTest {
protected:
    void SetUp() override
    {
        ClassicClockPageTest::SetUp();
        m_image.assign(0x9000, 0);
        for (std::size_t i = 0; i < m_image.size(); ++i)
            m_image[i] = static_cast<std::uint8_t>(i * 7);
        m_system = ScriptedSystem(2, 2, false);
        CDevice* device = CTool::Instance().AdoptForTests(std::make_unique<ImageGraphicsDevice>(m_system.gpu, m_image));
        m_system.gpuHandle = device->GetHandle();
    }
    std::vector<std::uint8_t> m_image;
};

TEST_F(SaveRomTest, TheImageIsWrittenWholeOverAnExistingFile)
{
    writeFile(workFile("branox0000.bin"), std::string(200000, 'x'));
    startPage();
    form().pushButtonSaveRomToFile->click();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"information|Save ROM|ROM image successfully written to file "
                                                    "\"branox0000.bin\""});
    const std::string written = readFile(workFile("branox0000.bin"));
    ASSERT_EQ(written.size(), 65536u) << "the 64 KiB the library reports, not the old file's length";
    EXPECT_EQ(written.compare(0, m_image.size(), std::string(m_image.begin(), m_image.end())), 0);
    EXPECT_EQ(written.find_first_not_of('\0', m_image.size()), std::string::npos);
}

TEST_F(SaveRomTest, AFileThatCannotBeOpenedIsReportedByName)
{
    std::filesystem::create_directory(workFile("branox0000.bin"));
    startPage();
    form().pushButtonSaveRomToFile->click();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"critical|Save ROM|Failed to open file \"branox0000.bin\""});
}

} // namespace
} // namespace hvx::test
