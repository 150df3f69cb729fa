// The Linux backend's file system against real files: descriptors, locks, listings, text, status, nodes.
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace hvx::platform {
namespace {

class LinuxFileSystemTest : public ::testing::Test {
protected:
    FileSystem& fs = linuxPlatform()->fileSystem();
    test::TempDir dir;
};

TEST_F(LinuxFileSystemTest, PreadAndPwriteMoveBytesAtOffsetsAndReportShortReads)
{
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.open(dir.file("data"), O_RDWR | O_CREAT, file, 0600), 0);
    ASSERT_TRUE(file);

    const std::uint32_t word = 0x11223344;
    EXPECT_EQ(file->pwrite(&word, sizeof word, 8), 4);
    EXPECT_EQ(file->size(), 12);

    std::uint8_t bytes[16];
    std::fill(std::begin(bytes), std::end(bytes), 0xAA);
    EXPECT_EQ(file->pread(bytes, sizeof bytes, 6), 6); // short: the file ends at 12
    const std::uint8_t expected[] = {0, 0, 0x44, 0x33, 0x22, 0x11, 0xAA};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes));
    EXPECT_EQ(file->pread(bytes, 4, 12), 0);
    EXPECT_EQ(file->pread(bytes, 4, ~std::uint64_t{0}), -EINVAL);

    std::unique_ptr<File> readOnly;
    ASSERT_EQ(fs.open(dir.file("data"), O_RDONLY, readOnly), 0);
    EXPECT_EQ(readOnly->pwrite(&word, sizeof word, 0), -EBADF);
}

TEST_F(LinuxFileSystemTest, OpenFailureGivesErrnoAndNoFile)
{
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.open(dir.file("data"), O_RDWR | O_CREAT, file, 0600), 0);
    EXPECT_EQ(fs.open(dir.file("missing"), O_RDONLY, file), ENOENT);
    EXPECT_FALSE(file);
    EXPECT_EQ(fs.open(dir.file("data"), O_RDWR | O_CREAT | O_EXCL, file, 0600), EEXIST);
}

TEST_F(LinuxFileSystemTest, FlockExcludesASecondDescriptorUntilUnlocked)
{
    std::unique_ptr<File> first, second;
    ASSERT_EQ(fs.open(dir.file("lock"), O_RDWR | O_CREAT, first, 0600), 0);
    ASSERT_EQ(fs.open(dir.file("lock"), O_RDWR, second), 0);
    EXPECT_EQ(first->flock(LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(second->flock(LOCK_EX | LOCK_NB), EWOULDBLOCK);
    EXPECT_EQ(first->flock(LOCK_UN), 0);
    EXPECT_EQ(second->flock(LOCK_EX | LOCK_NB), 0);
}

TEST_F(LinuxFileSystemTest, ListingIsSortedWithoutDotEntries)
{
    for (const char* name : {"b", "a.txt", "C", "a"})
        ASSERT_EQ(fs.writeText(dir.file(name), "x"), 0);
    ASSERT_EQ(fs.mkdir(dir.file("sub"), 0755), 0);

    std::vector<std::string> names{"stale"};
    ASSERT_EQ(fs.listDirectory(dir.path(), names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "a", "a.txt", "b", "sub"}));

    EXPECT_EQ(fs.listDirectory(dir.file("missing"), names), ENOENT);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(fs.listDirectory(dir.file("b"), names), ENOTDIR);
}

TEST_F(LinuxFileSystemTest, TextRoundTripReplacesContentsAndReadsPseudoFiles)
{
    const std::string big(10000, 'z'); // more than one read's worth
    ASSERT_EQ(fs.writeText(dir.file("t"), big), 0);
    ASSERT_EQ(fs.writeText(dir.file("t"), "short\n"), 0);
    std::string text;
    ASSERT_EQ(fs.readText(dir.file("t"), text), 0);
    EXPECT_EQ(text, "short\n");

    // procfs reports size 0; the contents must come anyway.
    ASSERT_EQ(fs.readText("/proc/self/status", text), 0);
    EXPECT_NE(text.find("Pid:"), std::string::npos);

    text = "stale";
    EXPECT_EQ(fs.readText(dir.file("missing"), text), ENOENT);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(fs.writeText(dir.file("missing/t"), "x"), ENOENT);
}

TEST_F(LinuxFileSystemTest, StatAndLstatDescribeEntries)
{
    ASSERT_EQ(fs.writeText(dir.file("f"), "12345"), 0);
    ASSERT_EQ(fs.mkdir(dir.file("d"), 0700), 0);
    ASSERT_EQ(::symlink("f", dir.file("link").c_str()), 0);

    FileStatus status;
    ASSERT_EQ(fs.stat(dir.file("f"), status), 0);
    EXPECT_TRUE(status.exists && status.isRegular && !status.isDirectory);
    EXPECT_EQ(status.size, 5u);
    EXPECT_EQ(status.owner, ::getuid());

    ASSERT_EQ(fs.stat(dir.file("d"), status), 0);
    EXPECT_TRUE(status.isDirectory);
    EXPECT_EQ(status.mode & 07777, 0700u);

    ASSERT_EQ(fs.stat(dir.file("link"), status), 0);
    EXPECT_TRUE(status.isRegular && !status.isSymlink);
    ASSERT_EQ(fs.lstat(dir.file("link"), status), 0);
    EXPECT_TRUE(status.isSymlink && !status.isRegular);

    ASSERT_EQ(fs.stat("/dev/null", status), 0);
    EXPECT_TRUE(status.isCharDevice);
    EXPECT_EQ(status.deviceMajor, 1u);
    EXPECT_EQ(status.deviceMinor, 3u);

    EXPECT_EQ(fs.stat(dir.file("missing"), status), ENOENT);
    EXPECT_FALSE(status.exists);
    EXPECT_EQ(status.size, 0u);
}

TEST_F(LinuxFileSystemTest, NodesDirectoriesRenameAndUnlink)
{
    EXPECT_EQ(fs.mkdir(dir.file("d"), 0), 0);
    EXPECT_EQ(fs.mkdir(dir.file("d"), 0), EEXIST);
    EXPECT_EQ(fs.mkdir(dir.file("no/d"), 0), ENOENT);

    const int error = fs.mknod(dir.file("d/node"), S_IFCHR, 202, 7);
    if (error == EPERM) {
        GTEST_LOG_(INFO) << "no right to make device nodes here; checked with a FIFO only";
    } else {
        ASSERT_EQ(error, 0);
        FileStatus status;
        ASSERT_EQ(fs.stat(dir.file("d/node"), status), 0);
        EXPECT_TRUE(status.isCharDevice);
        EXPECT_EQ(status.deviceMajor, 202u);
        EXPECT_EQ(status.deviceMinor, 7u);
        EXPECT_EQ(status.mode & 07777, 0u);
    }
    ASSERT_EQ(fs.mknod(dir.file("fifo"), S_IFIFO | 0600, 0, 0), 0);
    EXPECT_EQ(fs.mknod(dir.file("fifo"), S_IFIFO | 0600, 0, 0), EEXIST);

    ASSERT_EQ(fs.rename(dir.file("fifo"), dir.file("moved")), 0);
    FileStatus status;
    EXPECT_EQ(fs.lstat(dir.file("fifo"), status), ENOENT);
    EXPECT_EQ(fs.lstat(dir.file("moved"), status), 0);
    EXPECT_EQ(fs.rename(dir.file("fifo"), dir.file("again")), ENOENT);

    EXPECT_EQ(fs.unlink(dir.file("moved")), 0);
    EXPECT_EQ(fs.unlink(dir.file("moved")), ENOENT);
    EXPECT_EQ(fs.unlink(dir.file("d")), EISDIR);
}

} // namespace
} // namespace hvx::platform
