// The thermal control base as far as the I2C thermal and fan control needs it: the detection and
// capability flags and the temperature and fan operations. The firmware data interfaces extend it with
// their sensor trees.
#pragma once

#include <cstdint>

class CGraphicsDevice;

class CThermalControl {
public:
    // Clears every flag.
    explicit CThermalControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CThermalControl();
    CThermalControl(const CThermalControl&) = delete;
    CThermalControl& operator=(const CThermalControl&) = delete;

    // Base: 0.0 and false.
    virtual bool GetRemoteTemperature(double* celsius);
    virtual bool GetSecondaryRemoteTemperature(double* celsius);
    // Base: 0.
    virtual std::int32_t GetRPMs();
    virtual bool GetManualRPMControl() { return ManualRPMControl; }
    virtual bool SetManualRPMControl(bool on);
    // Duty in percent; base 0.
    virtual std::uint32_t GetFanSpeedSetting();
    virtual void SetFanSpeedSetting(std::uint8_t percent);

    bool IsLM64Detected() const { return LM64Detected; }
    bool IsEMC2103Detected() const { return EMC2103Detected; }
    bool IsLM6xDetected() const { return LM6xDetected; }
    bool IsThermalControlSupported() const { return ThermalControlSupported; }
    bool IsFanControlSupported() const { return FanControlSupported; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
    bool LM64Detected = false;
    bool EMC2103Detected = false;
    bool LM6xDetected = false;
    bool ThermalControlSupported = false;
    bool TemperatureReadable = false;
    bool FanControlSupported = false;
    bool FanSpeedReadable = false;
    bool ManualRPMControl = false;
};
