// The run-list controller (RLC) control base: the graphics DFLL and the RLC's dynamic RM.
#pragma once

#include <cstdint>

class CDevice;

// Every operation answers false and does nothing; the chip controls replace them.
class CRLCControl {
public:
    CRLCControl() = default;
    // device: the node that created the control (not owned).
    explicit CRLCControl(CDevice* device) : m_pDevice(device) {}
    virtual ~CRLCControl() = default;
    CRLCControl(const CRLCControl&) = delete;
    CRLCControl& operator=(const CRLCControl&) = delete;

    // Prepares the RLC for DFLL use.
    virtual bool Initialize() { return false; }
    // Graphics voltage in volts, set through the DFLL.
    virtual bool SetVDDGfx(double) { return false; }
    // True when the RLC reports a finished calibration.
    virtual bool IsDFLLInit() { return false; }
    // Calibrates and starts the DFLL.
    virtual bool DFLLInit() { return false; }
    // True while the graphics clock runs from the DFLL.
    virtual bool IsDFLLMode() { return false; }
    // Hands the graphics clock to the DFLL (true) or back (false).
    virtual bool SwitchToDFLL(bool) { return false; }
    // Graphics clock in 10 kHz units at the present graphics voltage.
    virtual bool SetDFLLClock(std::uint32_t) { return false; }
    // which 1: the slave volt-code history, else the master's; the two 16-bit halves of the word.
    virtual bool QueryVoltCode(std::uint32_t, std::uint16_t*, std::uint16_t*) { return false; }
    virtual bool EnableDynamicRM(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::uint32_t)
    {
        return false;
    }
    virtual bool RmSetting(std::uint32_t*) { return false; }

    // The power subsystem's name of SwitchToDFLL.
    bool SetDFLLMode(bool on) { return SwitchToDFLL(on); }
    CDevice* GetDevice() const { return m_pDevice; }

protected:
    CDevice* m_pDevice = nullptr;
};
