// The PMBus regulator drivers: identity, the voltage-mode set-up that fixes the code scale, and the
// output-voltage read and write of each member.
#pragma once

#include "controls/I2CVoltageControl.h"
#include "controls/i2c/PmBusControl.h"

#include <cstdint>
#include <memory>
#include <string>

// The frame every PMBus driver but the ISL69147 shares.
class CPmBusVoltageControl : public CI2CVoltageControl {
public:
    bool Detect() override;
    bool GetVolt(double* volts) override;
    bool SetVolt(double volts) override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;

    double GetLSB() const { return m_dLSB; }
    std::uint8_t GetPage() const { return m_nPage; }
    CPmBusControl& PmBus() { return *m_pPmBus; }

protected:
    enum class List { SixHundredUp, Volts, Empty };
    CPmBusVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t page,
                         std::int32_t controlMode, double lsb, const char* className, List list);

    virtual bool Identify() = 0;
    // The mode set-up; its result does not change the detection.
    virtual bool SetUpMode() { return true; }
    virtual bool ReadCode(std::uint16_t* code) { return m_pPmBus->ReadVout(m_nPage, code); }
    virtual bool WriteCode(std::uint16_t code) { return m_pPmBus->WriteVoutCommand(m_nPage, code); }
    // The scale SetVolt divides by; false refuses every set (the part's read and write scales differ).
    virtual bool WriteScale(double* scale)
    {
        *scale = m_dLSB;
        return true;
    }
    virtual const char* SetVoltLine() const { return "::SetVolt() supported."; }
    virtual bool Acts() const { return m_nControlMode == 1; }

    // Linear VOUT mode: LSB = 2^exponent.
    bool SetUpLinearExponent();
    // The identity block value with the first data byte most significant.
    static std::uint64_t BlockValue(const std::uint8_t* buffer, std::uint32_t length);
    void Error(const std::string& text) const;

    std::unique_ptr<CPmBusControl> m_pPmBus;
    bool m_bDetected = false;
    std::uint8_t m_nPage;
    std::int32_t m_nControlMode;
    double m_dLSB;
    std::uint8_t m_nVoutMode = 0;
    const char* m_className;
    List m_list;
};

class CI2CVoltageControlISL68301 : public CPmBusVoltageControl {
public:
    CI2CVoltageControlISL68301(CI2CControl* i2c, std::int32_t line, std::uint8_t address);

protected:
    bool Identify() override;
    bool SetUpMode() override { return SetUpLinearExponent(); }
    const char* SetVoltLine() const override { return "::SetVolt() not supported."; }
    bool Acts() const override { return true; }
};

// XDPE132G5A, XDPE132G5D, TDA38725 and XDPE192C3B: a one-byte device id and the linear exponent.
class CPmBusLinearVoltageControl : public CPmBusVoltageControl {
protected:
    CPmBusLinearVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t page,
                               std::int32_t controlMode, double lsb, const char* className, std::uint8_t id,
                               std::uint8_t otherId);
    bool Identify() override;
    bool SetUpMode() override { return SetUpLinearExponent(); }

private:
    std::uint8_t m_nId;
    std::uint8_t m_nOtherId;
};

class CI2CVoltageControlXDPE132G5A : public CPmBusLinearVoltageControl {
public:
    CI2CVoltageControlXDPE132G5A(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                                 std::int32_t controlMode);
};
class CI2CVoltageControlXDPE132G5D : public CPmBusLinearVoltageControl {
public:
    CI2CVoltageControlXDPE132G5D(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                                 std::int32_t controlMode);
};
class CI2CVoltageControlTDA38725 : public CPmBusLinearVoltageControl {
public:
    CI2CVoltageControlTDA38725(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::int32_t controlMode);
};
class CI2CVoltageControlXDPE192C3B : public CPmBusLinearVoltageControl {
public:
    CI2CVoltageControlXDPE192C3B(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                                 std::int32_t controlMode);
};

class CI2CVoltageControlMP2852 : public CPmBusVoltageControl {
public:
    CI2CVoltageControlMP2852(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                             std::int32_t controlMode);
    double GetWriteStep() const { return m_dWriteStep; }

protected:
    bool Identify() override;
    bool SetUpMode() override;
    bool WriteScale(double* scale) override;

private:
    double m_dWriteStep = 0.00625;
};

class CI2CVoltageControlXDPE14286 : public CPmBusVoltageControl {
public:
    CI2CVoltageControlXDPE14286(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                                std::int32_t controlMode);
    bool GetVolt(double* volts) override;

protected:
    bool Identify() override;
    bool WriteScale(double* scale) override;

private:
    double m_dUnused = 1.0 / 256.0;
};

// MP2856G and MP2868: the mode field of command 0x5E.
class CPmBusMpsVoltageControl : public CPmBusVoltageControl {
protected:
    CPmBusMpsVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                            std::int32_t controlMode, const char* className, bool linearSupported,
                            std::uint16_t id, std::uint16_t otherId);
    bool Identify() override;
    bool SetUpMode() override;

private:
    bool m_bLinearSupported;
    std::uint16_t m_nId;
    std::uint16_t m_nOtherId;
};

class CI2CVoltageControlMP2856G : public CPmBusMpsVoltageControl {
public:
    CI2CVoltageControlMP2856G(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                              std::int32_t controlMode);
};
class CI2CVoltageControlMP2868 : public CPmBusMpsVoltageControl {
public:
    CI2CVoltageControlMP2868(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                             std::int32_t controlMode);
};

class CI2CVoltageControlMP2825 : public CPmBusVoltageControl {
public:
    CI2CVoltageControlMP2825(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                             std::int32_t controlMode);

protected:
    bool Identify() override;
    bool SetUpMode() override;
    bool ReadCode(std::uint16_t* code) override { return m_pPmBus->ReadPagedWord(0xA8, m_nPage, code, 2); }
};

// RAA22961 and RAA229200: every VOUT access between the control bits of command 0xF0.
class CPmBusRaaVoltageControl : public CPmBusVoltageControl {
protected:
    CPmBusRaaVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                            std::int32_t controlMode, const char* className, std::uint32_t id,
                            std::uint32_t otherId);
    bool Identify() override;
    bool ReadCode(std::uint16_t* code) override;
    bool WriteCode(std::uint16_t code) override;

private:
    std::uint32_t m_nId;
    std::uint32_t m_nOtherId;
};

class CI2CVoltageControlRAA22961 : public CPmBusRaaVoltageControl {
public:
    CI2CVoltageControlRAA22961(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                               std::int32_t controlMode);
};
class CI2CVoltageControlRAA229200 : public CPmBusRaaVoltageControl {
public:
    CI2CVoltageControlRAA229200(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail,
                                std::int32_t controlMode);
};

// Talks to the I2C control itself.
class CI2CVoltageControlISL69147 : public CGenericVoltageControl {
public:
    CI2CVoltageControlISL69147(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t rail);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
    bool GetVoltSVi2(double* volts);

private:
    bool SelectPage();

    std::int32_t m_nLine;
    std::uint8_t m_nAddress;
    bool m_bDetected = false;
    std::uint8_t m_nRail;
    double m_dLSB = 0.001;
};
