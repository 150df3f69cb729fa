// Quantities read through the flat interface with the device's first-generation handle: voltage and
// current rails, external sensors, fan duty and speed, clock counters, on-die sensors and temperatures
// by public id.
#pragma once

#include "thermal/ThermalBase.h"

#include <stdexcept>

#include "api/Vestrel.h"

// Quantities that count how often their value changes (by more than 0.0001) and summarise that way.
class CTSChangeCounting : public CThermalBase {
public:
    void ResetStatistics() override;
    void PrintSummaryCSVHeader(std::FILE* file) override;
    void PrintSummaryCSV(std::FILE* file) override;
    void PrintSummary(std::FILE* file) override;
    int GetSwitchingCount() const { return m_nSwitching; }

protected:
    CTSChangeCounting(CAbstractListUI* list, const std::string& label, const std::string& unit, std::uint32_t category,
                      int index, DeviceData* device)
        : CThermalBase(list, label, unit, category, index), m_pDevice(device)
    {
    }
    // Takes a new value into the current value and the change count.
    void Track(float value);

    DeviceData* m_pDevice;
    int m_nSwitching = 0;
    bool m_bFirstSample = true;
    float m_fLast = 0;
};

class CTSVoltage : public CTSChangeCounting {
public:
    CTSVoltage(CAbstractListUI* list, int index, DeviceData* device, std::int32_t railType, const std::string& name);
    bool Detect() override;
    void Sample(std::FILE* file) override;

private:
    std::int32_t m_nRailType;
    std::uint32_t m_nCapability = 0;
    std::uint32_t m_nRail = 0;
};

class CTSCurrent : public CTSChangeCounting {
public:
    CTSCurrent(CAbstractListUI* list, int index, DeviceData* device, std::int32_t currentType, const std::string& name);
    bool Detect() override;
    void Sample(std::FILE* file) override;

private:
    std::int32_t m_nRail;
};

class CTSExtTemp : public CTSChangeCounting {
public:
    CTSExtTemp(CAbstractListUI* list, int index, DeviceData* device, std::int32_t location, std::int32_t sensorIndex,
               const std::string& name);
    bool Detect() override;
    void Sample(std::FILE* file) override;

private:
    bool Read(double& value);
    std::int32_t m_nLocation;
    std::int32_t m_nSensorType;
    std::int32_t m_nSensorIndex;
};

class CTSPWM : public CTSChangeCounting {
public:
    CTSPWM(CAbstractListUI* list, int index, DeviceData* device, std::int32_t fanType, const std::string& name);
    bool Detect() override;
    void Sample(std::FILE* file) override;

private:
    std::int32_t m_nFanType;
};

class CTSFanRPM : public CTSChangeCounting {
public:
    CTSFanRPM(CAbstractListUI* list, int index, DeviceData* device);
    bool Detect() override;
    void Sample(std::FILE* file) override;
};

class CTSMultimediaClock : public CTSChangeCounting {
public:
    static constexpr std::size_t kNameLength = 256;
    CTSMultimediaClock(CAbstractListUI* list, int index, DeviceData* device, std::int32_t kind,
                       const std::string& name);
    bool Detect() override;
    void Sample(std::FILE* file) override;
    std::uint16_t GetCounterIndex() const { return m_nCounter; }

private:
    std::int32_t m_nKind;
    std::uint16_t m_nCounter = 0;
};

// On-die thermal sensors by TS_TYPE 0..88.
class CTSInternalTCON : public CThermalBase {
public:
    CTSInternalTCON(CAbstractListUI* list, int index, DeviceData* device, std::int32_t type);
    CTSInternalTCON(CAbstractListUI* list, int index, DeviceData* device, std::int32_t type, const std::string& name);
    bool Detect() override;
    void Sample(std::FILE* file) override;
    // The public temperature id of a TS_TYPE; throws std::out_of_range for another value.
    static std::uint32_t TsTypeToTempID(std::int32_t type);
    static const char* TconName(std::int32_t type); // null outside 0..88

private:
    DeviceData* m_pDevice;
    std::int32_t m_nType;
};

// A temperature by public temperature id (ids 200..203: memory stacks, unit-less codes).
class CTSVestRel : public CThermalBase {
public:
    CTSVestRel(CAbstractListUI* list, int index, DeviceData* device, std::uint32_t id, const std::string& name);
    void SetEnabled(bool enabled) override;
    bool Detect() override;
    void Sample(std::FILE* file) override;

private:
    DeviceData* m_pDevice;
    std::uint32_t m_nId;
};
