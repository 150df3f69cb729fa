// PCI configuration access: the PCI interface, its sysfs implementation PCI_lin and the sysfs BAR reader.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace hvx::platform {
class File;
}

// Configuration space of one function. The short forms address segment 0 with an 8-bit offset, the Ex
// forms take a segment and a 16-bit offset. Every operation answers whether the transfer was carried out.
class PCI {
public:
    virtual ~PCI() = default;
    virtual bool readConfig(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                            std::uint32_t* value) = 0;
    virtual bool writeConfig(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                             std::uint32_t value) = 0;
    virtual bool readByte(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                          std::uint8_t* value) = 0;
    virtual bool writeByte(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                           std::uint8_t value) = 0;
    virtual bool readWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                          std::uint16_t* value) = 0;
    virtual bool writeWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                           std::uint16_t value) = 0;
    virtual bool readDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                           std::uint32_t* value) = 0;
    virtual bool writeDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                            std::uint32_t value) = 0;
    virtual bool readByteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                            std::uint16_t offset, std::uint8_t* value) = 0;
    virtual bool writeByteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                             std::uint16_t offset, std::uint8_t value) = 0;
    virtual bool readWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                            std::uint16_t offset, std::uint16_t* value) = 0;
    virtual bool writeWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                             std::uint16_t offset, std::uint16_t value) = 0;
    virtual bool readDWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                             std::uint16_t offset, std::uint32_t* value) = 0;
    virtual bool writeDWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                              std::uint16_t offset, std::uint32_t value) = 0;
    virtual bool deviceExists(std::uint8_t bus, std::uint8_t device, std::uint8_t function) = 0;
    virtual bool deviceExistsEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                std::uint8_t function) = 0;
    // Reads `length` bytes of a function's configuration space from `offset` in one transfer; `done` is
    // how many bytes came (fewer where the space, or what this user may read of it, ends sooner; 0 when
    // the function cannot be reached). False, with nothing read, when the access path has no block
    // transfer: the caller then reads register by register.
    virtual bool readConfigBlock(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                 std::uint16_t offset, void* buffer, std::size_t length, std::size_t& done);
};

// Configuration space through the kernel's per-function files /sys/bus/pci/devices/SSSS:BB:DD.F/config.
// A function's file is opened on its first access and kept open (segments 0-255); a file that cannot be
// opened is tried again on the next access. A read that cannot transfer the whole width (an offset beyond
// the end of the file) yields all ones and false.
class PCI_lin : public PCI {
public:
    PCI_lin();
    ~PCI_lin() override;
    PCI_lin(const PCI_lin&) = delete;
    PCI_lin& operator=(const PCI_lin&) = delete;

    bool readConfig(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                    std::uint32_t* value) override;
    bool writeConfig(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                     std::uint32_t value) override;
    bool readByte(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                  std::uint8_t* value) override;
    bool writeByte(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint8_t value) override;
    bool readWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                  std::uint16_t* value) override;
    bool writeWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint16_t value) override;
    bool readDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint32_t* value) override;
    bool writeDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                    std::uint32_t value) override;
    bool readByteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                    std::uint16_t offset, std::uint8_t* value) override;
    bool writeByteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     std::uint16_t offset, std::uint8_t value) override;
    bool readWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                    std::uint16_t offset, std::uint16_t* value) override;
    bool writeWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     std::uint16_t offset, std::uint16_t value) override;
    bool readDWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     std::uint16_t offset, std::uint32_t* value) override;
    bool writeDWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                      std::uint16_t offset, std::uint32_t value) override;
    bool deviceExists(std::uint8_t bus, std::uint8_t device, std::uint8_t function) override;
    bool deviceExistsEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function) override;
    // One pread of the function's configuration file.
    bool readConfigBlock(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                         std::uint16_t offset, void* buffer, std::size_t length, std::size_t& done) override;

    // The path of a function's configuration file.
    static std::string ConfigPath(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);

private:
    // One bus of one segment: the open configuration file of each of its 256 functions, by devfn.
    struct BusFiles {
        std::array<std::atomic<hvx::platform::File*>, 256> files{};
    };

    // The cached file of a function of segments 0-255, opening it when needed; null when it cannot be
    // opened. For higher segments a file is opened into `uncached` and closed by the caller.
    hvx::platform::File* GetConfigFile(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                       std::uint8_t function, std::unique_ptr<hvx::platform::File>& uncached);
    bool transferRead(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                      std::uint16_t offset, void* value, std::size_t width);
    bool transferWrite(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                       std::uint16_t offset, const void* value, std::size_t width);

    // Indexed [segment << 8 | bus]; each bus table is made on the first access to one of its functions,
    // so a cached file is found by direct index without allocating the whole table up front.
    std::unique_ptr<std::atomic<BusFiles*>[]> m_aConfigFd;
    std::mutex m_openMutex;
};

// Reads a function's vendor, class and BAR ranges from its sysfs directory.
class CSysPciParser {
public:
    virtual ~CSysPciParser() = default;
    // location = {domain, bus, device, function}. True, with both outputs written, only for a display
    // controller (base class 3) of the maker whose resource line for the BAR could be read and describes an
    // implemented BAR; otherwise false with the outputs untouched.
    virtual bool GetBarInfo(const std::uint8_t location[4], int bar, std::uint64_t* address, std::uint64_t* size);

    // Line `bar` of the directory's resource file: start and size of the region. False when the file cannot
    // be read, has too few lines, or the BAR is not implemented (start and end both 0).
    bool ReadResource(const std::string& directory, int bar, std::uint64_t* address, std::uint64_t* size);
};
