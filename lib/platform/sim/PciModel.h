// PCI functions of the simulated machine: configuration images with per-byte masks, BARs, bridges, SR-IOV.
#pragma once

#include "platform/sim/RegisterSpace.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform::sim {

enum class BarKind { None, Mem32, Mem32Prefetch, Mem64, Mem64Prefetch, Io };

struct Bar {
    BarKind kind = BarKind::None;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
};

struct PciAddress {
    unsigned segment = 0, bus = 0, device = 0, function = 0;
    std::uint32_t key() const { return segment << 16 | bus << 8 | device << 3 | function; }
    std::string name() const; // "SSSS:BB:DD.F"
    bool operator<(const PciAddress& other) const { return key() < other.key(); }
    bool operator==(const PciAddress& other) const { return key() == other.key(); }
};

// SR-IOV parameters of a physical function. The capability's registers live in the configuration image
// at `capability`; sriov() writes the fields below into it.
struct SriovSpec {
    unsigned capability = 0x160; // offset of the extended capability
    unsigned totalVfs = 4;
    unsigned firstVfOffset = 0x80;
    unsigned vfStride = 1;
    std::uint16_t vfDeviceId = 0;
    std::array<Bar, 6> vfBars{}; // per-VF size and kind; address = base of VF 0
    std::string vfConfig;        // hex dump of the VF image (ids and BARs are forced as VFs show them)
};

class PciModel;

// One function: a 4 KiB configuration image, read-write and write-1-to-clear masks (everything else is
// read-only), and the sysfs facts generated from it. Offsets are the Space addresses.
class PciFunction : public Space {
public:
    PciFunction(Core& core, PciModel& model, PciAddress address);

    // Building. Each returns *this.
    PciFunction& config(const std::string& hexDump); // lspci -xxxx format
    PciFunction& bytes(unsigned offset, const std::vector<std::uint8_t>& data);
    PciFunction& set8(unsigned offset, std::uint8_t value);
    PciFunction& set16(unsigned offset, std::uint16_t value);
    PciFunction& set32(unsigned offset, std::uint32_t value);
    PciFunction& ids(std::uint16_t vendor, std::uint16_t device);
    PciFunction& classCode(std::uint32_t classCode, std::uint8_t revision = 0); // 24-bit class
    PciFunction& subsystem(std::uint16_t vendor, std::uint16_t device);
    PciFunction& bar(unsigned index, std::uint64_t address, std::uint64_t size, BarKind kind);
    PciFunction& rom(std::uint64_t address, std::uint64_t size);
    PciFunction& bridge(unsigned primary, unsigned secondary, unsigned subordinate); // type 1 header
    PciFunction& sriov(const SriovSpec& spec);
    PciFunction& configLength(unsigned length); // sysfs size: 256 or 4096
    // Mask overrides for [offset, offset + length): each byte of the pattern repeated over the range.
    PciFunction& writable(unsigned offset, unsigned length, std::uint8_t mask = 0xFF);
    PciFunction& w1c(unsigned offset, unsigned length, std::uint8_t mask = 0xFF);
    PciFunction& readOnly(unsigned offset, unsigned length);

    // Space: configuration accesses through the masks (traced as Config).
    bool read(std::uint64_t offset, unsigned width, std::uint64_t& value) override;
    bool write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
    void hook(std::uint64_t offset, ReadHook onRead, WriteHook onWrite) override;
    Core& core() override { return m_core; }

    // Raw image access (no masks, hooks or trace).
    std::uint8_t* image() { return m_config.data(); }
    std::uint32_t raw32(unsigned offset) const;
    std::uint16_t raw16(unsigned offset) const;
    std::uint8_t wmask(unsigned offset) const { return m_wmask[offset]; }
    std::uint8_t w1cmask(unsigned offset) const { return m_w1cmask[offset]; }

    const PciAddress& address() const { return m_address; }
    unsigned sysfsConfigLength() const { return m_configLength; }
    bool isBridge() const { return (m_config[0x0E] & 0x7F) == 1; }
    bool isVirtualFunction() const { return m_physical != nullptr; }
    PciFunction* physicalFunction() const { return m_physical; }
    const std::array<Bar, 6>& bars() const { return m_bars; }
    const Bar& romBar() const { return m_rom; }
    const std::optional<SriovSpec>& sriovSpec() const { return m_sriov; }
    std::vector<std::shared_ptr<PciFunction>> virtualFunctions() const { return m_vfs; }

    // sysfs attribute values as Linux shows them.
    std::uint16_t sysfsVendor() const;
    std::uint16_t sysfsDevice() const;
    std::uint32_t sysfsClass() const;
    std::string resourceText() const;

    // Applies the masks of the header type (command, status, BARs, bus numbers, capability controls);
    // called once when the machine is built, before the per-function overrides.
    void applyDefaultMasks();

private:
    friend class PciModel;
    void writeByte(unsigned offset, std::uint8_t value);
    std::uint8_t byteOf(unsigned offset) const;
    void setBarMasks(unsigned offset, const Bar& bar);
    void refreshVirtualFunctions();

    Core& m_core;
    PciModel& m_model;
    PciAddress m_address;
    std::array<std::uint8_t, 4096> m_config{};
    std::array<std::uint8_t, 4096> m_wmask{};
    std::array<std::uint8_t, 4096> m_w1cmask{};
    struct MaskOverride {
        unsigned offset, length;
        std::uint8_t w, c;
    };
    std::vector<MaskOverride> m_overrides;
    std::map<unsigned, std::pair<ReadHook, WriteHook>> m_hooks; // by dword offset
    unsigned m_configLength = 4096;
    std::array<Bar, 6> m_bars{};
    Bar m_rom;
    std::optional<SriovSpec> m_sriov;
    std::vector<std::shared_ptr<PciFunction>> m_vfs;
    PciFunction* m_physical = nullptr;
    unsigned m_vfIndex = 0;
};

// Every function of the machine by address, virtual functions included while they are enabled.
class PciModel {
public:
    explicit PciModel(Core& core) : m_core(core) {}

    PciFunction& add(PciAddress address); // replaces nothing: a second add of one address returns it
    PciFunction* find(unsigned segment, unsigned bus, unsigned device, unsigned function) const;
    std::vector<PciFunction*> functions() const; // ascending address, VFs included
    // Configuration read / write with absent functions reading all ones and writes dropped.
    std::uint64_t configRead(unsigned segment, unsigned bus, unsigned device, unsigned function, unsigned offset,
                             unsigned width);
    void configWrite(unsigned segment, unsigned bus, unsigned device, unsigned function, unsigned offset,
                     unsigned width, std::uint64_t value);
    // Buses that exist: those holding functions and every bridge's secondary bus.
    std::vector<std::pair<unsigned, unsigned>> buses() const;
    void finish(); // default masks, then overrides, for every function

private:
    friend class PciFunction;
    void attach(std::shared_ptr<PciFunction> function);
    void detach(const PciAddress& address);

    Core& m_core;
    std::map<std::uint32_t, std::shared_ptr<PciFunction>> m_functions;
};

// Parses an lspci -xxxx dump: an optional header line, then "off: b0 b1 ..." lines. Throws
// std::runtime_error on a malformed line. Missing bytes are zero.
std::array<std::uint8_t, 4096> parseConfigDump(const std::string& text, unsigned* highestByte = nullptr);
// The dump of an image in the same format (header line "SS:BB:DD.F Name" when a name is given).
std::string formatConfigDump(const std::uint8_t* image, unsigned length, const std::string& header = std::string());

} // namespace hvx::platform::sim
