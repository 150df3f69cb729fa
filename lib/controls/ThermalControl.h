// The thermal control base: temperature, sensor and fan operations with the capability flags, and the
// thermal-monitor data interface whose readings the chip controls take live when a value is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/DataLayout.h"

class CGraphicsDevice;

class CThermalControl {
public:
    // Sensors of the temperature entry points; 1167 is none.
    enum THERMAL_SENSOR_TYPE : std::int32_t {
        THERMAL_SENSOR_FIRST = 0,
        THERMAL_SENSOR_LAST = 1166,
        THERMAL_SENSOR_NONE = 1167,
    };
    using TMON_PARAMETER_PAIR = DataParameterPair;

    // Clears every flag.
    explicit CThermalControl(CGraphicsDevice* device);
    CThermalControl(const CThermalControl&) = delete;
    CThermalControl& operator=(const CThermalControl&) = delete;

    // Virtual operations in declaration order.
    virtual ~CThermalControl();
    virtual void NoOperation();
    virtual bool IsLM64Detected() { return LM64Detected; }
    virtual bool IsEMC2103Detected() { return EMC2103Detected; }
    virtual bool IsLM6xDetected() { return LM6xDetected; }
    virtual bool IsKind9DeviceDetected() { return Kind9DeviceDetected; }
    virtual bool GetRemoteTemperature(double* celsius) = 0;
    // Base: 0.0 and false.
    virtual bool GetSecondaryRemoteTemperature(double* celsius);
    virtual bool AllowsExternalParameters();
    virtual bool IsRDIExposeExternalSupported();
    virtual bool IsTMONMinMaxSupported();
    virtual bool IsThermalControlSupported() { return ThermalControlSupported; }
    virtual std::int32_t GetRPMs() = 0;
    virtual bool IsDataInterfaceSupported();
    virtual bool StartTMONDataInterface();
    virtual bool GetManualRPMControl() = 0;
    virtual bool SetManualRPMControl(bool on) = 0;
    // Duty in percent.
    virtual std::uint32_t GetFanSpeedSetting() = 0;
    virtual bool SetFanSpeedSetting(std::uint8_t percent) = 0;
    virtual bool IsFanControlSupported() { return FanControlSupported; }
    virtual bool IsTSSFanControlSupported() { return TSSFanControlSupported; }
    virtual bool IsFirmwareFanControlSupported() { return FirmwareFanControlSupported; }
    virtual bool IsI2CFanControlSupported() { return I2CFanControlSupported; }
    virtual bool GetFanEdgePerRevolution(std::int32_t* edges);
    virtual bool SetFanEdgePerRevolution(std::int32_t edges);
    virtual bool IsTempMinMaxAvailable();
    virtual void ResetTempMinMax();
    virtual double GetTempMin();
    virtual double GetTempMax();
    virtual bool GetTMonControlCapabilities(std::int32_t tmon, std::int32_t* capabilities);
    virtual bool GetTMonControlStatus(std::int32_t tmon, std::int32_t control, bool* value);
    virtual bool SetTMonControlStatus(std::int32_t tmon, std::int32_t control, bool value);
    virtual std::int32_t GetThermalItemCount();
    virtual bool ThermalSensorSupported(THERMAL_SENSOR_TYPE sensor);
    virtual bool ThermalSensorValid(THERMAL_SENSOR_TYPE sensor);
    // Base: throws std::runtime_error "GetThermalSensorReading() not implemented".
    virtual bool GetThermalSensorReading(THERMAL_SENSOR_TYPE sensor, double* value);
    virtual std::uint32_t GetExtSensorCount();
    virtual bool GetExtSensorReading(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, double* celsius);
    virtual bool GetExtSensorName(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, std::string* name);
    virtual bool GetVariableValue(std::int32_t index, float* value);
    // The reading of a descriptor position as text into a buffer of capacity bytes.
    virtual bool GetVariableValueString(std::int32_t index, char* buffer,
                                        std::size_t capacity = hvx::data::kValueTextCapacity);
    virtual bool SetThermalTuneParam(std::int32_t parameter, std::int32_t value);
    virtual bool GetThermalTuneParam(std::int32_t parameter, std::int32_t* value);
    // Writes "unknown" into a buffer of at least 8 characters; a null buffer is ignored.
    virtual void GetFamilyName(char* buffer);
    virtual bool ClearConfigStructure();
    virtual bool GetConfigStructure(char* errorBuffer);
    virtual std::int32_t GetThermalStateBit();
    virtual void SetTMONReadModeAveraged(bool averaged);
    virtual bool IsThermalInfoSupported();
    virtual bool GetThermalInfo(std::uint32_t item, char* name, std::uint32_t nameLength, char* description,
                                std::uint32_t descriptionLength);
    virtual bool IsChipDimensionSupported();
    virtual bool GetChipDimension(double* a, double* b, double* c, double* d);
    virtual bool GetSensorLocation(std::uint32_t sensor, double* x, double* y);
    virtual bool IsSensorMapSupported();
    virtual bool GetMaxBuffer(std::string* out);
    virtual bool GetMinBuffer(std::string* out);
    virtual bool GetAvgBuffer(std::string* out);

    // The thermal-monitor data interface.
    bool ResetConfiguration(bool generate, bool force);
    bool ParseConfigFile(const char* path, char* errorBuffer);
    void ResetTMONTrees() { m_Layout.ResetTrees(); }
    bool InitTMONTrees();
    std::int32_t GetVariableCount() const { return m_Layout.Count(); }
    std::int32_t GetMaxParamSize() const { return m_Layout.maxParamSize; }
    std::int32_t GetTotalDataSize() const { return m_Layout.totalSize; }
    bool IsValidIndex(std::int32_t index) const { return m_Layout.IsValidIndex(index); }
    std::int32_t MapIdToIndex(std::int32_t id) const { return m_Layout.MapIdToIndex(id); }
    std::int32_t GetVariableIndex(const char* name, std::int32_t flags = 0) const
    {
        return m_Layout.GetVariableIndex(name, flags);
    }
    bool GetVariableName(std::int32_t index, char* destination) const
    {
        return m_Layout.GetVariableName(index, destination);
    }
    std::int32_t GetVariableOffsetBytes(std::int32_t index) const { return m_Layout.GetVariableOffsetBytes(index); }
    std::int32_t GetVariableSize(std::int32_t index) const { return m_Layout.GetVariableSize(index); }
    bool GetParamConfigByIndex(std::int32_t index, VariableDescriptor* destination) const
    {
        return m_Layout.GetParamConfigByIndex(index, destination);
    }
    bool GetParamConfigByVarName(const char* name, VariableDescriptor* destination) const
    {
        return m_Layout.GetParamConfigByVarName(name, destination);
    }
    bool GetAllParamsConfig(VariableDescriptor* destination) const { return m_Layout.GetAllParamsConfig(destination); }
    bool GetAllGroupNames(char (*names)[64], std::int32_t* count, bool externalOnly) const
    {
        return m_Layout.GetAllGroupNames(names, count, externalOnly);
    }
    bool GetSelection(char (*names)[64], std::int32_t* count) const { return m_Layout.GetSelection(names, count); }
    bool SelectAllGroups(std::string* message, bool externalOnly)
    {
        return m_Layout.SelectAllGroups(message, externalOnly);
    }
    bool SetSelection(const char (*names)[64], std::int32_t count, std::string* message, bool externalOnly)
    {
        return m_Layout.SetSelection(names, count, message, externalOnly);
    }
    bool GetHeader(std::string* out, const char* prefix, bool externalOnly) const;
    // Reads every chosen variable and keeps the statistics; always true.
    bool GetSample(std::string* out, bool externalOnly);
    static void TrimTrailingBlanks(char* line) { hvx::data::TrimTrailingBlanks(line); }
    static std::string TrimSpaces(const std::string& text) { return hvx::data::TrimSpaces(text); }
    static std::string MakeEnumName(const VariableDescriptor& d) { return hvx::data::MakeEnumName(d); }
    // Names other callers use.
    bool TMONDataIsSupported() { return IsDataInterfaceSupported(); }
    bool Sample(std::string* out, bool externalOnly) { return GetSample(out, externalOnly); }

    bool IsConfigured() const { return m_bConfigured; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }
    const std::vector<hvx::data::TreeRecord>& GetTrees() const { return m_Layout.trees; }
    const std::vector<hvx::data::GroupRecord>& GetFlatGroups() const { return m_Layout.flatGroups; }
    bool IsTMONReadModeAveraged() const { return m_bTMONReadModeAveraged; }
    // The thermal configuration word the flat interface sets (parameter 1); 0 at creation.
    void SetConfigurationWord(std::int32_t word) { m_nConfigurationWord = word; }
    std::int32_t GetConfigurationWord() const { return m_nConfigurationWord; }

protected:
    void ChooseText(const char* const* text, const DataParameterPair* map, std::int32_t mapCount,
                    std::int32_t version);

    CGraphicsDevice* m_pDevice;
    const char* const* m_pLayoutText = nullptr;
    std::int32_t m_nTableVersion = 0;
    bool m_bResetDone = true;
    bool m_bConfigured = false;
    bool m_bConfiguredFromExternal = false;
    bool m_bGenerateSource = false;
    bool ThermalControlSupported = false;
    bool FanControlSupported = false;
    bool TSSFanControlSupported = false;
    bool I2CFanControlSupported = false;
    bool FirmwareFanControlSupported = false;
    bool LM64Detected = false;
    bool EMC2103Detected = false;
    bool LM6xDetected = false;
    bool Kind9DeviceDetected = false;
    bool m_bTMONReadModeAveraged = false;
    // Used by the I2C fan and temperature controller.
    bool TemperatureReadable = false;
    bool FanSpeedReadable = false;
    bool ManualRPMControl = false;
    std::int32_t m_nSampleCount = 0;
    std::int32_t m_nConfigurationWord = 0;
    std::vector<std::uint8_t> m_VariableBuffer;
    hvx::data::LayoutModel m_Layout;
    // Per descriptor position: largest and smallest reading text, sum and count of good readings.
    std::vector<std::string> m_MaxList;
    std::vector<std::string> m_MinList;
    std::vector<double> m_Sums;
    std::vector<std::int32_t> m_Counts;
};
