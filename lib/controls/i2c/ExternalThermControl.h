// Temperature-sensor chips on a GPU board's I2C line: LM96163, EMC1412/EMC1414, TMP102, TMP4xx and
// MAX31875. Every bus step asks the device for its I2C control first.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CGraphicsDevice;
class CI2CControl;

class CExternalThermControl {
public:
    virtual ~CExternalThermControl() = default;
    // True when the chip answers as the part the class reads.
    virtual bool Detect() = 0;
    // Degrees Celsius; false when it cannot be read.
    virtual bool GetTemperature(double& value) = 0;
    virtual bool GetSensorName(std::string&) { return false; }
    virtual bool SetRemoteOffset(double) { return false; }
};

// Shared bus steps of the sensors (device, line, address).
class CI2CSensorBase : public CExternalThermControl {
protected:
    CI2CSensorBase(CGraphicsDevice* device, std::int32_t line, std::uint8_t address)
        : m_pDevice(device), m_nLine(line), m_nAddress(address)
    {
    }
    CI2CControl* Control() const;
    // Selects the line, reads count bytes of register `reg`, fetches the transfer status; the read's result.
    bool ReadRegister(std::uint8_t reg, std::uint8_t* buffer, std::uint16_t count);

    CGraphicsDevice* m_pDevice;
    std::int32_t m_nLine;
    std::uint8_t m_nAddress;
};

class CThermalLM96163Control : public CI2CSensorBase {
public:
    CThermalLM96163Control(CGraphicsDevice* device, std::int32_t line, std::uint8_t address)
        : CI2CSensorBase(device, line, address)
    {
    }
    bool Detect() override;
    bool GetTemperature(double& value) override;
    // Writes the remote offset registers 0x11/0x12 in eighths of a degree.
    bool SetRemoteOffset(double offset) override;

private:
    bool m_bDetected = false;
};

class CTHermalEMC1414Control : public CI2CSensorBase {
public:
    CTHermalEMC1414Control(CGraphicsDevice* device, std::int32_t line, std::uint8_t address, const std::string& name)
        : CI2CSensorBase(device, line, address), m_name(name)
    {
    }
    bool Detect() override;
    bool GetTemperature(double& value) override;
    bool GetSensorName(std::string& name) override;

private:
    bool m_bDetected = false;
    std::string m_name;
};

// TMP102 and MAX31875: two-byte registers read at I2C clock setting 1, the previous setting put back
// right after each read.
class CTwoByteSensor : public CI2CSensorBase {
protected:
    using CI2CSensorBase::CI2CSensorBase;
    bool ReadSensorRegister(std::uint8_t reg, std::uint8_t* buffer);
    std::uint32_t m_nReserved = 0;
};

class CTHermalTMP102Control : public CTwoByteSensor {
public:
    CTHermalTMP102Control(CGraphicsDevice* device, std::int32_t line, std::uint8_t address)
        : CTwoByteSensor(device, line, address)
    {
    }
    bool Detect() override;
    bool GetTemperature(double& value) override;
};

class CTHermalMAX31875Control : public CTwoByteSensor {
public:
    CTHermalMAX31875Control(CGraphicsDevice* device, std::int32_t line, std::uint8_t address)
        : CTwoByteSensor(device, line, address)
    {
    }
    bool Detect() override;
    bool GetTemperature(double& value) override;
};

class CTHermalTMP4XXControl : public CI2CSensorBase {
public:
    // Device id 0: the id is read from the chip (register 0xFF) and its channel registers taken from the
    // table; an id the table lacks is never detected.
    CTHermalTMP4XXControl(CGraphicsDevice* device, std::int32_t line, std::uint8_t address, std::uint8_t deviceId);
    bool Detect() override;
    bool GetTemperature(double& value) override;
    // Looks up the channel registers of an id and stores them; false for an id the table lacks.
    bool SetRegistersFor(std::uint8_t deviceId);
    std::uint8_t GetDeviceId() const { return m_nDeviceId; }

private:
    bool ReadSensorRegister(std::uint8_t reg, std::uint8_t& value);
    std::uint32_t m_nReserved = 0;
    std::uint8_t m_nDeviceId;
    std::map<std::uint8_t, std::pair<std::uint8_t, std::uint8_t>> m_channels;
    std::uint8_t m_nHighRegister = 0;
    std::uint8_t m_nLowRegister = 0;
    bool m_bRegistersSet = false;
};
