// The Linux backend's physical mappings, exercised on an ordinary file mapped the way a memory device is.
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hvx::platform {
namespace {

class LinuxPhysicalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = static_cast<std::size_t>(linuxPlatform()->processor().pageSize());
        path = dir.file("memory");
        std::string bytes(3 * page, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        test::writeFile(path, bytes);
        ASSERT_EQ(linuxPlatform()->openPhysical(path, O_RDWR | O_SYNC, device), 0);
    }
    std::uint8_t byteAt(std::size_t offset) { return static_cast<std::uint8_t>(offset * 7); }

    test::TempDir dir;
    std::string path;
    std::size_t page = 0;
    std::unique_ptr<PhysicalDevice> device;
};

TEST_F(LinuxPhysicalTest, TypedAccessesReachTheBytesAtTheMappedOffset)
{
    std::unique_ptr<Mapping> mapping;
    ASSERT_EQ(device->map(page, 2 * page, MapRead | MapWrite, mapping), 0);
    EXPECT_EQ(mapping->physicalAddress(), page);
    EXPECT_EQ(mapping->length(), 2 * page);
    ASSERT_NE(mapping->raw(), nullptr);

    EXPECT_EQ(mapping->read8(5), byteAt(page + 5));
    const std::uint32_t expected32 = byteAt(page + 8) | byteAt(page + 9) << 8 | byteAt(page + 10) << 16 |
                                     static_cast<std::uint32_t>(byteAt(page + 11)) << 24;
    EXPECT_EQ(mapping->read32(8), expected32);
    EXPECT_EQ(mapping->read16(3), static_cast<std::uint16_t>(byteAt(page + 3) | byteAt(page + 4) << 8));

    mapping->write32(0x10, 0xDEADBEEF);
    mapping->write64(0x18, 0x0123456789ABCDEFull);
    mapping->write16(page - 1, 0xA55A); // across the page boundary, misaligned
    EXPECT_EQ(mapping->read64(0x18), 0x0123456789ABCDEFull);
    EXPECT_EQ(mapping->read16(page - 1), 0xA55A);

    const char block[] = "block";
    mapping->writeBlock(0x100, block, sizeof block);
    char copy[sizeof block] = {};
    mapping->readBlock(0x100, copy, sizeof copy);
    EXPECT_STREQ(copy, block);

    // The stores went to the file itself (a shared mapping), at physical offset + mapping offset.
    mapping.reset();
    const std::string contents = test::readFile(path);
    std::uint32_t stored = 0;
    std::memcpy(&stored, contents.data() + page + 0x10, 4);
    EXPECT_EQ(stored, 0xDEADBEEFu);
    EXPECT_EQ(contents.substr(page + 0x100, 5), "block");
    EXPECT_EQ(static_cast<std::uint8_t>(contents[2 * page - 1]), 0x5A);
    EXPECT_EQ(static_cast<std::uint8_t>(contents[2 * page]), 0xA5);
}

TEST_F(LinuxPhysicalTest, AccessesOutsideTheMappingReadAllOnesAndWriteNothing)
{
    std::unique_ptr<Mapping> mapping;
    ASSERT_EQ(device->map(0, page, MapRead | MapWrite, mapping), 0);
    EXPECT_EQ(mapping->read8(page), 0xFF);
    EXPECT_EQ(mapping->read32(page - 2), 0xFFFFFFFFu);
    EXPECT_EQ(mapping->read64(~std::size_t{0} - 3), ~std::uint64_t{0});
    mapping->write32(page - 2, 0);
    mapping->write8(page, 0);
    std::uint8_t block[8];
    mapping->readBlock(page - 4, block, sizeof block);
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[7], 0xFF);
    mapping->writeBlock(page - 4, block, sizeof block);
    EXPECT_EQ(mapping->read8(page - 2), byteAt(page - 2));
    EXPECT_EQ(mapping->read8(page - 4), byteAt(page - 4));
}

TEST_F(LinuxPhysicalTest, RangesMustBePageAligned)
{
    struct Case {
        std::uint64_t address;
        std::size_t length;
    };
    const Case refused[] = {{1, page}, {0, page + 1}, {0, 0}, {~std::uint64_t{0} - page + 1, page}};
    for (const Case& c : refused) {
        std::unique_ptr<Mapping> mapping;
        EXPECT_EQ(device->map(c.address, c.length, MapRead, mapping), EINVAL) << c.address << " " << c.length;
        EXPECT_FALSE(mapping);
    }
}

TEST_F(LinuxPhysicalTest, DeviceErrorsAreErrnoValues)
{
    std::unique_ptr<Mapping> mapping;
    std::unique_ptr<PhysicalDevice> readOnly;
    ASSERT_EQ(linuxPlatform()->openPhysical(path, O_RDONLY, readOnly), 0);
    EXPECT_EQ(readOnly->map(0, page, MapRead | MapWrite, mapping), EACCES);
    EXPECT_FALSE(mapping);

    std::unique_ptr<PhysicalDevice> missing;
    EXPECT_EQ(linuxPlatform()->openPhysical(dir.file("kyv-platsw"), O_RDWR, missing), ENOENT);
    EXPECT_FALSE(missing);
}

TEST_F(LinuxPhysicalTest, LockedMapping)
{
    std::unique_ptr<Mapping> mapping;
    const int error = device->map(2 * page, page, MapRead | MapLocked, mapping);
    if (error == EAGAIN || error == EPERM)
        GTEST_SKIP() << "no right to lock pages here";
    ASSERT_EQ(error, 0);
    EXPECT_EQ(mapping->read8(1), byteAt(2 * page + 1));
}

} // namespace
} // namespace hvx::platform
