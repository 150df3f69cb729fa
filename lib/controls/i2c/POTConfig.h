// Feedback networks of a rail whose regulator has a digital potentiometer in its feedback path: the
// potentiometer resistance for a wanted output voltage and the output voltage of a resistance. A general
// network and the fixed networks of four boards.
#pragma once

#include <cstdint>

class CPOTConfig {
public:
    // Rconfig 0: the combined resistance is the lower leg of a divider fed from Vref; 1: regulator feedback,
    // Vout = Vref * (1 + combined / R1). PotConfig 0: potentiometer in series with R2; 1: in parallel.
    CPOTConfig(double vref, double r1, double r2, std::int32_t rconfig, std::int32_t potConfig);
    virtual ~CPOTConfig() = default;
    CPOTConfig(const CPOTConfig&) = delete;
    CPOTConfig& operator=(const CPOTConfig&) = delete;

    virtual bool GetVoltToResistance(double volt, double* resistance);
    virtual bool GetResistanceToVolt(double resistance, double* volt);

protected:
    double m_dVref;
    double m_dR1;
    double m_dR2;
    std::int32_t m_nRconfig;
    std::int32_t m_nPotConfig;
};

class CPOTConfigP612 : public CPOTConfig {
public:
    CPOTConfigP612(std::int32_t mode, double reference);
    bool GetVoltToResistance(double volt, double* resistance) override;
    bool GetResistanceToVolt(double resistance, double* volt) override;

private:
    double m_dReference;
    std::uint32_t m_nRa = 10000, m_nRb = 10000, m_nRc = 51700, m_nRd = 300, m_nRe = 10000;
    std::int32_t m_nMode;
};

class CPOTConfigP634 : public CPOTConfig {
public:
    explicit CPOTConfigP634(double reference);
    bool GetVoltToResistance(double volt, double* resistance) override;
    bool GetResistanceToVolt(double resistance, double* volt) override;

private:
    double m_dReference;
    std::uint32_t m_nRa = 84500, m_nRb = 698, m_nRc = 14, m_nRd = 30100;
};

// Vout = 0.6 * (1 + R / DPot) with R 2490 ohms in mode 1 and 20000 ohms otherwise; the reference argument
// is not used (the network's reference is 0.6 V).
class CPOTConfigP655 : public CPOTConfig {
public:
    CPOTConfigP655(std::int32_t mode, double reference);
    bool GetVoltToResistance(double volt, double* resistance) override;
    bool GetResistanceToVolt(double resistance, double* volt) override;

protected:
    CPOTConfigP655(std::int32_t mode, double reference, const char* className);
    double m_dReference = 0.6;
    std::uint32_t m_nR;
    std::int32_t m_nMode;
    const char* m_className;
};

class CPOTConfigP678 : public CPOTConfigP655 {
public:
    CPOTConfigP678(std::int32_t mode, double reference);
};
