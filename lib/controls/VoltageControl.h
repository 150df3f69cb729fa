// The voltage-control base and the graphics voltage-control base.
#pragma once

#include <cstdint>
#include <vector>

class CGraphicsDevice;

// Every per-rail operation a subclass does not replace answers false or 0.0.
class CVoltageControl {
public:
    CVoltageControl() = default;
    virtual ~CVoltageControl();
    CVoltageControl(const CVoltageControl&) = delete;
    CVoltageControl& operator=(const CVoltageControl&) = delete;

    // The rails the control serves; base: false, list untouched.
    virtual bool GetVoltagelist(std::vector<std::uint32_t>& rails);
    virtual bool QuerySvi2TelemetryCapability(std::uint32_t* capability);
    virtual bool QueryVoltage(std::uint32_t rail);
    // Volts.
    virtual double GetVoltage(std::uint32_t rail);
    virtual bool SetVoltage(std::uint32_t rail, double volts);
    // Amperes and watts of a rail.
    virtual double GetCurrent(std::uint32_t rail);
    virtual double GetPower(std::uint32_t rail);
};

// The GPU voltage-control base: the voltage-control base with the graphics device.
class CGraphicsVoltageControl : public CVoltageControl {
public:
    explicit CGraphicsVoltageControl(CGraphicsDevice* device) : m_pDevice(device) {}
    ~CGraphicsVoltageControl() override;

    // The capability flag a family's initialisation sets; false until then.
    virtual bool GetCapabilityFlag() { return m_bCapabilityFlag; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
    bool m_bCapabilityFlag = false;
};
