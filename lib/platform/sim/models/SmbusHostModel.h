// The chipset's SMBus host controller: its PCI function on bus 0, the I/O windows of its two ports, the
// ports' semaphores, and the slaves behind them (SPD EEPROMs, clock-generator register images).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform::sim {

class MachineBuilder;
class RegisterSpace;
class SouthBridgePm;

// One slave on a port. Every operation answers false for a NAK; the defaults NAK.
class SmbusDevice {
public:
    virtual ~SmbusDevice() = default;
    virtual bool quick(bool /*read*/) { return true; }
    virtual bool sendByte(std::uint8_t) { return false; }
    virtual bool receiveByte(std::uint8_t&) { return false; }
    virtual bool writeByte(std::uint8_t /*command*/, std::uint8_t) { return false; }
    virtual bool readByte(std::uint8_t /*command*/, std::uint8_t&) { return false; }
    virtual bool writeWord(std::uint8_t /*command*/, std::uint16_t) { return false; }
    virtual bool readWord(std::uint8_t /*command*/, std::uint16_t&) { return false; }
    virtual bool blockWrite(std::uint8_t /*command*/, const std::vector<std::uint8_t>&) { return false; }
    // The bytes the slave sends for a block read of `requested` bytes.
    virtual bool blockRead(std::uint8_t /*command*/, std::uint8_t /*requested*/, std::vector<std::uint8_t>&)
    {
        return false;
    }

    // The next n transactions NAK.
    void nakNext(unsigned n) { m_nak = n; }
    bool consumeNak()
    {
        if (m_nak == 0)
            return false;
        --m_nak;
        return true;
    }

private:
    unsigned m_nak = 0;
};

// A serial-presence-detect EEPROM: byte data at commands 0..size-1, a word as two bytes (first byte high),
// receive byte from an address pointer that a send byte sets and every receive advances.
class SpdEeprom : public SmbusDevice {
public:
    explicit SpdEeprom(std::vector<std::uint8_t> bytes = {});
    bool sendByte(std::uint8_t value) override;
    bool receiveByte(std::uint8_t& value) override;
    bool writeByte(std::uint8_t command, std::uint8_t value) override;
    bool readByte(std::uint8_t command, std::uint8_t& value) override;
    bool readWord(std::uint8_t command, std::uint16_t& value) override;
    std::vector<std::uint8_t>& bytes() { return m_bytes; }
    unsigned writes() const { return m_writes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint8_t m_pointer = 0;
    unsigned m_writes = 0;
};

// A clock generator's register image: block reads and writes at command c cover image[c...]; with
// byteMode the image is read and written byte by byte at command 0x80 | index instead. Every write is
// recorded with the virtual time it came at and the image after it.
class ClockGeneratorImage : public SmbusDevice {
public:
    struct Write {
        std::uint64_t timeNs = 0;
        std::uint8_t command = 0; // the block's first byte (byte mode: the byte's index)
        std::vector<std::uint8_t> image;
    };
    ClockGeneratorImage(std::vector<std::uint8_t> image, bool byteMode = false);
    bool blockWrite(std::uint8_t command, const std::vector<std::uint8_t>& bytes) override;
    bool blockRead(std::uint8_t command, std::uint8_t requested, std::vector<std::uint8_t>& out) override;
    bool writeByte(std::uint8_t command, std::uint8_t value) override;
    bool readByte(std::uint8_t command, std::uint8_t& value) override;

    std::vector<std::uint8_t>& image() { return m_image; }
    const std::vector<Write>& writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }
    // At most this many bytes per block read (the slave ends the block early).
    void maxBlock(std::uint8_t n) { m_maxBlock = n; }
    // Block or byte writes fail (NAK) from the nth write on (0: never).
    void failWritesFrom(unsigned n) { m_failFrom = n; }
    void setClock(std::function<std::uint64_t()> now) { m_now = std::move(now); }

private:
    bool acceptWrite();
    std::vector<std::uint8_t> m_image;
    bool m_byteMode;
    std::uint8_t m_maxBlock = 32;
    unsigned m_failFrom = 0;
    unsigned m_writeAttempts = 0;
    std::vector<Write> m_writes;
    std::function<std::uint64_t()> m_now;
};

struct SmbusHostSpec {
    std::uint32_t identifier = 0x790B1022; // device id << 16 | vendor id
    std::uint8_t revision = 0;
    unsigned device = 0x14, function = 0; // on bus 0
    std::uint16_t bases[2] = {0xB00, 0xB20};
    unsigned busyReads = 1; // status reads that show busy after a start (at least 1)
};

class SmbusHostModel : public std::enable_shared_from_this<SmbusHostModel> {
public:
    // Creates the PCI function and, for the controllers that keep their bases there, the power-management
    // bytes behind 0xCD6/0xCD7 (the register space "pm"; made with its index pair when absent).
    static std::shared_ptr<SmbusHostModel> attach(MachineBuilder& builder, const SmbusHostSpec& spec);

    void addDevice(unsigned port, std::uint8_t address, std::shared_ptr<SmbusDevice> device);
    std::uint16_t base(unsigned port) const { return m_spec.bases[port & 1]; }

    // Faults.
    void stuckBusy(bool on = true) { m_stuckBusy = on; }
    void foreignSemaphore(unsigned port, bool on = true) { m_ports[port & 1].foreign = on; }

    // The Linux view of a kernel SMBus driver bound to the function: DRIVER= in its uevent, one i2c-N
    // adapter per port under its sysfs directory (adapters[port] < 0: none) and, with devNodes, the
    // /dev/i2c-N nodes, which the machine serves over this model without any port access.
    void bindKernelDriver(MachineBuilder& builder, const std::string& driver, const int (&adapters)[2],
                          bool devNodes = true);
    // One transfer through an adapter node (SmbusAdapter convention). 0 or errno.
    int adapterTransfer(unsigned port, std::uint8_t address7, bool read, std::uint8_t command, int size,
                        std::uint8_t* data);
    unsigned adapterTransfers() const { return m_adapterTransfers; }

    // What happened: transactions started per port, and whether a port's semaphore is held now.
    unsigned transactions(unsigned port) const { return m_ports[port & 1].started; }
    bool semaphoreHeld(unsigned port) const { return m_ports[port & 1].owned; }

    SmbusHostModel(RegisterSpace& io, const SmbusHostSpec& spec);

private:
    struct Port {
        std::uint8_t status = 0, control = 0, command = 0, address = 0, data0 = 0, data1 = 0;
        std::uint8_t reg0E = 0, semaphoreLow = 0;
        std::vector<std::uint8_t> block;
        std::size_t index = 0;
        unsigned busyLeft = 0;
        unsigned started = 0;
        bool owned = false, foreign = false;
        std::map<std::uint8_t, std::shared_ptr<SmbusDevice>> devices;
    };
    void hookPort(unsigned port);
    std::uint8_t read(unsigned port, unsigned offset);
    void write(unsigned port, unsigned offset, std::uint8_t value);
    void run(Port& p);

    RegisterSpace& m_io;
    SmbusHostSpec m_spec;
    Port m_ports[2];
    bool m_stuckBusy = false;
    std::unique_ptr<SouthBridgePm> m_pm;
    unsigned m_adapterTransfers = 0;
};

// Attaches the hosts of a description's "smbusHosts" entry (a JSON array given as text):
//   [{id, revision, device, function, bases: [port0, port1], busyReads,
//     devices: [{port, address, kind: "spd" | "clockgen", bytes: [...], byteMode, maxBlock}]}]
void loadSmbusHosts(const std::string& jsonArray, MachineBuilder& builder);

} // namespace hvx::platform::sim
