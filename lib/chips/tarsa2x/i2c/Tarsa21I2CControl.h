// The I2C control of the Tarsa2x GPUs: the board's buses as lines 8 and 10 (SVI I2C blocks directly, or
// through the system-management firmware on a secured part or with power management running) and the
// display DDC-VGA bus as line 9; one line selected at a time, each transfer through its engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "controls/I2CControl.h"

class CTarsa21GraphicsDevice;
class I2CControlInterface;

// The SVI I2C engine of register set 0 (line 8, control register 0x16840) or 1 (line 10, 0x16880), and the
// firmware's I2C engine of port 0 (line 8) or 1 (line 10); null when the engine cannot be made.
I2CControlInterface* MakeTarsa2xSviEngine(CTarsa21GraphicsDevice* device, std::uint32_t registerSet);
I2CControlInterface* MakeTarsa2xFirmwareEngine(CTarsa21GraphicsDevice* device, std::uint32_t port);

// Makers of the engines whose classes other parts of the tool provide; a line whose maker is not set has
// no engine (its transfers answer status 8).
struct Tarsa2xI2CEngineMakers {
    // Register set 0 (line 8) or 1 (line 10) of the SVI I2C blocks.
    I2CControlInterface* (*makeSviEngine)(CTarsa21GraphicsDevice* device,
                                          std::uint32_t registerSet) = MakeTarsa2xSviEngine;
    // The firmware's I2C engine of port 0 (line 8) or 1 (line 10).
    I2CControlInterface* (*makeFirmwareEngine)(CTarsa21GraphicsDevice* device,
                                               std::uint32_t port) = MakeTarsa2xFirmwareEngine;
};
Tarsa2xI2CEngineMakers& Tarsa2xI2CEngines();

class CTarsa21I2CControl : public CI2CControl {
public:
    static constexpr std::int32_t NO_LINE = 255;
    static constexpr std::uint32_t DEFAULT_CLOCK_KHZ = 50;

    // Throws std::runtime_error when the device's reference clock is 0.
    CTarsa21I2CControl(CTarsa21GraphicsDevice* device, const std::vector<std::int32_t>* lines,
                       const std::vector<std::int32_t>* allLines);
    ~CTarsa21I2CControl() override;

    void SetI2CClock(std::uint32_t setting) override;
    std::uint32_t GetI2CClock() override { return m_nClock; }
    bool ReadI2CDataFromOffset(std::uint8_t address, std::uint8_t reg, std::uint8_t* buffer, std::uint16_t count,
                               std::uint32_t mode, std::uint32_t* status) override;
    bool FreeBus(std::uint32_t* status) override;
    bool DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                        std::uint32_t* status) override;
    bool DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t mode,
                        std::uint32_t* status) override;
    bool ReadI2CDataFromOffset_eeprom(std::uint8_t address, std::uint16_t offset, std::uint8_t* buffer,
                                      std::uint16_t count, std::uint32_t mode, std::uint32_t* status) override;
    bool SetDDCLine(std::int32_t line) override;
    bool SetDDCLineDebug(std::int32_t line) override;
    bool DC_I2C_Setdata_NVROM(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                              std::uint32_t* status) override;
    bool DC_I2C_Getdata_NVROM(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t mode,
                              std::uint32_t* status) override;
    // No lock is taken: transfers are serialised by the engines.
    bool RequestLock() override { return true; }
    bool ReleaseLock() override { return true; }
    bool ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t* status) override;
    bool WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status) override;

    // The selected line's engine's read and write; the flags of the engine.
    std::uint32_t ReadI2CBytes(std::uint8_t address, std::uint8_t* buffer, std::uint16_t count, std::uint32_t mode);
    std::uint32_t WriteI2CBytes(const std::uint8_t* bytes, std::uint16_t count, std::uint32_t mode);
    bool IsAllowedNVROMSlaveAddr(std::uint8_t address);

    std::int32_t GetTargetLine() const { return m_ulTargetI2CLine; }
    bool HasEngine(std::int32_t line) const { return m_engines.count(line) != 0; }
    bool UsesFirmwareEngines() const { return m_bThroughFirmware; }
    std::uint32_t GetReadTotal() const { return m_nReadBytes; }
    std::uint32_t GetWriteTotal() const { return m_nWriteBytes; }
    const std::vector<std::uint8_t>& GetAllowedNVROMAddresses() const { return m_AllowedNVROMAddresses; }

private:
    void CreateI2CControls();
    I2CControlInterface* SelectedEngine() const;

    CTarsa21GraphicsDevice* m_pTarsaDevice;
    std::map<std::int32_t, std::unique_ptr<I2CControlInterface>> m_engines;
    std::uint32_t m_nReadBytes = 0;
    std::uint32_t m_nWriteBytes = 0;
    std::vector<std::uint8_t> m_AllowedNVROMAddresses;
    std::uint32_t m_nClock = DEFAULT_CLOCK_KHZ;
    std::int32_t m_ulTargetI2CLine = NO_LINE;
    std::uint8_t m_nEepromSlaveAddress = 0xA0;
    bool m_bThroughFirmware = false;
};
