// The one boundary between Halvex and the machine: files, physical memory, ports, processor, programs, time.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace hvx::platform {

// Errors are errno values: 0 means success. Nothing at this level prints.

// An open file: a device node, a sysfs attribute or an ordinary file.
class File {
public:
    virtual ~File() = default;
    // Both answer the byte count transferred (possibly short), or -errno.
    virtual ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) = 0;
    virtual ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t offset) = 0;
    // flock(2) operation (LOCK_EX, LOCK_NB, LOCK_UN ...); 0 or errno.
    virtual int flock(int operation) = 0;
    // Size of the file as fstat sees it, or -errno.
    virtual std::int64_t size() = 0;
};

struct FileStatus {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    bool isCharDevice = false;
    bool isSymlink = false; // only from lstat
    std::uint64_t size = 0;
    unsigned deviceMajor = 0; // for device nodes
    unsigned deviceMinor = 0;
    mode_t mode = 0;
    uid_t owner = 0;
};

// Path-based file access. The simulated machine serves its own /sys, /dev and /proc entries and passes
// every other path to the host's file system.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // flags and mode as for open(2). 0 and a file, or errno and no file.
    virtual int open(const std::string& path, int flags, std::unique_ptr<File>& file, mode_t mode = 0) = 0;
    // Entry names without "." and "..", sorted.
    virtual int listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
    virtual int readText(const std::string& path, std::string& text) = 0;
    virtual int writeText(const std::string& path, const std::string& text) = 0;
    virtual int stat(const std::string& path, FileStatus& status) = 0;
    virtual int lstat(const std::string& path, FileStatus& status) = 0;
    virtual int mkdir(const std::string& path, mode_t mode) = 0;
    virtual int mknod(const std::string& path, mode_t mode, unsigned major, unsigned minor) = 0;
    virtual int unlink(const std::string& path) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
};

// A mapped range of physical address space. Register windows are reached only through the typed
// loads and stores; raw() is non-null only for memory-like ranges (RAM, ROM, firmware tables).
class Mapping {
public:
    virtual ~Mapping() = default;
    virtual std::uint64_t physicalAddress() const = 0; // first byte of the mapping (page aligned)
    virtual std::size_t length() const = 0;
    virtual std::uint8_t read8(std::size_t offset) = 0;
    virtual std::uint16_t read16(std::size_t offset) = 0;
    virtual std::uint32_t read32(std::size_t offset) = 0;
    virtual std::uint64_t read64(std::size_t offset) = 0;
    virtual void write8(std::size_t offset, std::uint8_t value) = 0;
    virtual void write16(std::size_t offset, std::uint16_t value) = 0;
    virtual void write32(std::size_t offset, std::uint32_t value) = 0;
    virtual void write64(std::size_t offset, std::uint64_t value) = 0;
    virtual void readBlock(std::size_t offset, void* destination, std::size_t length) = 0;
    virtual void writeBlock(std::size_t offset, const void* source, std::size_t length) = 0;
    virtual std::uint8_t* raw() = 0;
};

enum MapFlags : unsigned {
    MapRead = 1,
    MapWrite = 2,
    MapLocked = 4, // MAP_LOCKED
};

// An opened physical-memory device node ("/dev/kyv-platsw", "/dev/mem").
class PhysicalDevice {
public:
    virtual ~PhysicalDevice() = default;
    // Maps [address, address + length); address and length must be page aligned. 0 or errno.
    virtual int map(std::uint64_t address, std::size_t length, unsigned mapFlags,
                    std::unique_ptr<Mapping>& mapping) = 0;
};

// x86 port I/O.
class Ports {
public:
    virtual ~Ports() = default;
    virtual int setPrivilegeLevel(int level) = 0; // iopl(2); 0 or errno
    virtual std::uint8_t in8(std::uint16_t port) = 0;
    virtual std::uint16_t in16(std::uint16_t port) = 0;
    virtual std::uint32_t in32(std::uint16_t port) = 0;
    virtual void out8(std::uint16_t port, std::uint8_t value) = 0;
    virtual void out16(std::uint16_t port, std::uint16_t value) = 0;
    virtual void out32(std::uint16_t port, std::uint32_t value) = 0;
};

constexpr std::size_t kMaxCpus = 1024;
using CpuSet = std::bitset<kMaxCpus>;

struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class Processor {
public:
    virtual ~Processor() = default;
    // CPUID on the CPU the calling thread runs on. False when the instruction is unavailable.
    virtual bool cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers) = 0;
    virtual int getThreadAffinity(CpuSet& cpus) = 0;
    virtual int setThreadAffinity(const CpuSet& cpus) = 0;
    virtual int getProcessAffinity(pid_t pid, CpuSet& cpus) = 0;
    virtual int setProcessAffinity(pid_t pid, const CpuSet& cpus) = 0;
    virtual int currentCpu() = 0; // the CPU the calling thread runs on, or -errno
    virtual long pageSize() = 0;
    virtual int lockAllMemory() = 0; // mlockall(MCL_CURRENT | MCL_FUTURE)
    virtual int unlockAllMemory() = 0;
};

// Starts programs with an argument vector, never through a shell.
class Programs {
public:
    virtual ~Programs() = default;
    // Runs path with argv (argv[0] included) and waits. 0 and the exit status, or errno when it could
    // not be started. exitStatus is the program's exit code, or 128 + signal when it was killed.
    virtual int run(const std::string& path, const std::vector<std::string>& argv, int& exitStatus) = 0;
};

// Every wait of the program goes through here; the simulated machine's time is virtual.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time; false when it cannot be read.
    virtual bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) = 0;
    virtual std::uint64_t monotonicNanoseconds() = 0;
    virtual void sleepNanoseconds(std::uint64_t nanoseconds) = 0;
    void sleepMicroseconds(std::uint64_t us) { sleepNanoseconds(us * 1000); }
    void sleepMilliseconds(std::uint64_t ms) { sleepNanoseconds(ms * 1000000); }
};

class Threads;
class Console;

// A thread started through Threads::start. Movable, not copyable. Joining it through here tells the
// platform that the joining thread waits for another one, so a simulated machine's time moves on for the
// others meanwhile. A thread still joinable when its Thread goes away (or is assigned over) is joined.
class Thread {
public:
    Thread() = default;
    Thread(std::thread thread, std::shared_ptr<Threads> owner);
    Thread(Thread&& other) noexcept = default;
    Thread& operator=(Thread&& other) noexcept;
    ~Thread();

    bool joinable() const noexcept { return m_thread.joinable(); }
    std::thread::id id() const noexcept { return m_thread.get_id(); }
    void join();
    void detach();

private:
    std::thread m_thread;
    std::shared_ptr<Threads> m_owner; // keeps the platform that started it alive until it is joined
};

// The thread seam. Code that starts worker threads (timers, waiters, workers per unit) starts them here,
// so that a simulated machine knows which threads take part in its virtual time: on the simulated machine
// a thread started here counts as running from start() until its body returns, and virtual time waits for
// it (see sim/VirtualClock.h for the rules). On the real machine start() is a plain std::thread.
//
// Waiting for another thread: join through Thread::join, and mark any other wait for a thread (a
// condition variable, a lock another thread holds for long) with a Threads::Blocked guard. A thread that
// starts several threads which must see time from one instant takes part itself while it starts them
// (Threads::TakingPart), or else the first may sleep through time before the next exists:
//
//   Threads::TakingPart starting(Platform::current().threads());
//   Thread worker = Platform::current().threads().start([&] { ... clock.sleepMilliseconds(1); ... });
//   { Threads::Blocked waiting(Platform::current().threads()); condition.wait(lock, [&] { return done; }); }
//   worker.join();
class Threads : public std::enable_shared_from_this<Threads> {
public:
    virtual ~Threads() = default;
    // Runs body on a new thread. Throws std::system_error when no thread can be started.
    virtual Thread start(std::function<void()> body);
    // The calling thread waits for another thread from beginBlocked() until endBlocked(); pairs nest.
    virtual void beginBlocked() {}
    virtual void endBlocked() {}
    // A thread not started here (the program's main thread, a test's) takes part in the timing of the
    // threads started here from beginTakingPart() until endTakingPart(); pairs nest. While it takes part,
    // a simulated machine's time waits for it as for the others, so the threads it starts one after the
    // other all see time from the same instant.
    virtual void beginTakingPart() {}
    virtual void endTakingPart() {}

    class Blocked {
    public:
        explicit Blocked(Threads& threads) : m_threads(threads) { m_threads.beginBlocked(); }
        ~Blocked() { m_threads.endBlocked(); }
        Blocked(const Blocked&) = delete;
        Blocked& operator=(const Blocked&) = delete;

    private:
        Threads& m_threads;
    };

    class TakingPart {
    public:
        explicit TakingPart(Threads& threads) : m_threads(threads) { m_threads.beginTakingPart(); }
        ~TakingPart() { m_threads.endTakingPart(); }
        TakingPart(const TakingPart&) = delete;
        TakingPart& operator=(const TakingPart&) = delete;

    private:
        Threads& m_threads;
    };

protected:
    Thread make(std::thread thread) { return Thread(std::move(thread), shared_from_this()); }
};

// SMBus transfers through a kernel SMBus driver's adapter node (/dev/i2c-N).
enum class SmbusSize { Quick, Byte, ByteData, WordData, BlockData };
class SmbusAdapter {
public:
    virtual ~SmbusAdapter() = default;
    // One transfer to the 7-bit address. data: byte in data[0]; word in data[0] (low) and data[1] (high);
    // block: data[0] the count, data[1..32] the bytes. 0 or errno.
    virtual int transfer(std::uint8_t address, bool read, std::uint8_t command, SmbusSize size, std::uint8_t* data) = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // The installed simulated machine, else the machine named by HALVEX_MACHINE (read once, at first
    // use: a description file, or "linux"), else the Linux backend.
    static Platform& current();
    // Installs a platform for the rest of the process (tests, the program's start-up). Null goes back
    // to the choice current() makes on its own.
    static void install(std::shared_ptr<Platform> platform);
    static bool isSimulated();

    virtual FileSystem& fileSystem() = 0;
    // Opens a physical-memory device node; flags as for open(2). 0 or errno.
    virtual int openPhysical(const std::string& path, int flags, std::unique_ptr<PhysicalDevice>& device) = 0;
    virtual Ports& ports() = 0;
    virtual Processor& processor() = 0;
    virtual Programs& programs() = 0;
    virtual Clock& clock() = 0;
    // Where threads are started; plain threads unless the platform takes part in their timing.
    virtual Threads& threads();
    // The terminal of standard input and the virtual console; the real one unless the platform has its own.
    virtual Console& console();
    virtual bool simulated() const = 0;
    // A line naming the machine, for the program to tell the user.
    virtual std::string description() const = 0;
    // Faults in how the machine was set up that did not stop it (a simulated machine's description that
    // lists a function the scan cannot reach), one line each, for the program to tell the user.
    virtual std::vector<std::string> warnings() const { return {}; }
    // Opens an I2C adapter node for SMBus transfers. 0 or errno (ENODEV where the platform has none).
    virtual int openSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter);
};

// The real machine; never null.
std::shared_ptr<Platform> linuxPlatform();

// Loads a simulated machine from a description file; throws std::runtime_error with the reason.
// Provided by the simulated backend.
std::shared_ptr<Platform> loadSimulatedMachine(const std::string& path);

} // namespace hvx::platform
