// The potentiometer feedback networks.
#include "controls/i2c/POTConfig.h"

#include "access/ToolLog.h"

#include <cmath>

namespace {

auto& debug()
{
    return CToolLog::Instance().Debug;
}

} // namespace

CPOTConfig::CPOTConfig(double vref, double r1, double r2, std::int32_t rconfig, std::int32_t potConfig)
    : m_dVref(vref), m_dR1(r1), m_dR2(r2), m_nRconfig(rconfig), m_nPotConfig(potConfig)
{
    debug() << "CPOTConfig::CPOTConfig() - Vref = " << vref << ", R1 = " << r1 << ", R2 = " << r2
            << ", Rconfig = " << rconfig << ", PotConfig = " << potConfig << std::endl;
}

bool CPOTConfig::GetVoltToResistance(double vout, double* resistance)
{
    double rt;
    if (m_nRconfig == 0)
        rt = (vout <= 0 || vout == m_dVref) ? -1 : m_dR1 / (m_dVref / vout - 1);
    else if (m_nRconfig == 1)
        rt = vout <= 0 ? 0 : (vout == m_dVref ? -1 : (vout / m_dVref - 1) * m_dR1);
    else
        return false;
    double dpot;
    if (m_nPotConfig == 0)
        dpot = rt - m_dR2;
    else if (m_nPotConfig == 1)
        dpot = rt * m_dR2 / (m_dR2 - rt);
    else
        dpot = 0;
    debug() << "CPOTConfig::GetVoltToResistance() - Vout = " << vout << ", R2 = " << rt << ", DPot = " << dpot
            << std::endl;
    if (!(dpot > 0) || !std::isfinite(dpot) || !resistance)
        return false;
    *resistance = dpot;
    return true;
}

bool CPOTConfig::GetResistanceToVolt(double dpot, double* volt)
{
    double rt;
    if (m_nPotConfig == 0)
        rt = m_dR2 + dpot;
    else if (m_nPotConfig == 1)
        rt = dpot * m_dR2 / (m_dR2 + dpot);
    else
        rt = 0;
    double vout;
    if (m_nRconfig == 0)
        vout = rt / (rt + m_dR1) * m_dVref;
    else if (m_nRconfig == 1)
        vout = (rt + m_dR1) / m_dR1 * m_dVref;
    else
        return false;
    debug() << "CPOTConfig::GetResistanceToVolt() - DPot = " << dpot << ", R2 = " << rt << ", Vout = " << vout
            << std::endl;
    if (!(vout > 0) || !std::isfinite(vout) || !volt)
        return false;
    *volt = vout;
    return true;
}

CPOTConfigP612::CPOTConfigP612(std::int32_t mode, double reference)
    : CPOTConfig(reference, 0, 0, 0, 0), m_dReference(reference), m_nMode(mode)
{
}

bool CPOTConfigP612::GetVoltToResistance(double vout, double* resistance)
{
    const double vr = m_dReference;
    const double value = m_nMode == 1 ? double(m_nRa) * vr / (vout - vr) - m_nRb
                                      : double(m_nRc + m_nRd) * vr / (vout - vr) - m_nRe;
    // An output at or below the reference has no resistance.
    if (!std::isfinite(value) || !(value > 0) || !resistance)
        return false;
    *resistance = value;
    return true;
}

bool CPOTConfigP612::GetResistanceToVolt(double dpot, double* volt)
{
    const double vr = m_dReference;
    const double value = m_nMode == 1 ? vr * double(m_nRa + m_nRb + dpot) / (m_nRb + dpot)
                                      : vr * double(m_nRc + m_nRd + m_nRe + dpot) / (m_nRe + dpot);
    if (!volt)
        return false;
    *volt = value;
    return std::isfinite(value) && value > 0;
}

CPOTConfigP634::CPOTConfigP634(double reference) : CPOTConfig(reference, 0, 0, 0, 0), m_dReference(reference) {}

bool CPOTConfigP634::GetVoltToResistance(double vout, double* resistance)
{
    const double vr = m_dReference;
    const double value = double(m_nRa + m_nRb + m_nRc) * vr / (vout - vr) - m_nRd;
    if (!std::isfinite(value) || !(value > 0) || !resistance)
        return false;
    *resistance = value;
    return true;
}

bool CPOTConfigP634::GetResistanceToVolt(double dpot, double* volt)
{
    const double vr = m_dReference;
    const double value = vr + vr * double(m_nRa + m_nRb + m_nRc) / (m_nRd + dpot);
    if (!volt)
        return false;
    *volt = value;
    debug() << "CPOTConfigP634::GetResistanceToVolt() - DPot = " << dpot << ", R2 = " << dpot << ", Vout = " << value
            << std::endl;
    return std::isfinite(value) && value > 0;
}

CPOTConfigP655::CPOTConfigP655(std::int32_t mode, double reference) : CPOTConfigP655(mode, reference, "CPOTConfigP655")
{
}

CPOTConfigP655::CPOTConfigP655(std::int32_t mode, double reference, const char* className)
    : CPOTConfig(reference, 0, 0, 0, 0), m_nR(mode == 1 ? 2490 : 20000), m_nMode(mode), m_className(className)
{
}

bool CPOTConfigP655::GetVoltToResistance(double vout, double* resistance)
{
    const float d = static_cast<float>(vout - m_dReference);
    if (!(d > 0) || !resistance)
        return false;
    *resistance = m_dReference * m_nR / d;
    return true;
}

bool CPOTConfigP655::GetResistanceToVolt(double dpot, double* volt)
{
    if (!(dpot > 0) || !volt)
        return false;
    const double value = m_dReference + m_nR / dpot * m_dReference;
    debug() << m_className << "::GetResistanceToVolt() - DPot = " << dpot << ", Vout = " << value << std::endl;
    if (!(value > 0))
        return false;
    *volt = value;
    return true;
}

CPOTConfigP678::CPOTConfigP678(std::int32_t mode, double reference) : CPOTConfigP655(mode, reference, "CPOTConfigP678")
{
}
