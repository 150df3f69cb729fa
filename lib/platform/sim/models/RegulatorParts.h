// Voltage-regulator parts of the I2C bus model: byte-register regulators with their identity and VID
// registers (presets per part), a PMBus device (command-addressed, paged, word and block replies) and the
// AD5272 digital potentiometer.
#pragma once

#include "platform/sim/models/I2CBusModel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace hvx::platform::sim {

// A byte-register regulator: the register part with registers that NAK, an identity that changes from
// read to read, and write hooks (a VID write that sets the telemetry register).
class ByteRegulatorPart : public I2CRegisterPart {
public:
    // The preset of a part name (uP6266, CHIL8214, CHIL8228, NCP81022, IR3564, IR3567, IR35217, STL6788A,
    // VT1165, VT1556M); throws std::runtime_error for another name.
    static std::unique_ptr<ByteRegulatorPart> preset(const std::string& kind);
    static bool isPreset(const std::string& kind);

    bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) override;
    bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;

    // Accesses to the register NAK.
    void nakRegister(std::uint8_t reg) { m_nakRegisters.insert(reg); }
    // The register reads these values one after another (the last one stays).
    void changingValue(std::uint8_t reg, std::vector<std::uint8_t> values) { m_sequences[reg] = std::move(values); }
    // A two-byte register: a read of two bytes from it returns these (not the next register).
    void wordRegister(std::uint8_t reg, std::uint8_t first, std::uint8_t second) { m_words[reg] = {first, second}; }
    // After a write of the register, the hook may set others.
    void onWrite(std::uint8_t reg, std::function<void(ByteRegulatorPart&, std::uint8_t)> hook)
    {
        m_hooks[reg] = std::move(hook);
    }

protected:
    void onWritten(std::uint8_t reg) override;
    void beforeRead(std::uint8_t reg) override;

private:
    std::set<std::uint8_t> m_nakRegisters;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_sequences;
    std::map<std::uint8_t, std::function<void(ByteRegulatorPart&, std::uint8_t)>> m_hooks;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_words;
    std::size_t m_wordNext = 0;
    bool m_inWord = false;

public:
    bool readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;
};

// A PMBus device: a write [command, data...] stores the command's bytes on the current page (PAGE, 0x00,
// selects the page); a write of the command alone followed by a read returns its bytes (blocks as
// [count, data...]). READ_VOUT may follow VOUT_COMMAND. Faults: PAGE NAKs, a block answers count 0.
class PmBusPart : public I2CPart {
public:
    // Presets per part name (ISL69147, ISL68301, XDPE132G5A, XDPE132G5D, TDA38725, XDPE192C3B, MP2852,
    // XDPE14286, MP2856G, MP2825, MP2868, RAA22961, RAA229200).
    static std::unique_ptr<PmBusPart> preset(const std::string& kind);
    static bool isPreset(const std::string& kind);

    bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) override;
    bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;
    bool readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;

    // Command bytes on a page (0xFF: every page without its own value).
    void set(std::uint8_t command, std::vector<std::uint8_t> bytes, std::uint8_t page = 0xFF);
    // A block reply [count, data...].
    void setBlock(std::uint8_t command, const std::vector<std::uint8_t>& data, std::uint8_t page = 0xFF);
    std::vector<std::uint8_t> get(std::uint8_t command, std::uint8_t page) const;
    std::uint8_t page() const { return m_page; }
    void readVoutFollowsCommand(bool on) { m_follow = on; }
    void nakPage(bool on) { m_nakPage = on; }
    // Writes received: (page, command, data).
    struct Write {
        std::uint8_t page;
        std::uint8_t command;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Write>& writesSeen() const { return m_writes; }

private:
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> m_regs; // (page, command)
    std::uint8_t m_page = 0;
    std::uint8_t m_command = 0;
    std::size_t m_readNext = 0; // where a read moved in pieces goes on
    bool m_follow = false;
    bool m_nakPage = false;
    std::vector<Write> m_writes;
};

// The AD5272: [command << 2 | data bits 9..8, data bits 7..0]. Command 1 writes the wiper (ignored while
// the control register's write-enable bit 1 is clear), 2 readies a wiper read ([bits 9..8, bits 7..0]),
// 7 writes the control register. Any other command is an anomaly of the bus.
class Ad5272Part : public I2CPart {
public:
    explicit Ad5272Part(I2CBus* bus = nullptr, std::uint16_t wiper = 512) : m_bus(bus), m_wiper(wiper) {}
    bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) override;
    bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;
    bool readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;
    std::uint16_t wiper() const { return m_wiper; }
    bool locked() const { return (m_control & 2) == 0; }

private:
    I2CBus* m_bus;
    std::uint16_t m_wiper;
    std::uint8_t m_control = 0;
    std::size_t m_readNext = 0;
};

// Places a regulator part of a JSON entry ({kind, registers, pmbus: {command: [bytes]}, blocks: {...},
// nakRegisters: [...], wiper}); false when the kind is not a regulator part.
bool attachRegulatorPart(I2CBus& bus, std::uint32_t line, std::uint8_t address, const std::string& kind,
                         const nlohmann::json& entry);

} // namespace hvx::platform::sim
