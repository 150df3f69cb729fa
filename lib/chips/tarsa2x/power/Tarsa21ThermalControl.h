// The thermal control of the four Tarsa2x GPUs: the LM63-class probe, the firmware fan query, the TMON fuse
// state, the on-die sensor readings with their floor plan, the hardware minimum/maximum and the fan.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chips/tarsa2x/Tarsa21TemperatureSeam.h"
#include "controls/I2CThermalControl.h"

class CExternalThermControl;

class CTarsa21ThermalControl : public CI2CThermalControl, public ITarsa21TemperatureCodes {
public:
    // Thermal registers (dword indexes).
    static constexpr std::uint32_t REG_TMON0_RDI = 0x1660D;
    static constexpr std::uint32_t REG_TMON0_INTERNAL = 0x1662D;
    static constexpr std::uint32_t REG_PAUSE = 0x1662E;
    static constexpr std::uint32_t REG_TMON1_RDI = 0x16631;
    static constexpr std::uint32_t REG_TMON1_INTERNAL = 0x16651;
    static constexpr std::uint32_t REG_CTF = 0x1665E;
    static constexpr std::uint32_t REG_BLOCK_TEMPS = 0x1665F;
    static constexpr std::uint32_t REG_MIN_MAX = 0x16660;
    static constexpr std::uint32_t REG_OFFSET_TEMP = 0x16602;
    static constexpr std::uint32_t REG_TMON_FUSE = 0x16674;
    static constexpr std::uint32_t REG_SCALE = 0x16675;
    static constexpr std::uint32_t REG_FUSED = 0x174F5;
    // Fan registers.
    static constexpr std::uint32_t REG_FAN_DUTY = 0x16667;
    static constexpr std::uint32_t REG_FAN_LIMITS = 0x16668;
    static constexpr std::uint32_t REG_FAN_MODE = 0x16669;
    static constexpr std::uint32_t REG_FAN_EDGES = 0x1666A;
    static constexpr std::uint32_t REG_FAN_PERIOD = 0x1666B;
    // Firmware test messages.
    static constexpr std::uint32_t MSG_FORCE_FAN_PWM = 0x1B;
    static constexpr std::uint32_t MSG_UNFORCE_FAN_PWM = 0x1C;
    static constexpr std::uint32_t MSG_RUNNING_FEATURES_HIGH = 0x2F;

    explicit CTarsa21ThermalControl(CGraphicsDevice* device);
    ~CTarsa21ThermalControl() override;

    bool AllowsExternalParameters() override { return true; }
    bool IsRDIExposeExternalSupported() override;
    std::int32_t GetRPMs() override;
    bool GetManualRPMControl() override { return ManualRPMControl; }
    bool SetManualRPMControl(bool on) override;
    std::uint32_t GetFanSpeedSetting() override;
    // Refuses more than 100 % with an Error line: nothing written or sent.
    bool SetFanSpeedSetting(std::uint8_t percent) override;
    bool GetFanEdgePerRevolution(std::int32_t* edges) override;
    // Refuses edges outside 1..8 with an Error line.
    bool SetFanEdgePerRevolution(std::int32_t edges) override;
    bool IsTempMinMaxAvailable() override { return TempMinMaxSupported; }
    void ResetTempMinMax() override;
    double GetTempMin() override;
    double GetTempMax() override;
    std::int32_t GetThermalItemCount() override { return 64; }
    bool ThermalSensorSupported(THERMAL_SENSOR_TYPE sensor) override;
    bool ThermalSensorValid(THERMAL_SENSOR_TYPE sensor) override;
    bool GetThermalSensorReading(THERMAL_SENSOR_TYPE sensor, double* value) override;
    std::uint32_t GetExtSensorCount() override { return static_cast<std::uint32_t>(ExternalSensors.size()); }
    bool GetExtSensorReading(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, double* celsius) override;
    bool GetExtSensorName(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, std::string* name) override;
    // 1 when the thermal monitors are not fused (0x174F5 bit 22 clear), read once.
    std::int32_t GetThermalStateBit() override { return static_cast<std::int32_t>(IsTMONNotFused()); }
    // Data-agent mode: on-die readings come from the device's data agent.
    void SetTMONReadModeAveraged(bool averaged) override { SetDataAgentMode(averaged); }
    bool IsChipDimensionSupported() override { return true; }
    bool GetChipDimension(double* xMin, double* yMin, double* xMax, double* yMax) override;
    // The floor-plan position; false with 0.0, 0.0 for a type without one.
    bool GetSensorLocation(std::uint32_t sensor, double* x, double* y) override;
    bool IsSensorMapSupported() override { return true; }
    // Replaces the type by the CTF RDI sensor's type; false for an index above 63.
    virtual bool GetCTFRDISensor(THERMAL_SENSOR_TYPE* sensor);

    // The thermal-monitor data interface: the chip's built-in layout, every variable read live.
    bool IsDataInterfaceSupported() override { return true; }
    bool StartTMONDataInterface() override;
    bool GetConfigStructure(char* errorBuffer) override;
    bool GetVariableValue(std::int32_t index, float* value) override;
    bool GetVariableValueString(std::int32_t index, char* buffer,
                                std::size_t capacity = hvx::data::kValueTextCapacity) override;
    // The sensor type a variable's group and parameter labels name; THERMAL_SENSOR_NONE when none.
    static THERMAL_SENSOR_TYPE LookupSensorType(const std::string& group, const std::string& parameter);

    bool ConvertTemperatureCode(std::uint32_t code, double* celsius) override;
    double ConvertTemperatureCode(std::uint32_t code) const;
    bool GetThermalSensorReadingDirect(THERMAL_SENSOR_TYPE sensor, double* value);
    std::uint32_t IsTMONNotFused();
    bool SetDataAgentMode(bool on);
    bool GetDataAgentMode() const { return DataAgentMode; }

    bool IsTMONOk(int monitor) const { return TMONOk[monitor & 1]; }
    bool GetTempScale() const { return TempScale; }
    std::uint32_t GetReferenceClockValue() const { return ReferenceClock; }
    bool IsFirmwareFanPath() const { return m_bFirmwareFanControlSupported; }
    bool HasThermalDiode() const { return TDiodeSensor != nullptr; }
    const std::vector<std::string>& GetExternalSensorLabels() const { return ExternalSensorLabels; }
    std::int32_t GetDDCLine() const { return DDCLine; }
    void SetMinFanSpeedPercent(std::uint32_t percent) { MinFanSpeedPercent = percent; }
    // The floor plan: every on-die type the chip has, with its position where one is known.
    const std::map<std::int32_t, std::optional<std::pair<double, double>>>& GetSensorLocationMap() const
    {
        return SensorLocationMap;
    }

protected:
    bool ProbeLM63();
    // The board's thermal-diode chip and board sensors on line 10, by chip and board id.
    bool InitTdiodes();
    bool InitExternalThermalSensors();
    std::string BoardId();
    bool SendFirmware(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result);
    // Bit 0 (fan) or bit 1 (thermal) of the firmware's high running-feature word.
    bool FirmwareFeatureHigh(std::uint32_t bit);
    bool Gradient(THERMAL_SENSOR_TYPE sensor, double* value);
    bool MemVRTemperature(THERMAL_SENSOR_TYPE sensor, double* value);
    bool CalibratedTemperature(double* value);
    // One variable's reading by its labels; false when its sensor is absent or fails.
    bool ReadVariable(const VariableDescriptor& descriptor, double* reading);
    std::uint32_t Read(std::uint32_t index);
    void Write(std::uint32_t index, std::uint32_t value);

    bool TMONOk[2] = {true, true};
    bool TempMinMaxSupported = false;
    std::uint32_t ReferenceClock = 0;
    bool TempScale = false;
    bool m_bFirmwareFanControlSupported = false;
    bool ThermalDetectionDone = false;
    bool DataAgentMode = false;
    std::int32_t DDCLine = -1;
    std::uint8_t LM6xAddress = 0;
    std::uint32_t MinFanSpeedPercent = 20;
    std::unique_ptr<CExternalThermControl> TDiodeSensor;
    std::vector<std::unique_ptr<CExternalThermControl>> ExternalSensors;
    // Per entry of ExternalSensors: its part and 8-bit address as the layouts name it ("MAX31875_94").
    std::vector<std::string> ExternalSensorLabels;
    std::unique_ptr<CExternalThermControl> MemVRSensor0;
    std::unique_ptr<CExternalThermControl> MemVRSensor1;
    std::map<std::int32_t, std::optional<std::pair<double, double>>> SensorLocationMap;
    std::uint32_t SavedFanPwmMode = 0;
    bool FanPwmModeSaved = false;
    std::uint32_t TMONNotFusedCache = 0;
    bool TMONNotFusedValid = false;
    std::optional<bool> RDIExposeExternal;
};

namespace hvx::chips::tarsa2x {
// The floor plan of the chip (0 Tarsa21 .. 3 Tarsa24): every on-die sensor type, with the positions known.
std::map<std::int32_t, std::optional<std::pair<double, double>>> ThermalFloorPlan(int chip);
} // namespace hvx::chips::tarsa2x
