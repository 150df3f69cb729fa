// The firmware software-I2C engines: each transfer is written as a request table (the firmware's table 6),
// run by the power-management firmware and read back with the bytes it received. One design, three
// generations of the firmware's request interface.
#pragma once

#include "access/DevicePorts.h"
#include "controls/i2c/I2CEngine.h"

#include <array>
#include <cstdint>
#include <string>

// The request record, 116 bytes as the firmware lays it out.
struct SwI2cCmd_t {
    std::uint8_t ReadWriteData;
    std::uint8_t CmdConfig; // bit 0 stop after this byte, bit 2 write
};
struct SwI2cRequest_t {
    std::uint8_t I2CcontrollerPort;
    std::uint8_t I2CSpeed;
    std::uint8_t SlaveAddress;
    std::uint8_t NumCmds;
    SwI2cCmd_t SwI2cCmds[24];
};
struct SwI2cRequestExternal_t {
    SwI2cRequest_t SwI2cRequest;
    std::uint8_t Spare[64];
};
static_assert(sizeof(SwI2cRequestExternal_t) == 116, "the firmware's request table is 116 bytes");

constexpr std::uint32_t kSwI2cTable = 6;
constexpr std::uint32_t kSwI2cCommands = 24;
constexpr std::uint8_t kSwI2cCmdWrite = 4;
constexpr std::uint8_t kSwI2cCmdWriteStop = 5;
constexpr std::uint8_t kSwI2cCmdRead = 0;
constexpr std::uint8_t kSwI2cCmdReadStop = 1;

// The frame and request packing the three engines share; a generation gives its name, speed codes and the
// operations it offers.
class CSMUSwI2CControl : public CI2CEngineBase {
public:
    std::uint32_t WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count, std::uint32_t mode,
                            std::uint32_t* done) override;
    std::uint32_t ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                           std::uint32_t* done) override;
    std::uint32_t WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData, std::uint32_t writeCount,
                                   std::uint32_t* writeDone, std::uint8_t* readBuffer, std::uint32_t readCount,
                                   std::uint32_t* readDone, std::uint32_t mode) override;
    bool ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer, std::uint16_t count,
                            std::uint32_t ignored, std::uint32_t* status) override;
    bool WriteDataToOffset(std::uint8_t address, std::uint8_t offset, const std::uint8_t* data, std::uint16_t count,
                           std::uint32_t ignored, std::uint32_t* status) override;
    std::uint32_t ReadI2CDataFromOffset_Eeprom(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                               std::uint32_t ignored, std::uint32_t* done, std::uint32_t offset,
                                               const std::uint32_t* mode) override;

    std::uint32_t GetPort() const { return m_i2cPort; }
    // The request as the last transfer left it (after the firmware's answer).
    const SwI2cRequestExternal_t& Request() const { return m_request; }

protected:
    struct Generation {
        bool combinedWriteRead;     // WriteAndReadData packs both into one request sequence
        bool writeToOffset;         // WriteDataToOffset offered
        bool eeprom;                // ReadI2CDataFromOffset_Eeprom offered
        bool lowerDepthBeforeLine;  // the nested end logs the lowered depth, the outermost end nothing
    };
    CSMUSwI2CControl(hvx::access::GpuDevicePort* device, const char* className, std::uint32_t port,
                     Generation generation);

    bool Acquire() override;
    bool Release() override;
    void LogNestedEnd(std::uint32_t depth) override;
    // The speed code the request carries for a speed in kHz.
    virtual std::uint8_t SpeedCode(std::uint32_t speed) const = 0;

    void I2C_Configure();
    void I2C_SetClock(std::uint32_t speed);
    void I2C_Init();
    std::string Name(const char* member) const { return std::string(m_className) + member; }

private:
    void SetSlaveAddress(std::uint8_t address) { m_request.SwI2cRequest.SlaveAddress = address & 0xFE; }
    void ClearCommands(std::uint32_t from);
    void DumpRequest(const char* direction);
    // Marks the read commands of [from, to) as idle-bus bytes and runs the table; false when the device has
    // no SMC control or the transfer fails.
    bool TransferTable(std::uint32_t readFrom, std::uint32_t readTo);
    std::uint32_t I2C_Transmit(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                               std::uint32_t mode, std::uint32_t* done, std::uint32_t preCommands);
    std::uint32_t I2C_Receive(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                              std::uint32_t* done, std::uint32_t preCommands);
    std::uint32_t I2C_TransmitAndReceive(std::uint8_t address, const std::uint8_t* writeData,
                                         std::uint32_t writeCount, std::uint32_t* writeDone,
                                         std::uint8_t* readBuffer, std::uint32_t readCount,
                                         std::uint32_t* readDone, std::uint32_t mode);

    std::uint32_t m_i2cPort;
    Generation m_generation;
    SwI2cRequestExternal_t m_request{};
};

// Tarsa2x and Tarsa3x firmware: speed always 100 kHz.
class CSMU1107I2CControl : public CSMUSwI2CControl {
public:
    CSMU1107I2CControl(hvx::access::GpuDevicePort* device, std::uint32_t port);
    std::uint32_t SetI2CClock(std::uint32_t speed) override;

protected:
    std::uint8_t SpeedCode(std::uint32_t speed) const override;
};

// KZ200 and KZ300 firmware: 100, 400 or 1000 kHz, applied at the next start.
class CSMU13I2CControl : public CSMUSwI2CControl {
public:
    CSMU13I2CControl(hvx::access::GpuDevicePort* device, std::uint32_t port);
    std::uint32_t SetI2CClock(std::uint32_t speed) override;

protected:
    std::uint8_t SpeedCode(std::uint32_t speed) const override;
};

// Tarsa4x firmware: 50, 100, 400, 1000 or 2000 kHz, applied at once.
class CSMU14I2CControl : public CSMUSwI2CControl {
public:
    CSMU14I2CControl(hvx::access::GpuDevicePort* device, std::uint32_t port);
    std::uint32_t SetI2CClock(std::uint32_t speed) override;

protected:
    std::uint8_t SpeedCode(std::uint32_t speed) const override;
};
