// The real machine seen read-only for the PCI tests and benchmarks: its sysfs configuration files, with
// every write refused and counted.
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

namespace hvx::test::pci {

// The real machine with its sysfs, read-only: configuration files refuse every write (and count it),
// and neither physical memory, the firmware tables nor MSRs are reached, so the hardware service
// reads configuration space through sysfs alone.
class ReadOnlySysfsPlatform : public hvx::platform::Platform {
public:
    class RefusingFile : public hvx::platform::File {
    public:
        RefusingFile(std::unique_ptr<hvx::platform::File> file, std::atomic<int>& writes, std::atomic<long>& reads)
            : m_file(std::move(file)), m_writes(writes), m_reads(reads)
        {
        }
        ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
        {
            ++m_reads;
            return m_file ? m_file->pread(buffer, length, offset) : -EIO;
        }
        ssize_t pwrite(const void*, std::size_t, std::uint64_t) override
        {
            ++m_writes;
            return -EPERM;
        }
        int flock(int operation) override { return m_file ? m_file->flock(operation) : 0; }
        std::int64_t size() override { return m_file ? m_file->size() : 0; }

    private:
        std::unique_ptr<hvx::platform::File> m_file;
        std::atomic<int>& m_writes;
        std::atomic<long>& m_reads;
    };
    class Files : public hvx::platform::FileSystem {
    public:
        Files(hvx::platform::FileSystem& real, std::atomic<int>& writes, std::atomic<long>& reads)
            : m_real(real), m_writes(writes), m_reads(reads)
        {
        }
        int open(const std::string& path, int flags, std::unique_ptr<hvx::platform::File>& file, mode_t mode) override
        {
            std::unique_ptr<hvx::platform::File> inner;
            if (Hidden(path))
                return ENOENT;
            if (path.rfind("/dev/", 0) != 0) {
                const int error =
                    m_real.open(path, (flags & ~(O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) | O_RDONLY, inner, mode);
                if (error)
                    return error;
            }
            file = std::make_unique<RefusingFile>(std::move(inner), m_writes, m_reads);
            return 0;
        }
        int listDirectory(const std::string& path, std::vector<std::string>& names) override
        {
            return m_real.listDirectory(path, names);
        }
        int readText(const std::string& path, std::string& text) override
        {
            return Hidden(path) ? ENOENT : m_real.readText(path, text);
        }
        int writeText(const std::string&, const std::string&) override
        {
            ++m_writes;
            return EPERM;
        }
        int stat(const std::string& path, hvx::platform::FileStatus& status) override
        {
            return Hidden(path) ? ENOENT : m_real.stat(path, status);
        }
        int lstat(const std::string& path, hvx::platform::FileStatus& status) override
        {
            return m_real.lstat(path, status);
        }
        int mkdir(const std::string&, mode_t) override { return EPERM; }
        int mknod(const std::string&, mode_t, unsigned, unsigned) override { return EPERM; }
        int unlink(const std::string&) override { return EPERM; }
        int rename(const std::string&, const std::string&) override { return EPERM; }

    private:
        static bool Hidden(const std::string& path) { return path.rfind("/sys/firmware", 0) == 0; }
        hvx::platform::FileSystem& m_real;
        std::atomic<int>& m_writes;
        std::atomic<long>& m_reads;
    };
    class NoPhysical : public hvx::platform::PhysicalDevice {
    public:
        int map(std::uint64_t, std::size_t, unsigned, std::unique_ptr<hvx::platform::Mapping>&) override
        {
            return EPERM;
        }
    };

    ReadOnlySysfsPlatform() : m_real(hvx::platform::linuxPlatform()), m_files(m_real->fileSystem(), writes, reads) {}
    hvx::platform::FileSystem& fileSystem() override { return m_files; }
    int openPhysical(const std::string&, int, std::unique_ptr<hvx::platform::PhysicalDevice>& device) override
    {
        device = std::make_unique<NoPhysical>();
        return 0;
    }
    hvx::platform::Ports& ports() override { return m_real->ports(); }
    hvx::platform::Processor& processor() override { return m_real->processor(); }
    hvx::platform::Programs& programs() override { return m_real->programs(); }
    hvx::platform::Clock& clock() override { return m_real->clock(); }
    bool simulated() const override { return false; }
    std::string description() const override { return "this machine, read-only"; }

    std::atomic<int> writes{0};
    std::atomic<long> reads{0}; // preads of opened files

private:
    std::shared_ptr<hvx::platform::Platform> m_real;
    Files m_files;
};

} // namespace hvx::test::pci
