// Register access to temperature-sensor chips on a GPU's I2C line over the first-generation I2C entry
// points: a bus object per device and the LM63-compatible, TMP102 and TMP4xx chip classes on it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "api/Vestrel.h"

// One device's I2C bus; every operation is one flat call (true when it answered 0).
class CELNDG_I2C {
public:
    explicit CELNDG_I2C(DeviceData* device) : m_pDevice(device) {}
    virtual ~CELNDG_I2C() = default;
    virtual bool Read(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t width);
    // data[0] the chip address, data[1] the register.
    virtual bool Write(std::uint16_t count, std::uint8_t* data, std::uint32_t width);
    // The line id's engine line; the line ids without one (0 and the software lines 5..8) answer false
    // without any call.
    virtual bool SelectLine();
    virtual bool FreeBus();
    virtual std::uint32_t GetLastStatus() { return m_nLastStatus; }
    virtual bool SetClock(std::uint32_t clock);
    virtual std::uint32_t GetClock();
    virtual bool RequestLock();
    virtual bool ReleaseLock();

    bool SetLineId(std::uint32_t lineId)
    {
        m_nLineId = lineId;
        return true;
    }
    std::uint32_t GetLineId() const { return m_nLineId; }
    // "DDC NONE" ... "SCL1SCA1 I2C"; an id above 14 reads "DDC NONE".
    static const char* GetLineName(std::uint32_t lineId);

protected:
    std::uint32_t m_nLineId = 0;
    DeviceData* m_pDevice;
    std::uint32_t m_nLastStatus = 0;
};

// LM63-compatible registers (LM96163, EMC1414).
class CELNDG_I2C_LM63_compatible {
public:
    CELNDG_I2C_LM63_compatible(CELNDG_I2C* bus, std::uint32_t lineId, std::uint8_t address, std::uint8_t expectedId)
        : m_pBus(bus), m_nLineId(lineId), m_nAddress(address), m_nExpectedId(expectedId)
    {
    }
    virtual ~CELNDG_I2C_LM63_compatible() = default;
    virtual bool Detect() { return DetectAt(0xFE); }
    virtual bool DetectAt(std::uint8_t reg);
    // Under the bus lock: the register pointer, then one byte.
    bool ReadRegister(std::uint8_t reg, std::uint8_t& value);
    bool WriteRegister(std::uint8_t reg, std::uint8_t value);
    static float GetFraction(std::uint8_t low) { return (low >> 5) * 0.125f; }
    CELNDG_I2C* GetBus() const { return m_pBus; }

private:
    CELNDG_I2C* m_pBus;
    std::uint32_t m_nLineId;
    std::uint8_t m_nAddress;
    std::uint8_t m_nExpectedId;
};

class CELNDG_I2C_TMP102 {
public:
    CELNDG_I2C_TMP102(CELNDG_I2C* bus, std::uint32_t lineId, std::uint8_t address);
    virtual ~CELNDG_I2C_TMP102() = default;
    virtual bool Detect();
    // Reads at bus clock setting 1 and puts the previous setting back right after the read.
    bool ReadRegister(std::uint8_t reg, std::uint8_t* twoBytes);
    bool WriteRegister(std::uint8_t reg, const std::uint8_t* twoBytes);
    bool ReadTemperature(double& value);

private:
    CELNDG_I2C* m_pBus;
    std::uint32_t m_nLineId;
    std::uint8_t m_nAddress;
    std::uint32_t m_nClock = 0;
};

class CELNDG_I2C_TMP4xx {
public:
    // Model 0: the model is read from register 0xFF and its registers taken from the table.
    CELNDG_I2C_TMP4xx(CELNDG_I2C* bus, std::uint32_t lineId, std::uint8_t address, std::uint8_t model = 0);
    virtual ~CELNDG_I2C_TMP4xx() = default;
    virtual bool Detect();
    bool ReadRegister(std::uint8_t reg, std::uint8_t& value);
    bool WriteRegister(std::uint8_t reg, std::uint8_t value);
    void SetModel(std::uint8_t model);
    bool ReadTemperature(double& value);
    std::uint8_t GetModel() const { return m_nModel; }
    std::pair<std::uint8_t, std::uint8_t> GetRegisters() const { return {m_nHigh, m_nLow}; }

private:
    CELNDG_I2C* m_pBus;
    std::uint32_t m_nLineId;
    std::uint8_t m_nAddress;
    std::uint8_t m_nModel;
    std::map<std::uint8_t, std::pair<std::uint8_t, std::uint8_t>> m_models;
    std::uint8_t m_nHigh = 0;
    std::uint8_t m_nLow = 0;
};
