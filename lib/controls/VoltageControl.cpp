// The voltage-control base: default answers, the rail dispatch and the rail map.
#include "controls/VoltageControl.h"

#include "controls/DeviceServices.h"

#include <stdexcept>

namespace {

// One row per rail id with a reading operation: its reader and setter (null: none).
struct RailDispatch {
    std::int32_t id;
    double (CVoltageControl::*get)();
    bool (CVoltageControl::*set)(double);
};

// Rails 5 (VDDNB, index arguments) and 70 (a setter answering a double) are dispatched apart.
const RailDispatch kRails[] = {
        {0, &CVoltageControl::GetVDDC, &CVoltageControl::SetVDDC},
        {1, &CVoltageControl::GetVDDCI, &CVoltageControl::SetVDDCI},
        {2, &CVoltageControl::GetMVDDC, &CVoltageControl::SetMVDDC},
        {3, &CVoltageControl::GetMVDDQ, &CVoltageControl::SetMVDDQ},
        {4, &CVoltageControl::GetVDDGfx, &CVoltageControl::SetVDDGfx},
        {6, &CVoltageControl::GetRail6, &CVoltageControl::SetRail6},
        {7, &CVoltageControl::GetVPP, &CVoltageControl::SetVPP},
        {8, &CVoltageControl::GetVDD1V8, &CVoltageControl::SetVDD1V8},
        {9, &CVoltageControl::GetVDD0V95, &CVoltageControl::SetVDD0V95},
        {10, &CVoltageControl::GetVDD0V8, &CVoltageControl::SetVDD0V8},
        {11, &CVoltageControl::GetBIF_VDDC, &CVoltageControl::SetBIF_VDDC},
        {12, &CVoltageControl::GetVDDCR_CPU, &CVoltageControl::SetVDDCR_CPU},
        {13, &CVoltageControl::GetVDDCR_SOC, &CVoltageControl::SetVDDCR_SOC},
        {14, &CVoltageControl::GetVDDCR_SOC_A, &CVoltageControl::SetVDDCR_SOC_A},
        {15, &CVoltageControl::GetVDDCR_SOC_C, &CVoltageControl::SetVDDCR_SOC_C},
        {16, &CVoltageControl::GetVDDCR_CVIP, &CVoltageControl::SetVDDCR_CVIP},
        {17, &CVoltageControl::GetVDDCI_MEM, &CVoltageControl::SetVDDCI_MEM},
        {18, &CVoltageControl::GetVDDIO_MEM, &CVoltageControl::SetVDDIO_MEM},
        {19, &CVoltageControl::GetVDDCR_HBM, &CVoltageControl::SetVDDCR_HBM},
        {20, &CVoltageControl::GetVDDCR_VDD, &CVoltageControl::SetVDDCR_VDD},
        {21, &CVoltageControl::GetVDDCR_SR, &CVoltageControl::SetVDDCR_SR},
        {22, &CVoltageControl::GetVDDCR_IO, &CVoltageControl::SetVDDCR_IO},
        {23, &CVoltageControl::GetVDDCR_USR, &CVoltageControl::SetVDDCR_USR},
        {24, &CVoltageControl::GetRail24, &CVoltageControl::SetRail24},
        {25, &CVoltageControl::GetRail25, &CVoltageControl::SetRail25},
        {26, &CVoltageControl::GetVDDCMeasured, nullptr},
        {27, &CVoltageControl::GetVDDCIMeasured, nullptr},
        {28, &CVoltageControl::GetVDDGfxMeasured, nullptr},
        {29, &CVoltageControl::GetVDDCR_CPU_Measured, nullptr},
        {30, &CVoltageControl::GetVDDCR_SOC_Measured, nullptr},
        {31, &CVoltageControl::GetVDDCR_SOC_A_Measured, nullptr},
        {32, &CVoltageControl::GetVDDCR_SOC_C_Measured, nullptr},
        {33, &CVoltageControl::GetVDDCR_VDD_Measured, nullptr},
        {34, &CVoltageControl::GetVDDCR_SR_Measured, nullptr},
        {35, &CVoltageControl::GetVDDCR_CVIP_Measured, nullptr},
        {36, &CVoltageControl::GetVDDCR_HBM_Measured, nullptr},
        {37, &CVoltageControl::GetVDDIO_MEM_Measured, nullptr},
        {40, &CVoltageControl::GetVDDCR_IO_Measured, nullptr},
        {41, &CVoltageControl::GetVDDCR_USR_Measured, nullptr},
        {42, &CVoltageControl::GetRail24Measured, nullptr},
        {43, &CVoltageControl::GetRail25Measured, nullptr},
        {44, &CVoltageControl::GetVDDCI_MEM_Measured, nullptr},
        {45, &CVoltageControl::GetVDD0V85, &CVoltageControl::SetVDD0V85},
        {46, &CVoltageControl::GetVDD0V75, &CVoltageControl::SetVDD0V75},
        {47, &CVoltageControl::GetRail47, &CVoltageControl::SetRail47},
        {48, &CVoltageControl::GetRail48, &CVoltageControl::SetRail48},
        {49, &CVoltageControl::GetRail49, &CVoltageControl::SetRail49},
        {50, &CVoltageControl::GetRail50, &CVoltageControl::SetRail50},
        {51, &CVoltageControl::GetRail51, &CVoltageControl::SetRail51},
        {52, &CVoltageControl::GetRail52, &CVoltageControl::SetRail52},
        {53, &CVoltageControl::GetRail53, &CVoltageControl::SetRail53},
        {54, &CVoltageControl::GetRail54, &CVoltageControl::SetRail54},
        {55, &CVoltageControl::GetVDDCR_VDD0, &CVoltageControl::SetVDDCR_VDD0},
        {56, &CVoltageControl::GetVDDCR_VDD1, &CVoltageControl::SetVDDCR_VDD1},
        {57, &CVoltageControl::GetVDDCR_VDD2, &CVoltageControl::SetVDDCR_VDD2},
        {58, &CVoltageControl::GetVDDCR_VDD3, &CVoltageControl::SetVDDCR_VDD3},
        {59, &CVoltageControl::GetVDDCR_SOCIO_A, &CVoltageControl::SetVDDCR_SOCIO_A},
        {60, &CVoltageControl::GetVDDCR_SOCIO_C, &CVoltageControl::SetVDDCR_SOCIO_C},
        {61, &CVoltageControl::GetVDDCR_SOCIO, &CVoltageControl::SetVDDCR_SOCIO},
        {62, &CVoltageControl::GetVDDIO_11_E32, &CVoltageControl::SetVDDIO_11_E32},
        {63, &CVoltageControl::GetVDD_075_USR, &CVoltageControl::SetVDD_075_USR},
        {64, &CVoltageControl::GetVDDCR_11_HBM_B, &CVoltageControl::SetVDDCR_11_HBM_B},
        {65, &CVoltageControl::GetVDDCR_11_HBM_D, &CVoltageControl::SetVDDCR_11_HBM_D},
        {66, &CVoltageControl::GetVDDIO_04_HBM_B, &CVoltageControl::SetVDDIO_04_HBM_B},
        {67, &CVoltageControl::GetVDDIO_04_HBM_D, &CVoltageControl::SetVDDIO_04_HBM_D},
        {68, &CVoltageControl::GetVDD_075_HBM_B, &CVoltageControl::SetVDD_075_HBM_B},
        {69, &CVoltageControl::GetVDD_075_HBM_D, &CVoltageControl::SetVDD_075_HBM_D},
        {70, &CVoltageControl::GetVDD_085_HBM, nullptr},
        {71, &CVoltageControl::GetVDD_085_HBM_Measured, nullptr},
        {72, &CVoltageControl::GetVDD_085_USR, &CVoltageControl::SetVDD_085_USR},
        {73, &CVoltageControl::GetVDD_085_USR_Measured, nullptr},
        {74, &CVoltageControl::GetVDD_33_S5, &CVoltageControl::SetVDD_33_S5},
        {75, &CVoltageControl::GetVDD_18, &CVoltageControl::SetVDD_18},
        {76, &CVoltageControl::GetVDD_18_S5, &CVoltageControl::SetVDD_18_S5},
        {77, &CVoltageControl::GetVDDCR_VDD0_Measured, nullptr},
        {78, &CVoltageControl::GetVDDCR_VDD1_Measured, nullptr},
        {79, &CVoltageControl::GetVDDCR_VDD2_Measured, nullptr},
        {80, &CVoltageControl::GetVDDCR_VDD3_Measured, nullptr},
        {81, &CVoltageControl::GetVDDCR_SOCIO_A_Measured, nullptr},
        {82, &CVoltageControl::GetVDDCR_SOCIO_C_Measured, nullptr},
        {83, &CVoltageControl::GetVDDIO_11_E32_Measured, nullptr},
        {84, &CVoltageControl::GetVDD_075_USR_Measured, nullptr},
        {85, &CVoltageControl::GetVDDCR_11_HBM_B_Measured, nullptr},
        {86, &CVoltageControl::GetVDDCR_11_HBM_D_Measured, nullptr},
        {87, &CVoltageControl::GetVDDIO_04_HBM_B_Measured, nullptr},
        {88, &CVoltageControl::GetVDDIO_04_HBM_D_Measured, nullptr},
        {89, &CVoltageControl::GetVDD_075_HBM_B_Measured, nullptr},
        {90, &CVoltageControl::GetVDD_075_HBM_D_Measured, nullptr},
        {91, &CVoltageControl::GetVDD_33_S5_Measured, nullptr},
        {92, &CVoltageControl::GetVDD_18_Measured, nullptr},
        {93, &CVoltageControl::GetVDD_18_S5_Measured, nullptr},
};

// The flag of every rail and measured reading that has one.
struct RailFlag {
    std::int32_t id;
    bool CVoltageControl::*flag;
};

} // namespace

// The flag table names protected members, so it lives inside a member.
void CVoltageControl::BuildRailMap()
{
    static const RailFlag kFlags[] = {
        {0, &CVoltageControl::m_bVDDCSupported},
        {4, &CVoltageControl::m_bVDDGfxSupported},
        {1, &CVoltageControl::m_bVDDCISupported},
        {2, &CVoltageControl::m_bMVDDCSupported},
        {3, &CVoltageControl::m_bMVDDQSupported},
        {8, &CVoltageControl::m_bVDD1V8Supported},
        {53, &CVoltageControl::m_bRail53Supported},
        {54, &CVoltageControl::m_bRail54Supported},
        {9, &CVoltageControl::m_bVDD0V95Supported},
        {10, &CVoltageControl::m_bVDD0V8Supported},
        {11, &CVoltageControl::m_bBIF_VDDCSupported},
        {5, &CVoltageControl::m_bVDDNBSupported},
        {6, &CVoltageControl::m_bRail6Supported},
        {7, &CVoltageControl::m_bVPPSupported},
        {12, &CVoltageControl::m_bVDDCR_CPUSupported},
        {20, &CVoltageControl::m_bVDDCR_VDDSupported},
        {13, &CVoltageControl::m_bVDDCR_SOCSupported},
        {14, &CVoltageControl::m_bVDDCR_SOC_ASupported},
        {15, &CVoltageControl::m_bVDDCR_SOC_CSupported},
        {16, &CVoltageControl::m_bVDDCR_CVIPSupported},
        {21, &CVoltageControl::m_bVDDCR_SRSupported},
        {17, &CVoltageControl::m_bVDDCI_MEMSupported},
        {18, &CVoltageControl::m_bVDDIO_MEMSupported},
        {19, &CVoltageControl::m_bVDDCR_HBMSupported},
        {23, &CVoltageControl::m_bVDDCR_USRSupported},
        {72, &CVoltageControl::m_bVDD_085_USRSupported},
        {24, &CVoltageControl::m_bRail24Supported},
        {25, &CVoltageControl::m_bRail25Supported},
        {55, &CVoltageControl::m_bVDDCR_VDD0Supported},
        {56, &CVoltageControl::m_bVDDCR_VDD1Supported},
        {57, &CVoltageControl::m_bVDDCR_VDD2Supported},
        {58, &CVoltageControl::m_bVDDCR_VDD3Supported},
        {59, &CVoltageControl::m_bVDDCR_SOCIO_ASupported},
        {60, &CVoltageControl::m_bVDDCR_SOCIO_CSupported},
        {61, &CVoltageControl::m_bVDDCR_SOCIOSupported},
        {62, &CVoltageControl::m_bVDDIO_11_E32Supported},
        {63, &CVoltageControl::m_bVDD_075_USRSupported},
        {64, &CVoltageControl::m_bVDDCR_11_HBM_BSupported},
        {65, &CVoltageControl::m_bVDDCR_11_HBM_DSupported},
        {66, &CVoltageControl::m_bVDDIO_04_HBM_BSupported},
        {67, &CVoltageControl::m_bVDDIO_04_HBM_DSupported},
        {68, &CVoltageControl::m_bVDD_075_HBM_BSupported},
        {69, &CVoltageControl::m_bVDD_075_HBM_DSupported},
        {70, &CVoltageControl::m_bVDD_085_HBMSupported},
        {74, &CVoltageControl::m_bVDD_33_S5Supported},
        {75, &CVoltageControl::m_bVDD_18Supported},
        {76, &CVoltageControl::m_bVDD_18_S5Supported},
        {26, &CVoltageControl::m_bVDDCMeasuredSupported},
        {28, &CVoltageControl::m_bVDDGfxMeasuredSupported},
        {27, &CVoltageControl::m_bVDDCIMeasuredSupported},
        {38, &CVoltageControl::m_bRail38MeasuredSupported},
        {39, &CVoltageControl::m_bRail39MeasuredSupported},
        {29, &CVoltageControl::m_bVDDCR_CPUMeasuredSupported},
        {33, &CVoltageControl::m_bVDDCR_VDDMeasuredSupported},
        {30, &CVoltageControl::m_bVDDCR_SOCMeasuredSupported},
        {31, &CVoltageControl::m_bVDDCR_SOC_AMeasuredSupported},
        {32, &CVoltageControl::m_bVDDCR_SOC_CMeasuredSupported},
        {35, &CVoltageControl::m_bVDDCR_CVIPMeasuredSupported},
        {34, &CVoltageControl::m_bVDDCR_SRMeasuredSupported},
        {37, &CVoltageControl::m_bVDDIO_MEMMeasuredSupported},
        {36, &CVoltageControl::m_bVDDCR_HBMMeasuredSupported},
        {41, &CVoltageControl::m_bVDDCR_USRMeasuredSupported},
        {73, &CVoltageControl::m_bVDD_085_USRMeasuredSupported},
        {42, &CVoltageControl::m_bRail24MeasuredSupported},
        {43, &CVoltageControl::m_bRail25MeasuredSupported},
        {77, &CVoltageControl::m_bVDDCR_VDD0MeasuredSupported},
        {78, &CVoltageControl::m_bVDDCR_VDD1MeasuredSupported},
        {79, &CVoltageControl::m_bVDDCR_VDD2MeasuredSupported},
        {80, &CVoltageControl::m_bVDDCR_VDD3MeasuredSupported},
        {81, &CVoltageControl::m_bVDDCR_SOCIO_AMeasuredSupported},
        {82, &CVoltageControl::m_bVDDCR_SOCIO_CMeasuredSupported},
        {83, &CVoltageControl::m_bVDDIO_11_E32MeasuredSupported},
        {84, &CVoltageControl::m_bVDD_075_USRMeasuredSupported},
        {85, &CVoltageControl::m_bVDDCR_11_HBM_BMeasuredSupported},
        {86, &CVoltageControl::m_bVDDCR_11_HBM_DMeasuredSupported},
        {87, &CVoltageControl::m_bVDDIO_04_HBM_BMeasuredSupported},
        {88, &CVoltageControl::m_bVDDIO_04_HBM_DMeasuredSupported},
        {89, &CVoltageControl::m_bVDD_075_HBM_BMeasuredSupported},
        {90, &CVoltageControl::m_bVDD_075_HBM_DMeasuredSupported},
        {71, &CVoltageControl::m_bVDD_085_HBMMeasuredSupported},
        {91, &CVoltageControl::m_bVDD_33_S5MeasuredSupported},
        {92, &CVoltageControl::m_bVDD_18MeasuredSupported},
        {93, &CVoltageControl::m_bVDD_18_S5MeasuredSupported},
    };
    for (const RailFlag& entry : kFlags)
        if (this->*entry.flag)
            m_RailMap.emplace(entry.id, true);
}

CVoltageControl::~CVoltageControl() = default;

bool CVoltageControl::IsRailSupported(std::int32_t rail)
{
    if (m_RailMap.empty())
        BuildRailMap();
    const auto found = m_RailMap.find(rail);
    return found != m_RailMap.end() && found->second;
}

std::uint32_t CVoltageControl::CheckRailDefault(std::int32_t rail)
{
    return IsRailSupported(rail) ? 3u : 0u;
}

bool CVoltageControl::GetVoltage(std::int32_t rail, double* volts)
{
    if (rail == 5) {
        const double value = GetVDDNB(0);
        if (volts)
            *volts = value;
        return true;
    }
    for (const RailDispatch& row : kRails) {
        if (row.id != rail)
            continue;
        const double value = (this->*row.get)();
        if (volts)
            *volts = value;
        return true;
    }
    return false;
}

bool CVoltageControl::SetVoltage(std::int32_t rail, double volts)
{
    if (rail == 5)
        return SetVDDNB(1, volts);
    if (rail == 70)
        return SetVDD_085_HBM(volts) != 0.0;
    for (const RailDispatch& row : kRails)
        if (row.id == rail)
            return row.set != nullptr && (this->*row.set)(volts);
    return false;
}

bool CVoltageControl::LoadVoltageLookupTable(std::int32_t, const char*)
{
    return false;
}
bool CVoltageControl::GetVoltagelist(std::int32_t*, std::uint32_t, std::int32_t*, std::int32_t)
{
    return false;
}
bool CVoltageControl::GetVDDCRegulatorKind(std::uint8_t*)
{
    return false;
}
bool CVoltageControl::GetVoltageTable(std::uint32_t*, std::uint32_t, std::uint32_t*, std::int32_t)
{
    return false;
}
bool CVoltageControl::QuerySvi2TelemetryCapability(std::int32_t, std::uint32_t*)
{
    return false;
}
bool CVoltageControl::GetSVITelemetry(std::int32_t, std::uint8_t, float*)
{
    return false;
}
bool CVoltageControl::GetGNBVoltageRequest(std::uint32_t, std::uint32_t*, std::uint32_t*, bool*, bool*)
{
    return false;
}
bool CVoltageControl::QueryVRVendorInfo(char*, std::uint32_t)
{
    return false;
}

bool CVoltageControl::PrintHelp(bool)
{
    return false;
}
bool CVoltageControl::IsDisplayVRPowerDetailsSupported()
{
    return false;
}
double CVoltageControl::GetVDDC()
{
    return 0.0;
}
double CVoltageControl::GetVDDCMeasured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCCurrent()
{
    return 0.0;
}
bool CVoltageControl::SetVDDC(double)
{
    return false;
}
double CVoltageControl::GetVDDGfx()
{
    return 0.0;
}
double CVoltageControl::GetVDDGfxMeasured()
{
    return 0.0;
}
double CVoltageControl::GetVDDGfxCurrent()
{
    return 0.0;
}
bool CVoltageControl::SetVDDGfx(double)
{
    return false;
}
double CVoltageControl::GetVDDCI()
{
    return 0.0;
}
double CVoltageControl::GetVDDCICurrent()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCI(double)
{
    return false;
}
double CVoltageControl::GetVDDCIMeasured()
{
    return 0.0;
}
double CVoltageControl::GetMVDDC()
{
    return 0.0;
}
bool CVoltageControl::SetMVDDC(double)
{
    return false;
}
double CVoltageControl::GetMVDDCMeasured()
{
    return 0.0;
}
double CVoltageControl::GetMVDDCCurrent()
{
    return 0.0;
}
double CVoltageControl::GetMVDDQ()
{
    return 0.0;
}
bool CVoltageControl::SetMVDDQ(double)
{
    return false;
}
double CVoltageControl::GetMVDDQMeasured()
{
    return 0.0;
}
double CVoltageControl::GetMVDDQCurrent()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_CPU()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_CPU(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_CPU_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_CPU_Current()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOC()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOC_A()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOC_C()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SR()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_SOC(double)
{
    return false;
}
bool CVoltageControl::SetVDDCR_SOC_A(double)
{
    return false;
}
bool CVoltageControl::SetVDDCR_SOC_C(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_SOC_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOC_A_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOC_C_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SR_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOC_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_VDD(double)
{
    return false;
}
bool CVoltageControl::SetVDDCR_SR(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_IO()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_IO(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_IO_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_CVIP()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_CVIP(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_CVIP_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_CVIP_Current()
{
    return 0.0;
}
double CVoltageControl::GetVDDCI_MEM()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCI_MEM(double)
{
    return false;
}
double CVoltageControl::GetVDDCI_MEM_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCI_MEM_Current()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_MEM()
{
    return 0.0;
}
bool CVoltageControl::SetVDDIO_MEM(double)
{
    return false;
}
double CVoltageControl::GetVDDIO_MEM_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_HBM()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_HBM(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_HBM_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_USR()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_USR(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_USR_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_085_USR()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_085_USR(double)
{
    return false;
}
double CVoltageControl::GetVDD_085_USR_Measured()
{
    return 0.0;
}
double CVoltageControl::GetRail24()
{
    return 0.0;
}
bool CVoltageControl::SetRail24(double)
{
    return false;
}
double CVoltageControl::GetRail24Measured()
{
    return 0.0;
}
double CVoltageControl::GetRail25()
{
    return 0.0;
}
bool CVoltageControl::SetRail25(double)
{
    return false;
}
double CVoltageControl::GetRail25Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD0()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD0_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD0_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_VDD0(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_VDD1()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD1_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD1_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_VDD1(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_VDD2()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD2_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD2_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_VDD2(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_VDD3()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD3_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_VDD3_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_VDD3(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_SOCIO_A()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOCIO_A_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOCIO_A_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_SOCIO_A(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_SOCIO()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_SOCIO(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_SOCIO_C()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOCIO_C_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_SOCIO_C_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_SOCIO_C(double)
{
    return false;
}
double CVoltageControl::GetVDDIO_11_E32()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_11_E32_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_11_E32_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDIO_11_E32(double)
{
    return false;
}
double CVoltageControl::GetVDD_075_USR()
{
    return 0.0;
}
double CVoltageControl::GetVDD_075_USR_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_075_USR_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_075_USR(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_11_HBM_B()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_11_HBM_B_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_11_HBM_B_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_11_HBM_B(double)
{
    return false;
}
double CVoltageControl::GetVDDCR_11_HBM_D()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_11_HBM_D_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDCR_11_HBM_D_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDCR_11_HBM_D(double)
{
    return false;
}
double CVoltageControl::GetVDDIO_04_HBM_B()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_04_HBM_B_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_04_HBM_B_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDIO_04_HBM_B(double)
{
    return false;
}
double CVoltageControl::GetVDDIO_04_HBM_D()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_04_HBM_D_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDDIO_04_HBM_D_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDDIO_04_HBM_D(double)
{
    return false;
}
double CVoltageControl::GetVDD_075_HBM_B()
{
    return 0.0;
}
double CVoltageControl::GetVDD_075_HBM_B_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_075_HBM_B_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_075_HBM_B(double)
{
    return false;
}
double CVoltageControl::GetVDD_075_HBM_D()
{
    return 0.0;
}
double CVoltageControl::GetVDD_075_HBM_D_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_075_HBM_D_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_075_HBM_D(double)
{
    return false;
}
double CVoltageControl::GetVDD_085_HBM()
{
    return 0.0;
}
double CVoltageControl::GetVDD_085_HBM_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_085_HBM_Current()
{
    return 0.0;
}
double CVoltageControl::SetVDD_085_HBM(double)
{
    return 0.0;
}
double CVoltageControl::GetVDD_33_S5()
{
    return 0.0;
}
double CVoltageControl::GetVDD_33_S5_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_33_S5_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_33_S5(double)
{
    return false;
}
double CVoltageControl::GetVDD_18()
{
    return 0.0;
}
double CVoltageControl::GetVDD_18_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_18_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_18(double)
{
    return false;
}
double CVoltageControl::GetVDD_18_S5()
{
    return 0.0;
}
double CVoltageControl::GetVDD_18_S5_Measured()
{
    return 0.0;
}
double CVoltageControl::GetVDD_18_S5_Current()
{
    return 0.0;
}
bool CVoltageControl::SetVDD_18_S5(double)
{
    return false;
}
double CVoltageControl::GetVDD1V8()
{
    return 0.0;
}
bool CVoltageControl::SetVDD1V8(double)
{
    return false;
}
double CVoltageControl::GetVDD0V95()
{
    return 0.0;
}
bool CVoltageControl::SetVDD0V95(double)
{
    return false;
}
double CVoltageControl::GetVDD0V8()
{
    return 0.0;
}
bool CVoltageControl::SetVDD0V8(double)
{
    return false;
}
double CVoltageControl::GetVDD0V85()
{
    return 0.0;
}
bool CVoltageControl::SetVDD0V85(double)
{
    return false;
}
double CVoltageControl::GetVDD0V75()
{
    return 0.0;
}
bool CVoltageControl::SetVDD0V75(double)
{
    return false;
}
double CVoltageControl::GetRail47()
{
    return 0.0;
}
bool CVoltageControl::SetRail47(double)
{
    return false;
}
double CVoltageControl::GetRail48()
{
    return 0.0;
}
bool CVoltageControl::SetRail48(double)
{
    return false;
}
double CVoltageControl::GetRail49()
{
    return 0.0;
}
bool CVoltageControl::SetRail49(double)
{
    return false;
}
double CVoltageControl::GetRail50()
{
    return 0.0;
}
bool CVoltageControl::SetRail50(double)
{
    return false;
}
double CVoltageControl::GetBIF_VDDC()
{
    return 0.0;
}
bool CVoltageControl::SetBIF_VDDC(double)
{
    return false;
}
double CVoltageControl::GetVPP()
{
    return 0.0;
}
bool CVoltageControl::SetVPP(double)
{
    return false;
}
double CVoltageControl::GetRail51()
{
    return 0.0;
}
bool CVoltageControl::SetRail51(double)
{
    return false;
}
double CVoltageControl::GetRail52()
{
    return 0.0;
}
bool CVoltageControl::SetRail52(double)
{
    return false;
}
double CVoltageControl::GetRail53()
{
    return 0.0;
}
bool CVoltageControl::SetRail53(double)
{
    return false;
}
double CVoltageControl::GetRail54()
{
    return 0.0;
}
bool CVoltageControl::SetRail54(double)
{
    return false;
}
double CVoltageControl::GetRail6()
{
    return 0.0;
}
bool CVoltageControl::SetRail6(double)
{
    return false;
}
double CVoltageControl::SpareReadingA()
{
    return 0.0;
}
double CVoltageControl::GetLeakageVDDC()
{
    return 0.0;
}
double CVoltageControl::GetLeakageVDDCI()
{
    return 0.0;
}
double CVoltageControl::SpareReadingB()
{
    return 0.0;
}
double CVoltageControl::GetVDDNB(int)
{
    throw std::runtime_error("GetVDDNB() not available");
}
bool CVoltageControl::SetVDDNB(int, double)
{
    throw std::runtime_error("SetVDDNB() not available");
}
double CVoltageControl::GetVDDNBMeasured()
{
    throw std::runtime_error("GetVDDNBMeasured() not available");
}
double CVoltageControl::GetVDD()
{
    throw std::runtime_error("GetVDD() not available");
}
double CVoltageControl::GetVDDMeasured()
{
    throw std::runtime_error("GetVDDMeasured() not available");
}
int CVoltageControl::SpareQueryA()
{
    return 0;
}
int CVoltageControl::SpareQueryB()
{
    return 2;
}
bool CVoltageControl::SetGNBVoltageRequest()
{
    return false;
}
bool CVoltageControl::GNBVoltage2BitVIDSupported()
{
    return false;
}
bool CVoltageControl::GetGNBVoltageLevel()
{
    return false;
}
bool CVoltageControl::SetGNBVoltageLevel()
{
    return false;
}
bool CVoltageControl::ApplyGNBVoltageLevel()
{
    return false;
}
bool CVoltageControl::GetCNBVoltage()
{
    return false;
}
bool CVoltageControl::SetCNBVoltage()
{
    return false;
}
bool CVoltageControl::GetGNBVoltageIDMax()
{
    return false;
}
bool CVoltageControl::GetGNBVoltageFromID()
{
    return false;
}
int CVoltageControl::SpareQueryC()
{
    return 0;
}
bool CVoltageControl::LoadMVDDCLookupFile(const char*)
{
    return false;
}
bool CVoltageControl::LoadVDDCILookupFile(const char*)
{
    return false;
}
int CVoltageControl::SpareQueryD()
{
    return 0;
}
int CVoltageControl::SpareQueryE()
{
    return 0;
}
int CVoltageControl::SpareQueryF()
{
    return 0;
}
bool CVoltageControl::LoadMVDDCLookupFileAgain(const char*)
{
    return false;
}
bool CVoltageControl::LoadVDDCILookupFileAgain(const char*)
{
    return false;
}
bool CVoltageControl::IsVRVendorInfoSupported()
{
    return false;
}
void CVoltageControl::DisplayVRPowerDetails() {}

CGraphicsVoltageControl::CGraphicsVoltageControl(CGraphicsDevice* device)
    : CVoltageControl(hvx::controls::AsDevice(device)), m_pDevice(device)
{
}
CGraphicsVoltageControl::~CGraphicsVoltageControl() = default;
