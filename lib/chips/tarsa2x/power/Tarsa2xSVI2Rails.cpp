// The Tarsa2x SVI2 voltage controls: rail readings and settings through the SVI2 registers, the firmware's
// forced VID, the RLC's DFLL and the board regulators.
#include "chips/tarsa2x/power/Tarsa2xSVI2VoltageControl.h"

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "controls/I2CVoltageControl.h"
#include "controls/RLCControl.h"
#include "controls/SmcControl.h"
#include "device/Device.h"
#include "vbios/BranoxDataControls.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// SVI2 registers (dword indexes) per loop.
constexpr std::uint32_t kStatus[2] = {0x16800, 0x16807};
constexpr std::uint32_t kTelemetryControl[2] = {0x16802, 0x16808};
constexpr std::uint32_t kVidCommand[2] = {0x1680C, 0x1680D};
// [loop][plane]
constexpr std::uint32_t kTelemetry[2][2] = {{0x16804, 0x16803}, {0x16805, 0x16806}};
constexpr std::uint32_t kCurrentVid[2][2] = {{0x16814, 0x16816}, {0x16815, 0x16817}};
constexpr std::uint32_t kBusy = 0x80000000u;
constexpr std::uint32_t kForceVidMessage = 0x19;

double vidVolts(std::uint32_t vid)
{
    return 1.55 - vid * 0.00625;
}

} // namespace

std::uint32_t CTarsa2xSVI2VoltageControl::Read(std::uint32_t index)
{
    return m_pGraphicsDevice->MMRegRead32(index);
}

void CTarsa2xSVI2VoltageControl::Write(std::uint32_t index, std::uint32_t value)
{
    m_pGraphicsDevice->MMRegWrite32(index, value);
}

bool CTarsa2xSVI2VoltageControl::PollStatus(std::uint32_t loop, const char* operation)
{
    std::uint32_t rereads = 0;
    while (Read(kStatus[loop]) & kBusy) {
        if (++rereads > m_PollLimit) {
            CToolLog::Instance().Error << m_className << "::" << operation
                                       << "() - timeout while polling pwr_svi2 status " << std::endl;
            return false;
        }
    }
    return true;
}

bool CTarsa2xSVI2VoltageControl::GetVDDC(std::uint32_t rail, double* volts, double* current)
{
    *volts = 0.0, *current = 0.0;
    std::uint32_t loop = 0, plane = 0;
    if (!GetVBIOSSVIPlane(rail, &loop, &plane) || loop > 1)
        return false;
    bool& on = loop == 0 ? m_bTelemetryLoop0On : m_bTelemetryLoop1On;
    if (!on) {
        const std::uint32_t control = Read(kTelemetryControl[loop]);
        if ((control & 3) != 2)
            Write(kTelemetryControl[loop], (control & ~3u) | 2u);
        on = true;
    }
    if (!PollStatus(loop, "GetVDDC") || plane > 1)
        return false;
    const std::uint32_t telemetry = Read(kTelemetry[loop][plane]);
    const std::uint32_t vid = Read(kCurrentVid[loop][plane]);
    *volts = vidVolts(vid >> 24);
    *current = telemetry & 0xFF;
    return true;
}

bool CTarsa2xSVI2VoltageControl::GetSVI2Telemetry(std::uint32_t rail, double* volts, double* current)
{
    std::uint32_t loop = 0, plane = 0;
    if (!GetVBIOSSVIPlane(rail, &loop, &plane) || loop > 1 || plane > 1)
        return false;
    const std::uint32_t telemetry = Read(kTelemetry[loop][plane]);
    *volts = vidVolts((telemetry >> 16) & 0xFF);
    *current = telemetry & 0xFF;
    return true;
}

bool CTarsa2xSVI2VoltageControl::GetScaledCurrentValue(std::uint32_t rail, double* amperes, double code)
{
    auto& log = CToolLog::Instance();
    static const struct {
        std::int32_t kind;
        const char* word;
    } kRails[] = {{BRANOX_RAIL_VDDC, "VDDC"},
                  {BRANOX_RAIL_VDDCI, "VDDCI"},
                  {BRANOX_RAIL_MVDDC, "MVDDC"},
                  {BRANOX_RAIL_MVDDQ, "MVDD"},
                  {BRANOX_RAIL_VDDGFX, "VDDGFX"}};
    if (rail >= std::size(kRails)) {
        log.Debug << m_className << "::GetScaledCurrentValue(), invalid rail value passed " << std::endl;
        return false;
    }
    log.Debug << m_className << "::GetScaledCurrentValue(), Getting scaled value for " << kRails[rail].word
              << std::endl;
    CBranoxVoltageDataControl* data = VoltageData();
    SVI2RailInfo info;
    if (data == nullptr || !data->GetSVI2RailInfo(kRails[rail].kind, &info)) {
        log.Error << m_className << "::GetScaledCurrentValue(), couldn't get gain/offset from BranoxBIOS "
                  << std::endl;
        return false;
    }
    log.Debug << m_className << "::GetScaledCurrentValue(), Gain: " << info.gain << std::endl;
    log.Debug << m_className << "::GetScaledCurrentValue(), Offset: " << info.offset << std::endl;
    const double scaled = static_cast<double>(info.gain) * code + static_cast<double>(info.offset);
    log.Debug << m_className << "::GetScaledCurrentValue(), current: " << code << " scaled current: " << scaled
              << std::endl;
    *amperes = scaled;
    return true;
}

double CTarsa2xSVI2VoltageControl::GetFinalVolt(std::int32_t rail, std::int32_t op, double volts)
{
    const auto found = m_RailRatio.find(rail);
    if (found == m_RailRatio.end() || found->second == 0.0f)
        return volts;
    const double ratio = found->second;
    const double result = op == 1 ? volts * ratio : op == 0 ? volts / ratio : volts;
    CToolLog::Instance().Debug << m_className << "::GetFinalVolt() Rail " << rail << "Input volt: " << volts
                               << " Output volt: " << result << " Op : " << op << std::endl;
    return result;
}

double CTarsa2xSVI2VoltageControl::ReadRegulator(CGenericVoltageControl* regulator)
{
    double volts = 0.0;
    return regulator != nullptr && regulator->GetVolt(&volts) ? volts : 0.0;
}

// ---- Readings.

namespace {
void entryLine(const char* className, const char* name, const void* self)
{
    CToolLog::Instance().Debug << className << "::" << name << "(), this = " << self << std::endl;
}
} // namespace

double CTarsa2xSVI2VoltageControl::GetVDDC()
{
    entryLine(m_className, "GetVDDC", this);
    double volts = 0.0, current = 0.0;
    return m_bVDDC_SVI2Supported && GetVDDC(SVI2_VDDC, &volts, &current) ? volts : 0.0;
}

double CTarsa2xSVI2VoltageControl::GetVDDCMeasured()
{
    entryLine(m_className, "GetVDDCMeasured", this);
    double volts = 0.0, current = 0.0;
    return m_bVDDC_SVI2Supported && GetSVI2Telemetry(SVI2_VDDC, &volts, &current) ? volts : 0.0;
}

double CTarsa2xSVI2VoltageControl::Current(const char* name, std::uint32_t svi2Rail, std::uint32_t scalingRail,
                                           bool flag)
{
    entryLine(m_className, name, this);
    double volts = 0.0, code = 0.0, amperes = 0.0;
    if (!flag || !GetSVI2Telemetry(svi2Rail, &volts, &code))
        return 0.0;
    if (!GetScaledCurrentValue(scalingRail, &amperes, code)) {
        // A raw code is no current: the reading is withheld.
        CToolLog::Instance().Error << m_className << "::" << name << "(), Failed to get scaled current values "
                                   << std::endl;
        return 0.0;
    }
    return amperes;
}

double CTarsa2xSVI2VoltageControl::GetVDDCCurrent()
{
    return Current("GetVDDCCurrent", SVI2_VDDC, 0, m_bVDDC_SVI2Supported);
}

double CTarsa2xSVI2VoltageControl::GetVDDGfx()
{
    entryLine(m_className, "GetVDDGfx", this);
    double volts = 0.0, current = 0.0;
    return m_bVDDGfx_SVI2Supported && GetVDDC(SVI2_VDDGFX, &volts, &current) ? volts : 0.0;
}

double CTarsa2xSVI2VoltageControl::GetVDDGfxMeasured()
{
    entryLine(m_className, "GetVDDGfxMeasured", this);
    double volts = 0.0, current = 0.0;
    return m_bVDDGfx_SVI2Supported && GetSVI2Telemetry(SVI2_VDDGFX, &volts, &current) ? volts : 0.0;
}

double CTarsa2xSVI2VoltageControl::GetVDDGfxCurrent()
{
    return Current("GetVDDGfxCurrent", SVI2_VDDGFX, 4, m_bVDDGfx_SVI2Supported);
}

double CTarsa2xSVI2VoltageControl::GetVDDCI()
{
    entryLine(m_className, "GetVDDCI", this);
    double volts = 0.0, current = 0.0;
    if (m_bVDDCI_SVI2Supported && GetVDDC(SVI2_VDDCI, &volts, &current))
        return volts;
    return ReadRegulator(m_pVDDCIRegulator.get());
}

double CTarsa2xSVI2VoltageControl::GetVDDCICurrent()
{
    return Current("GetVDDCICurrent", SVI2_VDDCI, 1, m_bVDDCI_SVI2Supported);
}

double CTarsa2xSVI2VoltageControl::GetVDDCIMeasured()
{
    entryLine(m_className, "GetVDDCIMeasured", this);
    double volts = 0.0, current = 0.0;
    if (m_bVDDCI_SVI2Supported)
        return GetSVI2Telemetry(SVI2_VDDCI, &volts, &current) ? volts : 0.0;
    return ReadRegulator(m_pVDDCIRegulator.get());
}

double CTarsa2xSVI2VoltageControl::GetMVDDC()
{
    double volts = 0.0, current = 0.0;
    if (m_bMVDDC_SVI2Supported && GetVDDC(SVI2_MVDDC, &volts, &current))
        return GetFinalVolt(2, 1, volts);
    if (m_pMVDDCRegulator && m_pMVDDCRegulator->GetVolt(&volts))
        return GetFinalVolt(2, 1, volts);
    return 0.0;
}

double CTarsa2xSVI2VoltageControl::GetMVDDCMeasured()
{
    entryLine(m_className, "GetMVDDCMeasured", this);
    double volts = 0.0, current = 0.0;
    return m_bMVDDC_SVI2Supported && GetSVI2Telemetry(SVI2_MVDDC, &volts, &current) ? GetFinalVolt(2, 1, volts)
                                                                                     : 0.0;
}

double CTarsa2xSVI2VoltageControl::GetMVDDCCurrent()
{
    return Current("GetMVDDCCurrent", SVI2_MVDDC, 2, m_bMVDDC_SVI2Supported);
}

double CTarsa2xSVI2VoltageControl::GetMVDDQ()
{
    if (m_bMVDDQFollowsMVDDC)
        return GetMVDDC();
    double volts = 0.0, current = 0.0;
    if (m_bMVDDQ_SVI2Supported && GetVDDC(SVI2_MVDDQ, &volts, &current))
        return GetFinalVolt(3, 1, volts);
    return ReadRegulator(m_pMVDDQRegulator.get());
}

double CTarsa2xSVI2VoltageControl::GetMVDDQMeasured()
{
    entryLine(m_className, "GetMVDDQMeasured", this);
    if (m_bMVDDQFollowsMVDDC)
        return GetMVDDCMeasured();
    double volts = 0.0, current = 0.0;
    return m_bMVDDQ_SVI2Supported && GetSVI2Telemetry(SVI2_MVDDQ, &volts, &current) ? GetFinalVolt(3, 1, volts)
                                                                                     : 0.0;
}

double CTarsa2xSVI2VoltageControl::GetMVDDQCurrent()
{
    if (m_bMVDDQFollowsMVDDC) {
        entryLine(m_className, "GetMVDDQCurrent", this);
        return GetMVDDCCurrent();
    }
    return Current("GetMVDDQCurrent", SVI2_MVDDQ, 3, m_bMVDDQ_SVI2Supported);
}

double CTarsa2xSVI2VoltageControl::GetVDD18()
{
    return ReadRegulator(m_pVDD18Regulator.get());
}
double CTarsa2xSVI2VoltageControl::GetVDD075()
{
    return ReadRegulator(m_pVDD075Regulator.get());
}
double CTarsa2xSVI2VoltageControl::GetRail47()
{
    return ReadRegulator(m_pRail47Pot.get());
}
double CTarsa2xSVI2VoltageControl::GetRail48()
{
    return ReadRegulator(m_pRail48Pot.get());
}
double CTarsa2xSVI2VoltageControl::GetRail49()
{
    return ReadRegulator(m_pRail49Regulator.get());
}
double CTarsa2xSVI2VoltageControl::GetVPP()
{
    return ReadRegulator(m_pVPPRegulator.get());
}

// ---- Settings.

bool CTarsa2xSVI2VoltageControl::CheckMainRail(const char* operation, double volts)
{
    if (!std::isnan(volts) && volts > 0.0 && volts <= kMainRailMax)
        return true;
    CToolLog::Instance().Error << m_className << "::" << operation << "() - voltage out of range : " << volts
                               << std::endl;
    return false;
}

bool CTarsa2xSVI2VoltageControl::CheckRegulatorList(const char* operation, CGenericVoltageControl* regulator,
                                                    double volts)
{
    std::vector<std::int32_t> list(CGenericVoltageControl::kMaxVoltageList);
    std::int32_t count = 0;
    if (!regulator->GetVoltageList(list.data(), static_cast<std::uint32_t>(list.size()), &count) || count <= 0)
        return true;
    const auto [low, high] = std::minmax_element(list.begin(), list.begin() + std::min<std::int32_t>(count, list.size()));
    const double millivolts = volts * 1000.0;
    if (millivolts >= *low - 0.5 && millivolts <= *high + 0.5)
        return true;
    CToolLog::Instance().Error << m_className << "::" << operation << "() - voltage out of the regulator's range : "
                               << volts << std::endl;
    return false;
}

bool CTarsa2xSVI2VoltageControl::SetThroughRegulator(const char* operation, CGenericVoltageControl* regulator,
                                                     double volts)
{
    return regulator != nullptr && CheckRegulatorList(operation, regulator, volts) && regulator->SetVolt(volts);
}

void CTarsa2xSVI2VoltageControl::WarnSharedLoop(const char* rail, const char* other)
{
    if (m_bGfxSocShareLoop)
        CToolLog::Instance().Warning << m_className << "::Set" << rail << "() - " << rail << " and " << other
                                     << " share one regulator loop on this board: " << other << " changes too"
                                     << std::endl;
}

bool CTarsa2xSVI2VoltageControl::SetVoltagePlane(std::uint32_t rail, double volts)
{
    CToolLog::Instance().Debug << m_className << "::SetVoltagePlane(), this = " << static_cast<const void*>(this)
                               << ", volt = " << volts << ", vid_plane = " << rail << std::endl;
    if (!(volts <= 1.55 && volts >= 0.45))
        return false;
    std::uint32_t loop = 0, plane = 0;
    if (!GetVBIOSSVIPlane(rail, &loop, &plane))
        return false;
    // A plane above 1 would land in another plane's bits: refused as the readers refuse it.
    if (loop > 1 || plane > 1)
        return false;
    const std::uint32_t vid = static_cast<std::uint32_t>((1.55 - volts + 0.00312) / 0.00625) & 0xFF;
    if (!PollStatus(loop, "SetVoltagePlane"))
        return false;
    const std::uint32_t old = Read(kVidCommand[loop]);
    Write(kVidCommand[loop], (old & 0xFF00FFFCu) | (vid << 16) | (plane & 3));
    return PollStatus(loop, "SetVoltagePlane");
}

std::uint32_t CTarsa2xSVI2VoltageControl::Volt2SVID(double volts)
{
    const auto c = static_cast<std::uint32_t>(volts * 100000);
    const std::uint32_t svid = c > 154999 ? 0 : 248 - (c + 311) / 625;
    CToolLog::Instance().Debug << m_className << "::Volt2SVID() - volt = " << volts << ", svid = 0x" << std::hex
                               << svid << std::dec << std::endl;
    return svid;
}

bool CTarsa2xSVI2VoltageControl::SetSVIVoltageFirmwareMethod(std::uint32_t rail, double volts)
{
    auto& log = CToolLog::Instance();
    if (!(volts <= 1.55 && volts >= 0.55) || !IsFirmwareVoltageForcingAvailable())
        return false;
    if (rail > SVI2_MVDDQ) {
        log.Debug << m_className << "::SetSVIVoltageFirmwareMethod() - Invalid rail: " << rail << " passed "
                  << std::endl;
        return false;
    }
    std::uint32_t argument = rail | (Volt2SVID(volts) << 8);
    std::uint32_t response = 0;
    CGpuSmcControl* smc = m_pGraphicsDevice->GetSmcControl();
    const bool ok = smc != nullptr && smc->send_test_cmd_return_value(kForceVidMessage, &argument, &response);
    log.Debug << m_className << "::SetSVIVoltageFirmwareMethod() - Force Voltage through SMU "
              << (ok ? "Success." : "Fail.") << std::endl;
    return ok;
}

namespace {
void setterLine(const char* className, const char* name, const void* self, double volts)
{
    CToolLog::Instance().Debug << className << "::" << name << "(), this = " << self << ", volt = " << volts
                               << std::endl;
}
} // namespace

bool CTarsa2xSVI2VoltageControl::SetVDDC(double volts)
{
    setterLine(m_className, "SetVDDC", this, volts);
    if (!CheckMainRail("SetVDDC", volts))
        return false;
    WarnSharedLoop("VDDC", "VDDGfx");
    if (SetSVIVoltageFirmwareMethod(SVI2_VDDC, volts))
        return true;
    if (m_bVDDC_SVI2Supported) {
        if (SetVoltagePlane(SVI2_VDDC, volts))
            return true;
        CToolLog::Instance().Error << m_className << "::SetVDDC() - failed to set voltage through VDDC." << std::endl;
        return false;
    }
    if (m_pVDDCRegulator == nullptr)
        return false;
    if (SetThroughRegulator("SetVDDC", m_pVDDCRegulator.get(), volts))
        return true;
    CToolLog::Instance().Error << m_className << "::SetVDDC() - failed to set voltage through HW." << std::endl;
    return false;
}

bool CTarsa2xSVI2VoltageControl::SetVDDGfx(double volts)
{
    setterLine(m_className, "SetVDDGfx", this, volts);
    if (!CheckMainRail("SetVDDGfx", volts))
        return false;
    WarnSharedLoop("VDDGfx", "VDDC");
    if (SetSVIVoltageFirmwareMethod(SVI2_VDDGFX, volts))
        return true;
    CRLCControl* rlc = m_pGraphicsDevice->GetRLCControl();
    if (rlc != nullptr && m_pGfxAccessSeq != nullptr) {
        // On success the access stays set up: graphics power-off stays disallowed so the DFLL voltage holds.
        if (m_pGfxAccessSeq->SetupAccess() && rlc->SetVDDGfx(volts))
            return true;
        m_pGfxAccessSeq->CleanupAccess();
    }
    if (m_bVDDGfx_SVI2Supported && SetVoltagePlane(SVI2_VDDGFX, volts))
        return true;
    if (SetThroughRegulator("SetVDDGfx", m_pVDDGfxRegulator.get(), volts))
        return true;
    CToolLog::Instance().Error << m_className << "::SetVDDGfx() - failed to set vddGfx voltage " << std::endl;
    return false;
}

bool CTarsa2xSVI2VoltageControl::SetVDDCI(double volts)
{
    setterLine(m_className, "SetVDDCI", this, volts);
    if (!CheckMainRail("SetVDDCI", volts) || volts < 0.55)
        return false;
    if (SetSVIVoltageFirmwareMethod(SVI2_VDDCI, volts))
        return true;
    if (m_bVDDCI_SVI2Supported) {
        if (SetVoltagePlane(SVI2_VDDCI, volts))
            return true;
        CToolLog::Instance().Error << m_className << "::SetVDDCI() - failed to set voltage through VDDCI_PLANE."
                                   << std::endl;
        return false;
    }
    return SetThroughRegulator("SetVDDCI", m_pVDDCIRegulator.get(), volts);
}

bool CTarsa2xSVI2VoltageControl::SetMVDDC(double volts)
{
    if (std::isnan(volts) || volts <= 0.0) {
        CheckMainRail("SetMVDDC", volts);
        return false;
    }
    const double v = GetFinalVolt(2, 0, volts);
    if (!CheckMainRail("SetMVDDC", v))
        return false;
    if (SetSVIVoltageFirmwareMethod(SVI2_MVDDC, v))
        return true;
    if (m_bMVDDC_SVI2Supported)
        return SetVoltagePlane(SVI2_MVDDC, v);
    return SetThroughRegulator("SetMVDDC", m_pMVDDCRegulator.get(), v);
}

bool CTarsa2xSVI2VoltageControl::SetMVDDQ(double volts)
{
    if (!CheckMainRail("SetMVDDQ", volts))
        return false;
    if (m_bMVDDQFollowsMVDDC && SetMVDDC(volts))
        return true;
    return SetThroughRegulator("SetMVDDQ", m_pMVDDQRegulator.get(), volts);
}

bool CTarsa2xSVI2VoltageControl::SetClamped(const char* operation, CGenericVoltageControl* regulator, double volts,
                                            double low, double high)
{
    if (std::isnan(volts)) {
        CToolLog::Instance().Error << m_className << "::" << operation << "() - voltage out of range : " << volts
                                   << std::endl;
        return false;
    }
    if (regulator == nullptr)
        return false;
    const double applied = std::max(low, std::min(high, volts));
    if (applied != volts)
        CToolLog::Instance().Warning << m_className << "::" << operation << "() - requested " << volts
                                     << " V, applied " << applied << " V" << std::endl;
    return regulator->SetVolt(applied);
}

bool CTarsa2xSVI2VoltageControl::SetVDD18(double volts)
{
    return SetClamped("SetVDD18", m_pVDD18Regulator.get(), volts, m_dVDD18Min, m_dVDD18Max);
}
bool CTarsa2xSVI2VoltageControl::SetVDD075(double volts)
{
    return SetClamped("SetVDD075", m_pVDD075Regulator.get(), volts, m_dVDD075Min, m_dVDD075Max);
}
bool CTarsa2xSVI2VoltageControl::SetRail47(double volts)
{
    return SetClamped("SetRail47", m_pRail47Pot.get(), volts, m_dRail47Min, m_dRail47Max);
}
bool CTarsa2xSVI2VoltageControl::SetRail48(double volts)
{
    return SetClamped("SetRail48", m_pRail48Pot.get(), volts, m_dVDD18Min, m_dVDD18Max);
}
bool CTarsa2xSVI2VoltageControl::SetVPP(double volts)
{
    return SetClamped("SetVPP", m_pVPPRegulator.get(), volts, m_dVPPMin, m_dVPPMax);
}
bool CTarsa2xSVI2VoltageControl::SetRail49(double volts)
{
    // A fixed window, no clamp.
    if (!(volts <= 0.85 && volts >= 0.75) || m_pRail49Regulator == nullptr)
        return false;
    return m_pRail49Regulator->SetVolt(volts);
}
