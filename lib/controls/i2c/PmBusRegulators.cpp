// The PMBus regulator drivers.
#include "controls/i2c/PmBusRegulators.h"

#include "access/ToolLog.h"
#include "controls/I2CControl.h"

#include <cmath>
#include <sstream>

namespace {

std::uint8_t pageOf(std::uint8_t rail)
{
    return static_cast<std::uint8_t>(rail - 1);
}

void debug(const std::string& text)
{
    CToolLog::Instance().Debug << text << std::endl;
}

} // namespace

CPmBusVoltageControl::CPmBusVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                           std::uint8_t page, std::int32_t controlMode, double lsb,
                                           const char* className, List list)
    : CI2CVoltageControl(i2c), m_pPmBus(std::make_unique<CPmBusControl>(i2c, line, address)), m_nPage(page),
      m_nControlMode(controlMode), m_dLSB(lsb), m_className(className), m_list(list)
{
}

void CPmBusVoltageControl::Error(const std::string& text) const
{
    CToolLog::Instance().Error << m_className << text << std::endl;
}

std::uint64_t CPmBusVoltageControl::BlockValue(const std::uint8_t* buffer, std::uint32_t length)
{
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < length && i < 8; ++i)
        value |= std::uint64_t(buffer[i]) << (8 * i);
    return value;
}

bool CPmBusVoltageControl::Detect()
{
    debug(std::string(m_className) + "::Detect()");
    if (Identify()) {
        SetUpMode();
        m_bDetected = true;
    }
    return m_bDetected;
}

bool CPmBusVoltageControl::SetUpLinearExponent()
{
    std::uint8_t mode = 0;
    std::int8_t exponent = 0;
    if (!m_pPmBus->ReadVoutMode(&mode, &exponent)) {
        Error(" Failed to get VOUT Mode");
        return false;
    }
    switch (mode) {
    case 0:
        m_dLSB = std::ldexp(1.0, exponent);
        m_nVoutMode = 0;
        return true;
    case 1:
        Error(" VID VOUT Mode is not supported");
        return false;
    case 2:
        Error(" Direct VOUT Mode is not supported");
        return false;
    default:
        return false;
    }
}

bool CPmBusVoltageControl::GetVolt(double* volts)
{
    debug(std::string(m_className) + "::GetVolt().");
    if (!m_bDetected || !Acts() || !volts)
        return false;
    std::uint16_t code = 0;
    if (!ReadCode(&code))
        return false;
    *volts = code * m_dLSB;
    return true;
}

bool CPmBusVoltageControl::SetVolt(double volts)
{
    debug(std::string(m_className) + SetVoltLine());
    if (!m_bDetected || !Acts())
        return false;
    double scale = 0.0;
    if (!WriteScale(&scale) || !(scale > 0))
        return false;
    const double code = std::trunc(volts / scale);
    if (!(code >= 0 && code <= 65535)) {
        std::ostringstream line;
        line << "::SetVolt() - voltage " << volts << " does not fit the 16-bit VOUT_COMMAND, nothing written.";
        Error(line.str());
        return false;
    }
    return WriteCode(static_cast<std::uint16_t>(code));
}

bool CPmBusVoltageControl::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    if (!millivolts || !count)
        return false;
    if (m_list == List::Empty) {
        *count = 0;
        return true;
    }
    for (std::int32_t i = 0; i < 128; ++i)
        millivolts[i] = m_list == List::Volts ? i * 1000 : static_cast<std::int32_t>(std::floor(600 + 6.25 * i));
    *count = 128;
    return true;
}

// ---- ISL68301

CI2CVoltageControlISL68301::CI2CVoltageControlISL68301(CI2CControl* i2c, std::int32_t line, std::uint8_t address)
    : CPmBusVoltageControl(i2c, line, address, CPmBusControl::kNoPage, 1, 1.0 / 8192.0, "CI2CVoltageControlISL68301",
                           List::SixHundredUp)
{
}

bool CI2CVoltageControlISL68301::Identify()
{
    std::uint8_t id[4] = {};
    if (!m_pPmBus->ReadDeviceId(id, 4))
        return false;
    const std::uint64_t value = BlockValue(id, 4);
    return value == 0x49A02F00 || value == 0x49A02E00;
}

// ---- linear-exponent members

CPmBusLinearVoltageControl::CPmBusLinearVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       std::uint8_t page, std::int32_t controlMode, double lsb,
                                                       const char* className, std::uint8_t id, std::uint8_t otherId)
    : CPmBusVoltageControl(i2c, line, address, page, controlMode, lsb, className, List::SixHundredUp), m_nId(id),
      m_nOtherId(otherId)
{
}

bool CPmBusLinearVoltageControl::Identify()
{
    std::uint8_t id = 0;
    if (!m_pPmBus->ReadDeviceId(&id, 1))
        return false;
    return id == m_nId || id == m_nOtherId;
}

CI2CVoltageControlXDPE132G5A::CI2CVoltageControlXDPE132G5A(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                           std::uint8_t rail, std::int32_t controlMode)
    : CPmBusLinearVoltageControl(i2c, line, address, pageOf(rail), controlMode, 1.0 / 256.0,
                                 "CI2CVoltageControlXDPE132G5A", 0x7C, 0x76)
{
}

CI2CVoltageControlXDPE132G5D::CI2CVoltageControlXDPE132G5D(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                           std::uint8_t rail, std::int32_t controlMode)
    : CPmBusLinearVoltageControl(i2c, line, address, pageOf(rail), controlMode, 1.0 / 16.0,
                                 "CI2CVoltageControlXDPE132G5D", 0x76, 0x76)
{
}

CI2CVoltageControlTDA38725::CI2CVoltageControlTDA38725(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       std::int32_t controlMode)
    : CPmBusLinearVoltageControl(i2c, line, address, CPmBusControl::kNoPage, controlMode, 1.0 / 16.0,
                                 "CI2CVoltageControlTDA38725", 0x92, 0x92)
{
}

CI2CVoltageControlXDPE192C3B::CI2CVoltageControlXDPE192C3B(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                           std::uint8_t rail, std::int32_t controlMode)
    : CPmBusLinearVoltageControl(i2c, line, address, pageOf(rail), controlMode, 1.0 / 16.0,
                                 "CI2CVoltageControlXDPE192C3B", 0x8C, 0x8C)
{
}

// ---- MP2852

CI2CVoltageControlMP2852::CI2CVoltageControlMP2852(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                   std::uint8_t rail, std::int32_t controlMode)
    : CPmBusVoltageControl(i2c, line, address, pageOf(rail), controlMode, 0.00625, "CI2CVoltageControlMP2852",
                           List::SixHundredUp)
{
}

bool CI2CVoltageControlMP2852::Identify()
{
    std::uint8_t model[8] = {};
    if (!m_pPmBus->ReadMfrModel(model, 7))
        return false;
    const std::uint64_t value = BlockValue(model, 7);
    return value == 0x4D505332383532ull || value == 0x4D505332383535ull;
}

bool CI2CVoltageControlMP2852::SetUpMode()
{
    std::uint8_t step = 0;
    if (m_pPmBus->ReadVidStep(&step))
        m_dWriteStep = step == 1 ? 0.005 : (step == 0 ? 0.00625 : 0.002);
    else
        Error(" Failed to get VID Step");
    std::uint8_t mode = 0, scale = 0;
    std::int8_t exponent = 0;
    if (!m_pPmBus->ReadVoutMode(&mode, &exponent) || !m_pPmBus->ReadVoutScaleLoop(&scale)) {
        Error(" Failed to get VOUT Mode");
        return false;
    }
    if (mode == 0) {
        debug(std::string(m_className) + " Linear VOUT Mode is supported");
        m_dLSB = (scale >> 5) * 0.002;
        m_nVoutMode = 0;
        return true;
    }
    if (mode == 2) {
        debug(std::string(m_className) + " Direct VOUT Mode is supported");
        m_dLSB = (scale >> 5) * m_dWriteStep;
        m_nVoutMode = 2;
        return true;
    }
    if (mode == 1)
        Error(" VID VOUT Mode is not supported");
    return false;
}

bool CI2CVoltageControlMP2852::WriteScale(double* scale)
{
    // A set on another scale than the read-back would read back as another voltage.
    if (m_dLSB != m_dWriteStep) {
        std::ostringstream line;
        line << "::SetVolt() - read scale " << m_dLSB << " V and write step " << m_dWriteStep
             << " V differ; nothing written.";
        Error(line.str());
        return false;
    }
    *scale = m_dWriteStep;
    return true;
}

// ---- XDPE14286

CI2CVoltageControlXDPE14286::CI2CVoltageControlXDPE14286(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                         std::uint8_t rail, std::int32_t controlMode)
    : CPmBusVoltageControl(i2c, line, address, pageOf(rail), controlMode, 0.00625, "CI2CVoltageControlXDPE14286",
                           List::SixHundredUp)
{
    (void)m_dUnused;
}

bool CI2CVoltageControlXDPE14286::Identify()
{
    std::uint8_t model[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (!m_pPmBus->ReadBlockInto(0x9A, model, 4))
        return false;
    // A model of all 0xFF is an idle bus, not a part.
    return BlockValue(model, 4) != 0xFFFFFFFFull;
}

bool CI2CVoltageControlXDPE14286::GetVolt(double* volts)
{
    debug(std::string(m_className) + "::GetVolt().");
    if (!m_bDetected || !Acts() || !volts)
        return false;
    std::uint16_t code = 0;
    if (!m_pPmBus->ReadPagedWord(0x8B, m_nPage, &code, 1))
        return false;
    *volts = 1.55 - code * 0.00625;
    return true;
}

bool CI2CVoltageControlXDPE14286::WriteScale(double*)
{
    // Reads are 1.55 V less VID steps, writes volts over the step: a set of 1.35 V would read back as 0.2 V.
    Error("::SetVolt() - the read and write scales differ; nothing written.");
    return false;
}

// ---- MP2856G, MP2868

CPmBusMpsVoltageControl::CPmBusMpsVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                 std::uint8_t rail, std::int32_t controlMode, const char* className,
                                                 bool linearSupported, std::uint16_t id, std::uint16_t otherId)
    : CPmBusVoltageControl(i2c, line, address, pageOf(rail), controlMode, 0.005, className, List::Volts),
      m_bLinearSupported(linearSupported), m_nId(id), m_nOtherId(otherId)
{
}

bool CPmBusMpsVoltageControl::Identify()
{
    std::uint8_t model[2] = {};
    if (!m_pPmBus->ReadBlockInto(0x9A, model, 2))
        return false;
    const auto value = static_cast<std::uint16_t>(BlockValue(model, 2));
    return value == m_nId || value == m_nOtherId;
}

bool CPmBusMpsVoltageControl::SetUpMode()
{
    std::uint8_t word[2] = {};
    if (!m_pPmBus->ReadBlockInto(0x5E, word, 2)) {
        Error(" Failed to get VOUT Mode");
        return false;
    }
    const unsigned field = (static_cast<unsigned>(BlockValue(word, 2)) >> 11) & 0x1F;
    if (field == 0) {
        Error(" VID VOUT Mode is supported");
        m_dLSB = 0.005;
        m_nVoutMode = 0;
        return true;
    }
    if (field == 1) {
        if (!m_bLinearSupported) {
            Error(" Linear VOUT Mode is not supported");
            return false;
        }
        Error(" Linear VOUT Mode is supported");
        m_dLSB = 1.0 / 256.0;
        m_nVoutMode = 1;
        return true;
    }
    Error(" Inavlid VOUT Mode detected");
    return false;
}

CI2CVoltageControlMP2856G::CI2CVoltageControlMP2856G(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                     std::uint8_t rail, std::int32_t controlMode)
    : CPmBusMpsVoltageControl(i2c, line, address, rail, controlMode, "CI2CVoltageControlMP2856G", false, 0x56, 0x57)
{
}

CI2CVoltageControlMP2868::CI2CVoltageControlMP2868(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                   std::uint8_t rail, std::int32_t controlMode)
    : CPmBusMpsVoltageControl(i2c, line, address, rail, controlMode, "CI2CVoltageControlMP2868", true, 0x6828, 0x6828)
{
}

// ---- MP2825

CI2CVoltageControlMP2825::CI2CVoltageControlMP2825(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                   std::uint8_t rail, std::int32_t controlMode)
    : CPmBusVoltageControl(i2c, line, address, pageOf(rail), controlMode, 0.005, "CI2CVoltageControlMP2825",
                           List::Volts)
{
}

bool CI2CVoltageControlMP2825::Identify()
{
    std::uint8_t bytes[2] = {};
    if (!m_pPmBus->WriteCommandByte(0x00, 1) || !m_pPmBus->ReadCommandBytes(0x85, 2, bytes))
        return false;
    return bytes[1] == 0x25;
}

bool CI2CVoltageControlMP2825::SetUpMode()
{
    m_dLSB = 0.005;
    Error(" GetModeDetails");
    return true;
}

// ---- RAA22961, RAA229200

CPmBusRaaVoltageControl::CPmBusRaaVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                 std::uint8_t rail, std::int32_t controlMode, const char* className,
                                                 std::uint32_t id, std::uint32_t otherId)
    : CPmBusVoltageControl(i2c, line, address, pageOf(rail), controlMode, 0.001, className, List::Empty), m_nId(id),
      m_nOtherId(otherId)
{
}

bool CPmBusRaaVoltageControl::Identify()
{
    std::uint8_t id[4] = {};
    if (!m_pPmBus->ReadBlockInto(0xAD, id, 4))
        return false;
    const std::uint64_t value = BlockValue(id, 4);
    return value == m_nId || value == m_nOtherId;
}

bool CPmBusRaaVoltageControl::ReadCode(std::uint16_t* code)
{
    if (!m_pPmBus->SetControlBits(0xF0, m_nPage, true))
        return false;
    const bool read = m_pPmBus->ReadVout(m_nPage, code);
    if (!m_pPmBus->SetControlBits(0xF0, m_nPage, false))
        return false;
    return read;
}

bool CPmBusRaaVoltageControl::WriteCode(std::uint16_t code)
{
    if (!m_pPmBus->SetControlBits(0xF0, m_nPage, true))
        return false;
    const bool written = m_pPmBus->WriteCommandWord(0x21, m_nPage, code);
    const bool restored = m_pPmBus->SetControlBits(0xF0, m_nPage, false);
    return written && restored;
}

CI2CVoltageControlRAA22961::CI2CVoltageControlRAA22961(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       std::uint8_t rail, std::int32_t controlMode)
    : CPmBusRaaVoltageControl(i2c, line, address, rail, controlMode, "CI2CVoltageControlRAA22961", 0x49D28B00,
                              0x49D28B00)
{
}

CI2CVoltageControlRAA229200::CI2CVoltageControlRAA229200(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                         std::uint8_t rail, std::int32_t controlMode)
    : CPmBusRaaVoltageControl(i2c, line, address, rail, controlMode, "CI2CVoltageControlRAA229200", 0x49D2D200,
                              0x49D28B00)
{
}

// ---- ISL69147

CI2CVoltageControlISL69147::CI2CVoltageControlISL69147(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       std::uint8_t rail)
    : CGenericVoltageControl(i2c), m_nLine(line), m_nAddress(address), m_nRail(rail)
{
}

bool CI2CVoltageControlISL69147::SelectPage()
{
    if (m_nRail != 1 && m_nRail != 2)
        return false;
    const std::uint8_t bytes[3] = {m_nAddress, 0x00, static_cast<std::uint8_t>(m_nRail - 1)};
    std::uint32_t status = 0;
    return m_pI2CControl->DC_I2C_Setdata(3, bytes, 1, &status) && status == 0;
}

bool CI2CVoltageControlISL69147::Detect()
{
    if (!m_pI2CControl)
        return false;
    m_pI2CControl->SetDDCLine(m_nLine);
    std::uint8_t id[4] = {};
    std::uint32_t status = 0;
    if (!m_pI2CControl->ReadI2CDataFromOffset(m_nAddress, 0xAD, id, 4, 1, &status) || status != 0) {
        CToolLog::Instance().Warning << "CI2CVoltageControlISL69147::Detect() - Failed to read DEVICE_ID." << std::endl;
        return false;
    }
    std::ostringstream line;
    line << "CI2CVoltageControlISL69147::Detect() - device ID = 0x" << std::hex << unsigned(id[0]);
    debug(line.str());
    const std::uint32_t value = id[0] | (id[1] << 8) | (id[2] << 16) | (std::uint32_t(id[3]) << 24);
    if (value == 0x49D22600)
        m_bDetected = true;
    return m_bDetected;
}

bool CI2CVoltageControlISL69147::GetVoltSVi2(double* volts)
{
    debug("CI2CVoltageControlISL69147::GetVoltSVi2().");
    m_pI2CControl->SetDDCLine(m_nLine);
    if (!SelectPage())
        return false;
    std::uint8_t bytes[2] = {};
    std::uint32_t status = 0;
    if (!m_pI2CControl->ReadI2CDataFromOffset(m_nAddress, 0x8B, bytes, 2, 1, &status) || status != 0) {
        CToolLog::Instance().Error << "CI2CVoltageControlISL69147::GetVolt() - Failed to enable VErr." << std::endl;
        return false;
    }
    *volts = (bytes[0] | (bytes[1] << 8)) * m_dLSB;
    return true;
}

bool CI2CVoltageControlISL69147::GetVolt(double* volts)
{
    debug("CI2CVoltageControlISL69147::GetVolt().");
    if (!m_bDetected || !volts || !m_pI2CControl)
        return false;
    return GetVoltSVi2(volts);
}

bool CI2CVoltageControlISL69147::SetVolt(double volts)
{
    debug("CI2CVoltageControlISL69147::SetVolt() not supported.");
    if (!m_bDetected || !m_pI2CControl)
        return false;
    const double code = std::trunc(volts / m_dLSB);
    if (!(code >= 0 && code <= 65535)) {
        CToolLog::Instance().Error << "CI2CVoltageControlISL69147::SetVolt() - voltage " << volts
                                   << " does not fit the 16-bit VOUT_COMMAND, nothing written." << std::endl;
        return false;
    }
    m_pI2CControl->SetDDCLine(m_nLine);
    if (!SelectPage())
        return false;
    const auto c = static_cast<std::uint16_t>(code);
    const std::uint8_t bytes[4] = {m_nAddress, 0x21, static_cast<std::uint8_t>(c & 0xFF),
                                   static_cast<std::uint8_t>(c >> 8)};
    std::uint32_t status = 0;
    return m_pI2CControl->DC_I2C_Setdata(4, bytes, 1, &status) && status == 0;
}

bool CI2CVoltageControlISL69147::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    if (!millivolts || !count)
        return false;
    for (std::int32_t i = 0; i < 128; ++i)
        millivolts[i] = static_cast<std::int32_t>(std::floor(600 + 6.25 * i));
    *count = 128;
    return true;
}
