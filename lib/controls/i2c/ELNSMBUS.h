// The south bridge's SMBus host controller: its PCI function on bus 0, a port's I/O window and the
// transactions run on it by polled port I/O.
#pragma once

#include "controls/i2c/SMBUS.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hvx::platform {
class SmbusAdapter;
}

class CELNSMBUS : public CSMBUS {
public:
    // Port 0 or 1. Throws std::out_of_range for another port, std::runtime_error when no recognised
    // controller is found, when the port has no I/O window, or when a kernel driver owns the controller.
    // With a kernel driver bound to the controller, every transaction runs through that driver's I2C
    // adapter node for the port and no port is touched; without such a node the port is left out.
    explicit CELNSMBUS(int port);
    ~CELNSMBUS() override;

    bool BlockReadOnce(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t length) override;
    bool BlockWriteOnce(std::uint8_t command, const std::uint8_t* data, std::uint8_t address,
                        std::uint8_t length) override;
    bool BlockWrite(std::uint8_t command, const std::uint8_t* data, std::uint8_t address, std::uint8_t count) override;
    bool BlockRead(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t count) override;
    bool WordDataWrite(std::uint8_t command, std::uint16_t value, std::uint8_t address) override;
    bool WordDataRead(std::uint8_t command, std::uint16_t* value, std::uint8_t address) override;
    bool ByteDataWrite(std::uint8_t command, std::uint8_t value, std::uint8_t address) override;
    bool ByteDataRead(std::uint8_t command, std::uint8_t* value, std::uint8_t address) override;
    bool ByteWrite(std::uint8_t value, std::uint8_t address) override;
    bool ByteRead(std::uint8_t* value, std::uint8_t address) override;
    bool QuickWrite(std::uint8_t address) override;
    bool QuickRead(std::uint8_t address) override;
    bool SelectPort(int port) override;
    bool WriteReg0E(std::uint8_t value) override;
    bool ReadReg0E(std::uint8_t* value) override;

    std::uint16_t GetIOBase() const { return m_ioBase; }
    int GetPort() const { return m_port; }
    // 0 for the oldest controllers, else 1..5 (see the detection table in the source).
    int GetKind() const;
    std::uint8_t GetDevFn() const { return m_devfn; }
    // True when the transactions go through a kernel driver's adapter.
    bool UsesKernelAdapter() const { return m_adapter != nullptr; }

    // Bound of every poll and of the semaphore claim.
    static constexpr int kMaxPolls = 5000;

private:
    struct Single; // one non-block transaction's shape
    bool RunSingle(const Single& t, std::uint8_t command, std::uint8_t address, std::uint8_t* data0,
                   std::uint8_t* data1);
    bool AcquireBus();
    void ReleaseBus();
    bool WaitForCompletion();
    bool WaitNotBusy();
    bool Start();
    bool ReadBlockChunk(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t length,
                        std::uint8_t* count);
    bool WriteBlockChunk(std::uint8_t command, const std::uint8_t* data, std::uint8_t address, std::uint8_t length);
    bool HasKind() const { return m_kind1 || m_kind2 || m_kind3 || m_kind4 || m_kind5; }
    std::uint8_t Reg(unsigned offset);
    void SetReg(unsigned offset, std::uint8_t value);
    std::uint8_t Pm(std::uint8_t index);
    void PmSetBit(std::uint8_t index, std::uint8_t bit);

    std::uint16_t m_ioBase = 0;
    int m_port = 0;
    bool m_inUse = false;
    bool m_kind1 = false, m_kind2 = false, m_kind3 = false, m_kind4 = false, m_kind5 = false;
    std::uint8_t m_devfn = 0;
    std::unique_ptr<hvx::platform::SmbusAdapter> m_adapter;

    void OpenKernelAdapter(const std::string& driver);
    bool AdapterTransfer(bool read, std::uint8_t address, std::uint8_t command, int size, std::uint8_t* data);
};

// The kernel driver bound to PCI function 00:dev.fn of segment 0 (its name), or empty when none.
std::string BoundKernelDriver(std::uint8_t devfn);
