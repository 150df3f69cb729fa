// One of the chip's SVI I2C controllers (a DesignWare APB I2C master) driven through MMIO registers. The
// power-management firmware shares the controller: around each use the engine borrows the bus from the
// firmware through the device's SMC control and gives it back.
#pragma once

#include "access/DevicePorts.h"
#include "controls/i2c/I2CEngine.h"

#include <cstdint>

// Dword indexes of the controller's registers; the byte offset from the control register is given.
struct SVII2CStandardRegisters {
    std::uint32_t enable = 0;        // 0x6C: 0 disable, 1 enable, 1 then 3 abort
    std::uint32_t enableStatus = 0;  // 0x9C: bit 0 still enabled
    std::uint32_t control = 0;       // 0x00
    std::uint32_t spikeLength = 0;   // 0xA0
    std::uint32_t sclHighCount = 0;  // 0x14 (fast mode 0x1C)
    std::uint32_t sclLowCount = 0;   // 0x18 (fast mode 0x20)
    std::uint32_t sdaHold = 0;       // 0x7C
    std::uint32_t extra = 0;         // outside the controller's map
};
struct SVII2CTransferRegisters {
    std::uint32_t targetAddress = 0;   // 0x04
    std::uint32_t dataCommand = 0;     // 0x10: bit 8 read, bit 9 stop
    std::uint32_t interruptStatus = 0; // 0x2C: bit 6 transmit abort
    std::uint32_t status = 0;          // 0x70: bit 2 transmit FIFO empty, bit 3 receive FIFO not empty
    std::uint32_t clearActivity = 0;   // 0x5C: bit 0 bus activity
    std::uint32_t abortSource = 0;     // 0x80: bit 0 address NAK, bit 3 data NAK
    std::uint32_t clearInterrupts = 0; // 0x40: read to clear
};

// The register groups of a controller whose control register is at dword index `control`, with the extra
// register at its own index. fastMode gives the fast-mode SCL counts (0x1C/0x20) instead of 0x14/0x18.
SVII2CStandardRegisters SVII2CStandardAt(std::uint32_t control, std::uint32_t extra, bool fastMode = false);
SVII2CTransferRegisters SVII2CTransferAt(std::uint32_t control);

class CSVII2CControl : public CI2CEngineBase {
public:
    static constexpr std::uint32_t kSpeed = 100;
    static constexpr unsigned kActivityReads = 1024;
    // Deadlines on the platform clock: per byte sent and per byte received; the status is read every
    // kStatusPollUs.
    static constexpr std::uint64_t kTransmitDeadlineUs = 20000;
    static constexpr std::uint64_t kReceiveDeadlineUs = 100000;
    static constexpr std::uint64_t kStatusPollUs = 10;
    // The flag of an abort that is not a NAK.
    static constexpr std::uint32_t kAbort = 16;

    CSVII2CControl(hvx::access::GpuDevicePort* device, SVII2CStandardRegisters standard,
                   SVII2CTransferRegisters transfer);
    CSVII2CControl(hvx::access::GpuDevicePort* device, SVII2CStandardRegisters standard,
                   SVII2CTransferRegisters transfer, SVII2CStandardRegisters fastMode);

    std::uint32_t SetI2CClock(std::uint32_t speed) override;
    std::uint32_t WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count, std::uint32_t mode,
                            std::uint32_t* done) override;
    std::uint32_t ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                           std::uint32_t* done) override;
    std::uint32_t WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData, std::uint32_t writeCount,
                                   std::uint32_t* writeDone, std::uint8_t* readBuffer, std::uint32_t readCount,
                                   std::uint32_t* readDone, std::uint32_t mode) override;
    bool ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer, std::uint16_t count,
                            std::uint32_t ignored, std::uint32_t* status) override;
    std::uint32_t ReadI2CDataFromOffset_Eeprom(std::uint8_t, std::uint8_t*, std::uint32_t, std::uint32_t,
                                               std::uint32_t*, std::uint32_t, const std::uint32_t*) override
    {
        return 0;
    }

    // True when the firmware's bus grant is skipped (the device runs the Gavrel mode its table names).
    bool FirmwareBypass() const { return m_firmwareBypass; }

protected:
    bool Acquire() override;
    bool Release() override;

private:
    std::uint32_t Read(std::uint32_t index) { return m_port->MMRegRead32(index); }
    void Write(std::uint32_t index, std::uint32_t value) { m_port->MMRegWrite32(index, value); }
    void SetEnable(std::uint32_t value) { Write(m_standard.enable, value); }
    void ClearInterrupts() { Read(m_transfer.clearInterrupts); }
    void SetTargetAddress(std::uint8_t address) { Write(m_transfer.targetAddress, (address >> 1) & 0x7F); }
    void ClearExtraRegister();
    void I2C_Abort();
    bool WaitBusIdle();
    bool InitController();
    void I2C_SetClock(std::uint32_t speed);
    std::uint32_t WaitTransmitDone();
    std::uint32_t WaitReceiveData();
    std::uint32_t I2C_Transmit(std::uint8_t address, const std::uint8_t* data, std::uint32_t count, std::uint32_t mode,
                               std::uint32_t* done);
    std::uint32_t I2C_Receive(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                              std::uint32_t* done);

    SVII2CStandardRegisters m_standard;
    SVII2CTransferRegisters m_transfer;
    SVII2CStandardRegisters m_fastMode;
    bool m_firmwareBypass = false;
};
