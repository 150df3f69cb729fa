// The voltage control of a GPU without one of its own: the board's regulators for VDDC, MVDDC, MVDDQ and
// VDDCI read over the device's I2C control or a GPIO register, voltages set through command table 67.
// The regulator descriptions come from the voltage-object table (object mode) or, when that table has a
// length of 0, from the four voltage information tables (information mode).
#pragma once

#include <cstdint>

#include "controls/VoltageControl.h"

class CBRANOXBIOSVoltageControl : public CGraphicsVoltageControl {
public:
    // Throws std::runtime_error when the device has an image but no I2C control.
    explicit CBRANOXBIOSVoltageControl(CGraphicsDevice* device);
    ~CBRANOXBIOSVoltageControl() override;

    // Volts; 0 when the rail cannot be read.
    double GetVDDC() override;
    bool SetVDDC(double volts) override;
    double GetVDDCI() override;
    bool SetVDDCI(double volts) override;
    double GetMVDDC() override;
    bool SetMVDDC(double volts) override;
    double GetMVDDQ() override;
    bool SetMVDDQ(double volts) override;

    // The I2C line number of a table's line code; false (Error line) for a code it does not know.
    bool TranslateDDCLine(std::uint8_t code, std::uint32_t* line);
    // The voltage a regulator described by a voltage object reports; position receives the entry found
    // (I2C path). 0 when it cannot be read.
    double GetVoltageSetting(const std::uint8_t* object, int* position, std::uint8_t mask);
    // Sets the voltage of an object's rail (voltage type 1 to 4) through command table 67.
    bool SetVoltageFromObject(const std::uint8_t* object, int* position, std::uint8_t voltageType, double volts);

    bool UsesVoltageObjectTable() const { return m_bUseBranoxVoltageObjectTable; }
    // The current entry of a rail (0 VDDC, 1 MVDDC, 2 MVDDQ, 3 VDDCI), 255 for none: an entry index in
    // object mode, a byte position (entry index x bytes per entry) in information mode.
    int GetPosition(int rail) const { return rail >= 0 && rail < 4 ? m_nPosition[rail] : 255; }

private:
    // Rails in the order of the voltage information tables; a rail's voltage type is its index + 1.
    enum Rail { VDDC = 0, MVDDC = 1, MVDDQ = 2, VDDCI = 3 };
    bool& Supported(int rail);
    double ReadInfoRail(int rail);
    bool SetRail(int rail, double volts, const char* name);
    // The voltage of a byte position of an information table.
    double InfoVoltage(int rail, std::uint32_t position) const;
    // An object's field, bounded by the object; 0 outside it.
    std::uint32_t ObjectByte(const std::uint8_t* object, std::uint32_t offset) const;
    std::uint32_t ObjectWord(const std::uint8_t* object, std::uint32_t offset) const;
    // Whether a voltage object's entry list lies inside the object.
    bool ObjectUsable(const std::uint8_t* object) const;
    // Millivolts for table 67, false (Error line) when the value does not fit 16 bits.
    static bool ToMillivolts(double volts, std::uint16_t* millivolts);
    void ConstructInformationMode(const std::uint8_t* image, std::uint32_t size);
    void ConstructObjectMode(const std::uint8_t* image, std::uint32_t size, std::uint32_t length);

    CGraphicsDevice* m_pDevice;
    int m_nPosition[4] = {255, 255, 255, 255};
    const std::uint8_t* m_pInfoTable[4] = {};
    bool m_bUseBranoxVoltageObjectTable = false;
    const std::uint8_t* m_pVoltageObjectInfo = nullptr;
    const std::uint8_t* m_pVoltageObjectInUse = nullptr;
    const std::uint8_t* m_pObject[4] = {};
};
