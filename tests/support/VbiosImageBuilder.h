// Synthetic video BIOS images for the tests and the demo machine: ROM header, master tables, data tables
// and command tables assembled from opcodes. Offsets are written here on their own, never taken from the
// library's structures, so a wrong offset in either cannot cancel out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hvx::test {

// Little-endian byte sequence with placed fields.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::size_t size) : m_bytes(size, 0) {}
    Bytes& u8(std::uint8_t v);
    Bytes& u16(std::uint16_t v);
    Bytes& u32(std::uint32_t v);
    Bytes& raw(const std::vector<std::uint8_t>& v);
    Bytes& text(const std::string& s, bool terminate = true);
    // Writes at a fixed position, growing the sequence as needed.
    Bytes& put8(std::size_t at, std::uint8_t v);
    Bytes& put16(std::size_t at, std::uint16_t v);
    Bytes& put32(std::size_t at, std::uint32_t v);
    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& data() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Operand kinds and alignments of the command-table byte code.
constexpr std::uint8_t kReg = 0, kParam = 1, kWork = 2, kFb = 3, kData = 4, kImm = 5, kPll = 6, kMc = 7;
// Attribute byte: source kind in bits 0-2, source alignment in 3-5, destination alignment in 6-7.
constexpr std::uint8_t vbiosAttribute(std::uint8_t sourceKind, std::uint8_t sourceAlign = 0, std::uint8_t destAlign = 0)
{
    return static_cast<std::uint8_t>((sourceKind & 7) | (sourceAlign & 7) << 3 | (destAlign & 3) << 6);
}

// A command table's code. Positions count from the first byte of the table header (code starts at 6).
class VbiosAsm {
public:
    // Opcode families: base opcode + destination kind (0 REG ... 5 MC).
    enum Family : std::uint8_t {
        MOVE = 1, AND = 7, OR = 13, SHL_FIELD = 19, SHR_FIELD = 25, MUL = 31, DIV = 37, ADD = 43, SUB = 49,
        COMPARE = 60, TEST = 74, CLEAR = 84, MASK = 92, XOR = 103, SHL = 109, SHR = 115
    };
    VbiosAsm& op(std::uint8_t opcode) { m_code.u8(opcode); return *this; }
    VbiosAsm& u8(std::uint8_t v) { m_code.u8(v); return *this; }
    VbiosAsm& u16(std::uint16_t v) { m_code.u16(v); return *this; }
    VbiosAsm& u32(std::uint32_t v) { m_code.u32(v); return *this; }
    // A two-operand instruction: family + destination kind, attribute, destination operand (2 bytes for a
    // register, else 1), then the source operand bytes as given.
    VbiosAsm& ins(Family family, std::uint8_t destKind, std::uint8_t attribute, std::uint16_t dest,
                  const std::vector<std::uint8_t>& source);
    // Source operand bytes of a kind: registers and data offsets 2 bytes, immediates by alignment.
    static std::vector<std::uint8_t> src(std::uint8_t kind, std::uint32_t value, std::uint8_t alignment = 0);
    VbiosAsm& jump(std::uint8_t opcode, std::uint16_t target) { return op(opcode).u16(target); }
    VbiosAsm& call(std::uint8_t table) { return op(82).u8(table); }
    VbiosAsm& delayMs(std::uint8_t n) { return op(80).u8(n); }
    VbiosAsm& delayUs(std::uint8_t n) { return op(81).u8(n); }
    VbiosAsm& end() { return op(91); }
    // Position of the next byte, counted from the table header.
    std::uint16_t pos() const { return static_cast<std::uint16_t>(6 + m_code.size()); }
    const std::vector<std::uint8_t>& code() const { return m_code.data(); }

private:
    Bytes m_code;
};

// Builds an image of the given size (a multiple of 512 up to 127.5 KiB) that passes the device's ROM
// validation: 0x55AA, the signature text at 0x30, the size byte, a zero checksum and the PCI data structure
// naming the device id.
class VbiosImageBuilder {
public:
    explicit VbiosImageBuilder(std::uint16_t deviceId, std::uint32_t size = 0x10000);

    VbiosImageBuilder& romHeaderRevision(std::uint8_t format, std::uint8_t content);
    VbiosImageBuilder& boardId(const std::string& text);
    VbiosImageBuilder& bootMessages(const std::vector<std::string>& lines);
    // A command table: header (length, revisions), work-space bytes, parameter bytes, then the code.
    VbiosImageBuilder& commandTable(std::uint8_t index, std::uint8_t workBytes, std::uint8_t paramBytes,
                                    const std::vector<std::uint8_t>& code, std::uint8_t format = 1,
                                    std::uint8_t content = 1);
    VbiosImageBuilder& commandTable(std::uint8_t index, std::uint8_t workBytes, std::uint8_t paramBytes,
                                    const VbiosAsm& code, std::uint8_t format = 1, std::uint8_t content = 1)
    {
        return commandTable(index, workBytes, paramBytes, code.code(), format, content);
    }
    // A data table: header (usLength = 4 + body, or the given length when not 0) and body.
    VbiosImageBuilder& dataTable(std::uint8_t index, std::uint8_t format, std::uint8_t content, const Bytes& body,
                                 std::uint16_t length = 0);
    // Raw master entries (for entries that point past the end or into the wrong place).
    VbiosImageBuilder& commandEntry(std::uint8_t index, std::uint16_t offset);
    VbiosImageBuilder& dataEntry(std::uint8_t index, std::uint16_t offset);
    // Bytes at a fixed image offset (records the system finds by scanning, markers of a test).
    VbiosImageBuilder& raw(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);

    // Common tables.
    // Firmware information as the command and data-table control reads it (format 2): boot-up engine and
    // memory clocks at 8 and 12.
    VbiosImageBuilder& firmwareInfoBootClocks(std::uint32_t engine, std::uint32_t memory);
    // Firmware information as the clock control reads it (format 3): defaults at 12 and 20 (64-bit), PLL at
    // 36, memory maximum at 52, minimum engine and memory at 116 and 122, reference frequency at 134.
    VbiosImageBuilder& firmwareInfoClockControl(std::uint8_t format, std::uint8_t content, std::uint32_t engine,
                                                std::uint32_t memory, std::uint32_t pll, std::uint32_t maxMemory,
                                                std::uint16_t minEngine, std::uint16_t minMemory,
                                                std::uint16_t reference);
    // Firmware information as the power table reads it (format 3, content 3 unless given): boot-up engine
    // and memory clocks at 8 and 12, boot voltages VDDC, VDDCI, MVDDC and VDDGFX at 28, 30, 32 and 34, the
    // driver's power-table id at 60 (0x3C).
    VbiosImageBuilder& firmwareInfoPower(std::uint32_t engine, std::uint32_t memory,
                                         const std::array<std::uint16_t, 4>& voltages, std::uint32_t driverTableId,
                                         std::uint8_t format = 3, std::uint8_t content = 3);
    // The power table (data table 15): an image whose first four bytes are its own header (size, revisions).
    VbiosImageBuilder& powerTable(const std::vector<std::uint8_t>& image);
    // SMU information (data table 8) with the core reference clock at byte 16.
    VbiosImageBuilder& smuInfo(std::uint32_t referenceClock);
    // A voltage information table (data table 25 VDDC, 26 MVDDC, 29 MVDDQ or 31 VDDCI): base level in
    // 50 mV units at 4, entry count at 8, bytes per entry at 9, step in mV at 10, I2C line code at 12,
    // regulator address and register at 13 and 14, the entry bytes from 15.
    VbiosImageBuilder& voltageInfo(std::uint8_t index, std::uint16_t base, std::uint8_t bytesPerEntry,
                                   std::uint8_t step, std::uint8_t line, std::uint8_t address, std::uint8_t reg,
                                   const std::vector<std::uint8_t>& entries);
    // One voltage object of the older layout (format revisions below 4), 26 bytes and its entry codes.
    struct VoltageObject {
        std::uint8_t type = 1, kind = 0, line = 0x90, address = 0x60, reg = 0x15;
        std::uint16_t gpioReg = 0;
        std::vector<std::uint8_t> bits; // GPIO bit positions of code bits 0.., the rest 0xFF
        std::uint16_t base = 800, step = 25;
        std::uint8_t halfStep = 0, baseCode = 0;
        std::vector<std::uint8_t> entries;
    };
    // The voltage-object table (data table 32) holding the objects back to back; usLength the given one
    // when not 0.
    VbiosImageBuilder& voltageObjects(std::uint8_t format, const std::vector<VoltageObject>& objects,
                                      std::uint16_t length = 0);
    // VRAM usage (data table 11) with the reservation start in KiB at byte 4.
    VbiosImageBuilder& vramUsage(std::uint32_t startKb);
    // Indirect-access programs (data table 23): the commands after the header.
    VbiosImageBuilder& indirectPrograms(const std::vector<std::uint8_t>& commands);

    std::uint32_t offsetOfCommandTable(std::uint8_t index) const;
    std::uint32_t offsetOfDataTable(std::uint8_t index) const;
    std::uint32_t romHeaderOffset() const { return kRomHeader; }
    std::vector<std::uint8_t> build() const;

    static constexpr std::uint32_t kRomHeader = 0x100;
    static constexpr std::uint32_t kMasterCommand = 0x140;
    static constexpr std::uint32_t kMasterData = 0x344; // 0x140 + 4 + 256 * 2
    static constexpr std::uint32_t kFirstTable = 0x400;

private:
    std::uint32_t place(const std::vector<std::uint8_t>& bytes);

    std::uint16_t m_deviceId;
    std::uint32_t m_size;
    std::vector<std::uint8_t> m_image;
    std::uint32_t m_next = kFirstTable;
    std::map<std::uint8_t, std::uint16_t> m_commands;
    std::map<std::uint8_t, std::uint16_t> m_data;
};

} // namespace hvx::test
