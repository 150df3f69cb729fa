// The current-telemetry control base and its one implementation, which asks the device's voltage control.
#pragma once

#include <cstdint>

class CGraphicsDevice;
class CVoltageControl;

class CCurrentControl {
public:
    explicit CCurrentControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CCurrentControl();
    CCurrentControl(const CCurrentControl&) = delete;
    CCurrentControl& operator=(const CCurrentControl&) = delete;

    virtual bool IsVT1105() { return m_bVT1105; }
    virtual bool IsVT1103() { return m_bVT1103; }
    virtual bool IsVT1165() { return m_bVT1165; }
    virtual bool IsUnnamedRegulator() { return m_bUnnamedRegulator; }
    virtual bool IsSTL6788A() { return m_bSTL6788A; }
    virtual bool IsCHIL8214() { return m_bCHIL8214; }
    virtual bool IsVT1556() { return m_bVT1556; }
    virtual bool IsCHIL8228() { return m_bCHIL8228; }
    virtual bool IsCHIL8225() { return m_bCHIL8225; }
    virtual bool IsSVI2() { return m_bSVI2; }
    virtual bool IsSVI3() { return m_bSVI3; }
    virtual bool IsIR3564() { return m_bIR3564; }
    virtual bool IsSpareRegulator() { return m_bSpareRegulator; }
    virtual bool IsVDDGfxCurrentSupported() { return m_bVDDGfxCurrentSupported; }
    // Amperes of a current type (0 VDDC, 2 VDDCI, 4 VDDGfx, 5 MVDDC, 6 MVDDQ, 7 memory as one).
    virtual double GetCurrent(std::uint32_t type) = 0;
    // Writes "Unsupported !" with its NUL (14 bytes) when the capacity takes it; false.
    virtual bool GetFirmwareVersion(char* buffer, std::uint32_t capacity);
    virtual bool QueryCurrentCap(std::uint32_t type) = 0;
    virtual bool IsCurrentControlPresent() { return m_bPresent; }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
    bool m_bPresent = false;
    bool m_bVT1105 = false;
    bool m_bVT1103 = false;
    bool m_bVT1165 = false;
    bool m_bUnnamedRegulator = false;
    bool m_bSTL6788A = false;
    bool m_bCHIL8214 = false;
    bool m_bVT1556 = false;
    bool m_bCHIL8228 = false;
    bool m_bCHIL8225 = false;
    bool m_bSVI2 = false;
    bool m_bSVI3 = false;
    bool m_bVDDGfxCurrentSupported = false;
    bool m_bIR3564 = false;
    bool m_bSpareRegulator = false;
};

class CSVI2CurrentControl : public CCurrentControl {
public:
    // Takes the device's voltage control once.
    explicit CSVI2CurrentControl(CGraphicsDevice* device);
    ~CSVI2CurrentControl() override;

    double GetCurrent(std::uint32_t type) override;
    bool QueryCurrentCap(std::uint32_t type) override;

protected:
    CVoltageControl* m_pVoltageControl = nullptr;
};
