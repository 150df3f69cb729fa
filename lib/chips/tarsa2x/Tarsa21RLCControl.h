// The RLC control of the Tarsa2x GPUs: the graphics DFLL (calibration, switching, clock and voltage through
// RLC messages) and, on Tarsa23/Tarsa24, the RLC's dynamic RM.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/RLCControl.h"

class CRlcC2PMesg;
class CTarsa21GraphicsDevice;
class CMicroEngineControl;
class CVoltageControl;
class CClockControl;

class CTarsa21RLCControl : public CRLCControl {
public:
    static constexpr std::uint32_t MSG_DYNAMIC_RM = 0x0F;
    static constexpr std::uint32_t MSG_DFLL_START = 0x11;
    static constexpr std::uint32_t MSG_DFLL_SET = 0x13;
    static constexpr std::uint32_t MSG_CLOCK_SOURCE = 0x14;
    static constexpr std::uint32_t MSG_CALIBRATE = 0x19;
    static constexpr std::uint32_t MSG_DFLL_QUERY = 0x1D;
    // The SVI2 codes a set request may carry: the DFLL word's 7-bit code field (1.35 V down to 0.55625 V).
    static constexpr std::uint32_t MIN_SET_CODE = 32;
    static constexpr std::uint32_t MAX_SET_CODE = 159;

    explicit CTarsa21RLCControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21RLCControl() override;

    bool Initialize() override;
    bool SetVDDGfx(double volts) override;
    bool IsDFLLInit() override;
    bool DFLLInit() override;
    bool IsDFLLMode() override;
    bool SwitchToDFLL(bool on) override;
    bool SetDFLLClock(std::uint32_t clock) override;
    bool QueryVoltCode(std::uint32_t which, std::uint16_t* high, std::uint16_t* low) override;
    bool EnableDynamicRM(std::uint32_t mode, std::uint32_t frequency, std::uint32_t b, std::uint32_t c,
                         std::uint32_t d, std::uint32_t e) override;
    bool RmSetting(std::uint32_t* value) override;

    // The SVI2 code of a voltage: 248 - round(v / 6.25 mV); 0x7F for 0 V, 0 above 1.55 V.
    static std::uint32_t Volt2SVID(double volts);
    // The DFLL word of messages 17 and 19 for a clock (10 kHz units) and an SVI2 code.
    std::uint32_t DfllWord(std::uint32_t clock, std::uint32_t svid) const;
    void SetCoefficients(double masterSlope, double masterIntercept, double slaveSlope, double slaveIntercept)
    {
        m_fMasterSlope = masterSlope;
        m_fMasterIntercept = masterIntercept;
        m_fSlaveSlope = slaveSlope;
        m_fSlaveIntercept = slaveIntercept;
    }
    // Replace the device's micro-engine, voltage and clock controls (doubles, or controls driven elsewhere).
    void UseMicroEngine(CMicroEngineControl* control) { m_pMicroEngine = control, m_bMicroEngineSet = true; }
    void UseVoltage(CVoltageControl* control) { m_pVoltage = control, m_bVoltageSet = true; }

private:
    bool Send(std::uint32_t id, std::initializer_list<std::uint32_t> inputs, std::uint32_t* output);
    bool RlcRunning();
    // The lower and upper calibration codes, from the Gavrel table's raw bytes when there is one.
    void CalibrationCodes(std::uint32_t& lower, std::uint32_t& upper);
    // The graphics voltage's SVI2 code; false without a voltage control.
    bool PresentCode(double& volts, std::uint32_t& code);
    // The set window of a requested voltage; false (Error line) outside it.
    bool InSetWindow(const char* operation, double volts);
    bool IsTarsa23Or24();
    std::uint32_t PresentClock(bool throughReadOptions);
    CMicroEngineControl* MicroEngine();
    CVoltageControl* Voltage();

    CTarsa21GraphicsDevice* m_pT2xDevice;
    std::unique_ptr<CRlcC2PMesg> m_pMailbox;
    double m_fMasterSlope = 0, m_fMasterIntercept = 0, m_fSlaveSlope = 0, m_fSlaveIntercept = 0;
    CMicroEngineControl* m_pMicroEngine = nullptr;
    CVoltageControl* m_pVoltage = nullptr;
    bool m_bMicroEngineSet = false, m_bVoltageSet = false;
};
