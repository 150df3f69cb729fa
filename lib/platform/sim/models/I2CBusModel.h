// An I2C bus behind a GPU's DDC lines: temperature and fan controllers (LM63, LM64, LM89, LM96163, EMC2103),
// the TMP102 sensor and 24Cxx EEPROMs, with faults a test arms. The I2C controls of the tests, and later the GPU's I2C engines,
// carry their transfers to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace hvx::platform::sim {

// Transfer status bits, as the I2C engines report them.
constexpr std::uint32_t kI2CAck = 0;
constexpr std::uint32_t kI2CNak = 1;

// One part at one address of one line. Addresses are 8-bit write addresses (bit 0 clear).
class I2CPart {
public:
    virtual ~I2CPart() = default;
    // A write transfer's bytes after the address byte; false NAKs.
    virtual bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) = 0;
    // A read transfer of count bytes; false NAKs.
    virtual bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) = 0;

    // The next n transfers NAK.
    void nakNext(unsigned n) { m_nakCount = n; }
    // The rest of a read whose first bytes an earlier call of read() returned, in one transaction (an
    // engine that moves a long read in chunks). Sequential parts simply go on reading.
    virtual bool readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs)
    {
        return read(bytes, count, nowNs);
    }

protected:
    bool consumeNak()
    {
        if (m_nakCount == 0)
            return false;
        --m_nakCount;
        return true;
    }
    unsigned m_nakCount = 0;
};

// A part with a register pointer: a one-byte write sets the pointer, a longer one writes the registers
// from the pointer on; a read returns the register at the pointer.
class I2CRegisterPart : public I2CPart {
public:
    bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) override;
    bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;
    bool readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;

    std::uint8_t& reg(std::uint8_t number) { return m_regs[number]; }
    // Faults: the register reads 0xFF the next n times; the register ignores writes.
    void readFFTimes(std::uint8_t number, unsigned n) { m_ffReads[number] = n; }
    void refuseWrites(std::uint8_t number) { m_readOnly.insert(number); }
    // Whether the tachometer registers follow the duty (on by default) or keep what a test stored.
    void followDuty(bool on) { m_followDuty = on; }
    // Registers written, in order (register, value).
    const std::vector<std::pair<std::uint8_t, std::uint8_t>>& writes() const { return m_writes; }

protected:
    virtual void onWritten(std::uint8_t) {}
    virtual void beforeRead(std::uint8_t) {}

    std::uint8_t m_regs[256] = {};
    std::uint8_t m_pointer = 0;
    std::uint8_t m_readNext = 0; // where a continued read goes on
    std::map<std::uint8_t, unsigned> m_ffReads;
    std::set<std::uint8_t> m_readOnly;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> m_writes;
    bool m_followDuty = true;
};

// LM63, LM64 and LM89: identification 0x01 at 0xFE; remote temperature 0x01 (integer) and 0x10 (fraction);
// status 0x02; tachometer 0x46/0x47 following the duty (0x4C of the full scale 2 * 0x4D); configuration 0x4A.
class Lm6xPart : public I2CRegisterPart {
public:
    // rpmAtFullDuty: the fan speed at 100 % duty.
    explicit Lm6xPart(double celsius = 40.0, std::uint32_t rpmAtFullDuty = 6000);
    void setTemperature(double celsius);

protected:
    void beforeRead(std::uint8_t reg) override;
    std::uint32_t m_rpmAtFullDuty;
};

// EMC2103: identification 0x5D at 0xFE; diode 1 at 0x02/0x03, diode 2 at 0x04/0x05; fan setting 0x40;
// configuration 0x42 (range exponent in bits 6..5), 0x43, 0x50; tachometer 0x4E/0x4F following the setting.
class Emc2103Part : public I2CRegisterPart {
public:
    explicit Emc2103Part(double celsius = 40.0, double secondCelsius = 35.0, std::uint32_t rpmAtFullDuty = 6000);
    void setTemperatures(double first, double second);

protected:
    void beforeRead(std::uint8_t reg) override;
    std::uint32_t m_rpmAtFullDuty;
};

// LM96163: the LM63 register set (identification 0x01 at 0xFE, remote temperature 0x01/0x10) with the
// remote offset 0x11 (integer) / 0x12 (eighths in bits 7..5), the diode mode register 0x30 and the
// conversion rate at 0x04, which a write to 0x04 or 0x0F sets. The remote reading includes the offset.
class Lm96163Part : public Lm6xPart {
public:
    explicit Lm96163Part(double celsius = 40.0);
    void setTemperature(double celsius);

protected:
    void onWritten(std::uint8_t reg) override;
    void beforeRead(std::uint8_t reg) override;
    double m_celsius;
};

// EMC1412: product id 0x20 at 0xFD, maker id 0x5D at 0xFE; the remote diode at 0x01 (integer) and 0x10
// (eighths in bits 7..5), the internal sensor at 0x00 (integer).
class Emc1412Part : public I2CRegisterPart {
public:
    explicit Emc1412Part(double celsius = 40.0);
    void setTemperature(double celsius);
};

// TMP102: two-byte registers behind a pointer (0 temperature, 1 configuration 0x60A0, 2 low limit,
// 3 high limit). A one-byte write sets the pointer, [pointer, high, low] writes a register (the
// temperature register is read-only); a read returns the pointed register high byte first.
class Tmp102Part : public I2CPart {
public:
    explicit Tmp102Part(double celsius = 40.0);
    bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) override;
    bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;
    // Twelve bits in sixteenths of a degree, left-justified.
    void setTemperature(double celsius);
    std::uint16_t& reg(std::uint8_t number) { return m_regs[number & 3]; }

private:
    std::uint16_t m_regs[4] = {0, 0x60A0, 0x4B00, 0x5000};
    std::uint8_t m_pointer = 0;
};

// A 24Cxx EEPROM of `size` bytes addressed with one or two offset bytes (high byte first). A write
// [offset..., data...] stores the data from the offset on and keeps the part busy (NAK) for 5 ms of
// virtual time per byte; a write of the offset alone sets the read position; reads are sequential.
// Offsets wrap inside the part as on the real device.
class I2CEeprom : public I2CPart {
public:
    static constexpr std::uint64_t kWriteCycleNs = 5000000;
    I2CEeprom(std::size_t size, unsigned offsetBytes);
    bool write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs) override;
    bool read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs) override;

    std::vector<std::uint8_t>& content() { return m_content; }
    unsigned offsetBytes() const { return m_offsetBytes; }

private:
    std::vector<std::uint8_t> m_content;
    unsigned m_offsetBytes;
    std::size_t m_position = 0;
    std::uint64_t m_busyUntil = 0;
};

// One recorded transfer: the address byte as sent (bit 0 set for a read) and the bytes after it.
struct I2CTransfer {
    std::uint32_t line = 0;
    std::uint8_t address = 0;
    bool read = false;
    std::vector<std::uint8_t> bytes;
    std::uint32_t status = 0;
};

// One event on a line's wires, as an engine model reports it.
enum class I2CWireEvent { Start, RepeatedStart, Stop, Address, Byte };
struct I2CBusEvent {
    std::uint32_t line = 0;
    I2CWireEvent kind = I2CWireEvent::Start;
    std::uint8_t value = 0; // the address byte or data byte
    bool ack = true;        // Address and Byte: whether the receiver acknowledged
    bool read = false;      // Byte: from the part to the engine
};

// The parts of one GPU's lines. Thread-safe; time comes from the given clock (virtual nanoseconds).
class I2CBus {
public:
    explicit I2CBus(std::function<std::uint64_t()> clock = {});

    // Places a part; the bus keeps it.
    template <class Part> Part& attach(std::uint32_t line, std::uint8_t address, std::unique_ptr<Part> part)
    {
        Part& ref = *part;
        std::lock_guard<std::mutex> guard(m_mutex);
        m_parts[{line, static_cast<std::uint8_t>(address & 0xFE)}] = std::move(part);
        return ref;
    }
    I2CPart* part(std::uint32_t line, std::uint8_t address);

    // A write of the bytes after the address byte; kI2CNak when no part answers or the part refuses.
    std::uint32_t write(std::uint32_t line, std::uint8_t address, const std::vector<std::uint8_t>& bytes);
    // A read of count bytes from the read address (bit 0 set or not); kI2CNak without an answer.
    std::uint32_t read(std::uint32_t line, std::uint8_t address, std::size_t count, std::vector<std::uint8_t>& bytes);

    std::vector<I2CTransfer> transfers() const;
    void clearTransfers();

    // Wire-level transactions for the engine models. A write's bytes reach the part when the
    // transaction stops or restarts; a read takes its bytes from the part at once, chunk by chunk.
    // begin: START (or repeated START on an open line) and the address byte, bit 0 the direction;
    // false when no part acknowledges the address.
    bool begin(std::uint32_t line, std::uint8_t addressByte);
    // Data bytes of an open write; false (NAK) when the transaction is not an acknowledged write.
    bool send(std::uint32_t line, const std::vector<std::uint8_t>& bytes);
    // count bytes of an open read; false (NAK) when there is none or the part refuses.
    bool receive(std::uint32_t line, std::size_t count, std::vector<std::uint8_t>& bytes);
    // STOP; false when the part refused the write it delivers.
    bool stop(std::uint32_t line);
    bool isOpen(std::uint32_t line) const;

    std::vector<I2CBusEvent> events() const;
    void clearEvents();
    // Things a real bus or part would not do or accept, one text each.
    void addAnomaly(const std::string& text);
    std::vector<std::string> anomalies() const;
    void clearAnomalies();

    // The bus of a JSON description: {"parts": [{line, address, kind: "LM63"|"LM64"|"LM89"|"LM96163"|"EMC2103"|
    // "TMP102"|"24Cxx",
    // celsius, secondCelsius, rpmAtFullDuty, registers: {reg: value}, size, offsetBytes, content: [bytes],
    // faults: {nak: n, ffReads: {reg: n}, readOnly: [reg...]}}]}. Throws std::runtime_error with the reason.
    static std::unique_ptr<I2CBus> fromJson(const nlohmann::json& description,
                                            std::function<std::uint64_t()> clock = {});
    // Places the parts of the same form on this bus.
    void addParts(const nlohmann::json& description);

private:
    std::uint64_t now() const { return m_clock ? m_clock() : 0; }
    std::function<std::uint64_t()> m_clock;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::unique_ptr<I2CPart>> m_parts;
    std::vector<I2CTransfer> m_transfers;
    struct OpenTransaction {
        std::uint8_t address = 0;
        bool read = false;
        bool acked = false;
        bool readStarted = false;
        std::vector<std::uint8_t> pending; // bytes of a write not yet delivered
    };
    // Delivers an open write; the delivery status.
    bool deliver(std::uint32_t line, OpenTransaction& open);
    // An unanswered address byte whose 7-bit or doubled form has a part: an anomaly (mutex held).
    void flagAddressForm(std::uint32_t line, std::uint8_t addressByte);
    std::map<std::uint32_t, OpenTransaction> m_open;
    std::vector<I2CBusEvent> m_events;
    std::vector<std::string> m_anomalies;
};

} // namespace hvx::platform::sim
