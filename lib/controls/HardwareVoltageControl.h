// The hardware voltage control: VDDC, VDDCI, MVDDC and MVDDQ regulators driven over I2C as the video
// BIOS's voltage object table describes them.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/VoltageControl.h"

class CI2CVoltageControl;

// A 32-bit register accessor.
class CRegAccess {
public:
    virtual ~CRegAccess() = default;
    virtual std::uint32_t Read(std::uint32_t reg) = 0;
    virtual void Write(std::uint32_t reg, std::uint32_t value) = 0;
};

class CHardwareVoltageControl : public CGraphicsVoltageControl {
public:
    // The device's MMIO registers.
    class CDevRegAccess : public CRegAccess {
    public:
        explicit CDevRegAccess(CGraphicsDevice* device) : m_pDevice(device) {}
        std::uint32_t Read(std::uint32_t reg) override;
        void Write(std::uint32_t reg, std::uint32_t value) override;

    private:
        CGraphicsDevice* m_pDevice;
    };

    explicit CHardwareVoltageControl(CGraphicsDevice* device);
    ~CHardwareVoltageControl() override;

    double GetVDDC() override;
    bool SetVDDC(double volts) override;
    double GetVDDCI() override;
    bool SetVDDCI(double volts) override;
    double GetMVDDC() override;
    bool SetMVDDC(double volts) override;
    double GetMVDDQ() override;
    bool SetMVDDQ(double volts) override;
    bool GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count, std::int32_t rail) override;
    bool GetVDDCRegulatorKind(std::uint8_t* kind) override;
    // A copy of every field, sharing the regulator drivers and the video BIOS pointers.
    virtual CHardwareVoltageControl* Clone();

    // Parses the voltage object table once and keeps the rails whose regulator detected its part.
    bool Detect();

    // Line codes 0x90..0x97 to hardware lines 1, 2, 3, 4, 5, 7, 8, 6; -1 for any other code.
    static std::int32_t TranslateDDCLine(std::uint8_t code);

protected:
    CHardwareVoltageControl(const CHardwareVoltageControl& other);

    // Reads the voltage object table once (bounded by the image and the table's size).
    void ParseVoltageObjectTable();
    // A driver of the object's kind on its line, kept only when it detects its part.
    std::shared_ptr<CI2CVoltageControl> CreateRegulator(const std::uint8_t* object, std::uint32_t loop);
    // NaN, a negative value, or one outside the driver's voltage list: Error line, false, nothing sent.
    bool CheckRequest(CI2CVoltageControl* driver, double volts, const char* operation);
    double ReadDriver(CI2CVoltageControl* driver);
    bool SetDriver(CI2CVoltageControl* driver, double volts, const char* operation);

    std::shared_ptr<CI2CVoltageControl> m_pVDDCRegulator;
    std::shared_ptr<CI2CVoltageControl> m_pMVDDCRegulator;
    std::shared_ptr<CI2CVoltageControl> m_pMVDDQRegulator;
    std::shared_ptr<CI2CVoltageControl> m_pVDDCIRegulator;
    bool m_bDetected = false;
    bool m_bParsed = false;
    const std::uint8_t* m_pVoltageObjectTable = nullptr;
    bool m_bObjectTableUsed = false;
    const std::uint8_t* m_pVDDCObject = nullptr;
    const std::uint8_t* m_pVDDCIObject = nullptr;
    const std::uint8_t* m_pMVDDCObject = nullptr;
    const std::uint8_t* m_pMVDDQObject = nullptr;
    std::uint8_t m_nVDDCKind = 0;
    std::uint8_t m_nVDDCIKind = 0;
    std::uint8_t m_nMVDDCKind = 0;
    std::uint8_t m_nMVDDQKind = 0;
    CDevRegAccess m_RegAccess;
};
