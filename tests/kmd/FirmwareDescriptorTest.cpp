// Descriptors, load maps and the synthetic built-in images.
#include "kmd/FirmwareDescriptor.h"
#include "KmdTestFixture.h"

#include <cstring>

namespace hvx::test {
namespace {

class FirmwareImages : public KmdTest {};

TEST_F(FirmwareImages, SyntheticImagesHaveTheStatedSizeHeaderAndCrc)
{
    install();
    // The Tarsa21 JIR is 570,528 bytes; a small image and an odd word count too.
    for (std::uint32_t dwords : {570528u / 4, 16u, 1001u}) {
        FirmwareDescriptor d = kmd::MakeDescriptor(3, "JIR", 12, dwords, nullptr);
        ASSERT_NE(d.image, nullptr);
        std::map<osk_firmware_id, OskFirmwareEntry> table;
        AddFirmwareListToImageTable({d, d}, table);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[12].imageBytes, dwords * 4);
        kmd::SyntheticImageHeader header;
        std::memcpy(&header, d.image, sizeof header);
        EXPECT_EQ(std::string(header.magic, 8), "HVXSYNTH");
        EXPECT_EQ(header.familyCode, 3u);
        EXPECT_EQ(header.id, 12u);
        EXPECT_EQ(header.byteSize, dwords * 4);
        EXPECT_EQ(header.bodyCrc32, kmd::Crc32(d.image + 32, dwords * 4 - 32));
        EXPECT_TRUE(kmd::MayLeaveForDevice(d.image, dwords * 4));
    }
    const std::uint8_t* production = kmd::BuiltInImage(3, kmd::ImageKind::BootItem, 40000, 4096, "KEYDB", true);
    const std::uint8_t* test = kmd::BuiltInImage(3, kmd::ImageKind::BootItem, 40000, 4096, "KEYDB", false);
    ASSERT_NE(production, nullptr);
    ASSERT_NE(test, nullptr);
    EXPECT_NE(std::memcmp(production + 32, test + 32, 4096 - 32), 0);
    EXPECT_EQ(kmd::Crc32(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926u);
}

TEST_F(FirmwareImages, NoBuiltInImagesOnARealMachine)
{
    install();
    FirmwareDescriptor d = kmd::MakeDescriptor(3, "SDMA0", 10, 64, "#95");
    ASSERT_NE(d.image, nullptr);
    hvx::platform::Platform::install(hvx::platform::linuxPlatform());
    EXPECT_EQ(kmd::MakeDescriptor(3, "SDMA1", 11, 64, "#95").image, nullptr);
    EXPECT_TRUE(logged("No built-in SDMA1 image for family TARSA21 in this program"));
    EXPECT_FALSE(kmd::MayLeaveForDevice(d.image, 256));
    hvx::platform::Platform::install(nullptr);
}

TEST(LoadMaps, AssignmentInsertsAndOverwrites)
{
    FirmwareLoadMap map{{3, false}, {9, true}};
    AssignLoadMap(map, {{3, true}, {4, true}, {57, false}});
    EXPECT_EQ(map, (FirmwareLoadMap{{3, true}, {4, true}, {9, true}, {57, false}}));
}

} // namespace
} // namespace hvx::test
