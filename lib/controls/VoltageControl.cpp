// The voltage-control base: default answers, the rail dispatch and the rail map.
#include "controls/VoltageControl.h"

#include "controls/DeviceServices.h"

#include <stdexcept>

struct CVoltageControl::RailRow {
    std::int32_t id;
    double (CVoltageControl::*get)();
    bool (CVoltageControl::*set)(double);
    bool CVoltageControl::*flag;
};

const CVoltageControl::RailRow* CVoltageControl::RailTable(std::size_t& count)
{
    static const RailRow kRails[] = {
        {0, &CVoltageControl::GetVDDC, &CVoltageControl::SetVDDC, &CVoltageControl::m_bVDDCSupported},
        {1, &CVoltageControl::GetVDDCI, &CVoltageControl::SetVDDCI, &CVoltageControl::m_bVDDCISupported},
        {2, &CVoltageControl::GetMVDDC, &CVoltageControl::SetMVDDC, &CVoltageControl::m_bMVDDCSupported},
        {3, &CVoltageControl::GetMVDDQ, &CVoltageControl::SetMVDDQ, &CVoltageControl::m_bMVDDQSupported},
        {4, &CVoltageControl::GetVDDGfx, &CVoltageControl::SetVDDGfx, &CVoltageControl::m_bVDDGfxSupported},
        {5, nullptr, nullptr, &CVoltageControl::m_bVDDNBSupported},
        {6, &CVoltageControl::GetRail6, &CVoltageControl::SetRail6, &CVoltageControl::m_bRail6Supported},
        {7, &CVoltageControl::GetVPP, &CVoltageControl::SetVPP, &CVoltageControl::m_bVPPSupported},
        {8, &CVoltageControl::GetVDD1V8, &CVoltageControl::SetVDD1V8, &CVoltageControl::m_bVDD1V8Supported},
        {9, &CVoltageControl::GetVDD0V95, &CVoltageControl::SetVDD0V95, &CVoltageControl::m_bVDD0V95Supported},
        {10, &CVoltageControl::GetVDD0V8, &CVoltageControl::SetVDD0V8, &CVoltageControl::m_bVDD0V8Supported},
        {11, &CVoltageControl::GetBIF_VDDC, &CVoltageControl::SetBIF_VDDC, &CVoltageControl::m_bBIF_VDDCSupported},
        {12, &CVoltageControl::GetVDDCR_CPU, &CVoltageControl::SetVDDCR_CPU, &CVoltageControl::m_bVDDCR_CPUSupported},
        {13, &CVoltageControl::GetVDDCR_SOC, &CVoltageControl::SetVDDCR_SOC, &CVoltageControl::m_bVDDCR_SOCSupported},
        {14, &CVoltageControl::GetVDDCR_SOC_A, &CVoltageControl::SetVDDCR_SOC_A,
         &CVoltageControl::m_bVDDCR_SOC_ASupported},
        {15, &CVoltageControl::GetVDDCR_SOC_C, &CVoltageControl::SetVDDCR_SOC_C,
         &CVoltageControl::m_bVDDCR_SOC_CSupported},
        {16, &CVoltageControl::GetVDDCR_CVIP, &CVoltageControl::SetVDDCR_CVIP,
         &CVoltageControl::m_bVDDCR_CVIPSupported},
        {17, &CVoltageControl::GetVDDCI_MEM, &CVoltageControl::SetVDDCI_MEM, &CVoltageControl::m_bVDDCI_MEMSupported},
        {18, &CVoltageControl::GetVDDIO_MEM, &CVoltageControl::SetVDDIO_MEM, &CVoltageControl::m_bVDDIO_MEMSupported},
        {19, &CVoltageControl::GetVDDCR_HBM, &CVoltageControl::SetVDDCR_HBM, &CVoltageControl::m_bVDDCR_HBMSupported},
        {20, &CVoltageControl::GetVDDCR_VDD, &CVoltageControl::SetVDDCR_VDD, &CVoltageControl::m_bVDDCR_VDDSupported},
        {21, &CVoltageControl::GetVDDCR_SR, &CVoltageControl::SetVDDCR_SR, &CVoltageControl::m_bVDDCR_SRSupported},
        {22, &CVoltageControl::GetVDDCR_IO, &CVoltageControl::SetVDDCR_IO, nullptr},
        {23, &CVoltageControl::GetVDDCR_USR, &CVoltageControl::SetVDDCR_USR, &CVoltageControl::m_bVDDCR_USRSupported},
        {24, &CVoltageControl::GetRail24, &CVoltageControl::SetRail24, &CVoltageControl::m_bRail24Supported},
        {25, &CVoltageControl::GetRail25, &CVoltageControl::SetRail25, &CVoltageControl::m_bRail25Supported},
        {26, &CVoltageControl::GetVDDCMeasured, nullptr, &CVoltageControl::m_bVDDCMeasuredSupported},
        {27, &CVoltageControl::GetVDDCIMeasured, nullptr, &CVoltageControl::m_bVDDCIMeasuredSupported},
        {28, &CVoltageControl::GetVDDGfxMeasured, nullptr, &CVoltageControl::m_bVDDGfxMeasuredSupported},
        {29, &CVoltageControl::GetVDDCR_CPU_Measured, nullptr, &CVoltageControl::m_bVDDCR_CPUMeasuredSupported},
        {30, &CVoltageControl::GetVDDCR_SOC_Measured, nullptr, &CVoltageControl::m_bVDDCR_SOCMeasuredSupported},
        {31, &CVoltageControl::GetVDDCR_SOC_A_Measured, nullptr, &CVoltageControl::m_bVDDCR_SOC_AMeasuredSupported},
        {32, &CVoltageControl::GetVDDCR_SOC_C_Measured, nullptr, &CVoltageControl::m_bVDDCR_SOC_CMeasuredSupported},
        {33, &CVoltageControl::GetVDDCR_VDD_Measured, nullptr, &CVoltageControl::m_bVDDCR_VDDMeasuredSupported},
        {34, &CVoltageControl::GetVDDCR_SR_Measured, nullptr, &CVoltageControl::m_bVDDCR_SRMeasuredSupported},
        {35, &CVoltageControl::GetVDDCR_CVIP_Measured, nullptr, &CVoltageControl::m_bVDDCR_CVIPMeasuredSupported},
        {36, &CVoltageControl::GetVDDCR_HBM_Measured, nullptr, &CVoltageControl::m_bVDDCR_HBMMeasuredSupported},
        {37, &CVoltageControl::GetVDDIO_MEM_Measured, nullptr, &CVoltageControl::m_bVDDIO_MEMMeasuredSupported},
        {38, nullptr, nullptr, &CVoltageControl::m_bRail38MeasuredSupported},
        {39, nullptr, nullptr, &CVoltageControl::m_bRail39MeasuredSupported},
        {40, &CVoltageControl::GetVDDCR_IO_Measured, nullptr, nullptr},
        {41, &CVoltageControl::GetVDDCR_USR_Measured, nullptr, &CVoltageControl::m_bVDDCR_USRMeasuredSupported},
        {42, &CVoltageControl::GetRail24Measured, nullptr, &CVoltageControl::m_bRail24MeasuredSupported},
        {43, &CVoltageControl::GetRail25Measured, nullptr, &CVoltageControl::m_bRail25MeasuredSupported},
        {44, &CVoltageControl::GetVDDCI_MEM_Measured, nullptr, nullptr},
        {45, &CVoltageControl::GetVDD0V85, &CVoltageControl::SetVDD0V85, nullptr},
        {46, &CVoltageControl::GetVDD0V75, &CVoltageControl::SetVDD0V75, nullptr},
        {47, &CVoltageControl::GetRail47, &CVoltageControl::SetRail47, nullptr},
        {48, &CVoltageControl::GetRail48, &CVoltageControl::SetRail48, nullptr},
        {49, &CVoltageControl::GetRail49, &CVoltageControl::SetRail49, nullptr},
        {50, &CVoltageControl::GetRail50, &CVoltageControl::SetRail50, nullptr},
        {51, &CVoltageControl::GetRail51, &CVoltageControl::SetRail51, nullptr},
        {52, &CVoltageControl::GetRail52, &CVoltageControl::SetRail52, nullptr},
        {53, &CVoltageControl::GetRail53, &CVoltageControl::SetRail53, &CVoltageControl::m_bRail53Supported},
        {54, &CVoltageControl::GetRail54, &CVoltageControl::SetRail54, &CVoltageControl::m_bRail54Supported},
        {55, &CVoltageControl::GetVDDCR_VDD0, &CVoltageControl::SetVDDCR_VDD0,
         &CVoltageControl::m_bVDDCR_VDD0Supported},
        {56, &CVoltageControl::GetVDDCR_VDD1, &CVoltageControl::SetVDDCR_VDD1,
         &CVoltageControl::m_bVDDCR_VDD1Supported},
        {57, &CVoltageControl::GetVDDCR_VDD2, &CVoltageControl::SetVDDCR_VDD2,
         &CVoltageControl::m_bVDDCR_VDD2Supported},
        {58, &CVoltageControl::GetVDDCR_VDD3, &CVoltageControl::SetVDDCR_VDD3,
         &CVoltageControl::m_bVDDCR_VDD3Supported},
        {59, &CVoltageControl::GetVDDCR_SOCIO_A, &CVoltageControl::SetVDDCR_SOCIO_A,
         &CVoltageControl::m_bVDDCR_SOCIO_ASupported},
        {60, &CVoltageControl::GetVDDCR_SOCIO_C, &CVoltageControl::SetVDDCR_SOCIO_C,
         &CVoltageControl::m_bVDDCR_SOCIO_CSupported},
        {61, &CVoltageControl::GetVDDCR_SOCIO, &CVoltageControl::SetVDDCR_SOCIO,
         &CVoltageControl::m_bVDDCR_SOCIOSupported},
        {62, &CVoltageControl::GetVDDIO_11_E32, &CVoltageControl::SetVDDIO_11_E32,
         &CVoltageControl::m_bVDDIO_11_E32Supported},
        {63, &CVoltageControl::GetVDD_075_USR, &CVoltageControl::SetVDD_075_USR,
         &CVoltageControl::m_bVDD_075_USRSupported},
        {64, &CVoltageControl::GetVDDCR_11_HBM_B, &CVoltageControl::SetVDDCR_11_HBM_B,
         &CVoltageControl::m_bVDDCR_11_HBM_BSupported},
        {65, &CVoltageControl::GetVDDCR_11_HBM_D, &CVoltageControl::SetVDDCR_11_HBM_D,
         &CVoltageControl::m_bVDDCR_11_HBM_DSupported},
        {66, &CVoltageControl::GetVDDIO_04_HBM_B, &CVoltageControl::SetVDDIO_04_HBM_B,
         &CVoltageControl::m_bVDDIO_04_HBM_BSupported},
        {67, &CVoltageControl::GetVDDIO_04_HBM_D, &CVoltageControl::SetVDDIO_04_HBM_D,
         &CVoltageControl::m_bVDDIO_04_HBM_DSupported},
        {68, &CVoltageControl::GetVDD_075_HBM_B, &CVoltageControl::SetVDD_075_HBM_B,
         &CVoltageControl::m_bVDD_075_HBM_BSupported},
        {69, &CVoltageControl::GetVDD_075_HBM_D, &CVoltageControl::SetVDD_075_HBM_D,
         &CVoltageControl::m_bVDD_075_HBM_DSupported},
        {70, &CVoltageControl::GetVDD_085_HBM, nullptr, &CVoltageControl::m_bVDD_085_HBMSupported},
        {71, &CVoltageControl::GetVDD_085_HBM_Measured, nullptr, &CVoltageControl::m_bVDD_085_HBMMeasuredSupported},
        {72, &CVoltageControl::GetVDD_085_USR, &CVoltageControl::SetVDD_085_USR,
         &CVoltageControl::m_bVDD_085_USRSupported},
        {73, &CVoltageControl::GetVDD_085_USR_Measured, nullptr, &CVoltageControl::m_bVDD_085_USRMeasuredSupported},
        {74, &CVoltageControl::GetVDD_33_S5, &CVoltageControl::SetVDD_33_S5, &CVoltageControl::m_bVDD_33_S5Supported},
        {75, &CVoltageControl::GetVDD_18, &CVoltageControl::SetVDD_18, &CVoltageControl::m_bVDD_18Supported},
        {76, &CVoltageControl::GetVDD_18_S5, &CVoltageControl::SetVDD_18_S5, &CVoltageControl::m_bVDD_18_S5Supported},
        {77, &CVoltageControl::GetVDDCR_VDD0_Measured, nullptr, &CVoltageControl::m_bVDDCR_VDD0MeasuredSupported},
        {78, &CVoltageControl::GetVDDCR_VDD1_Measured, nullptr, &CVoltageControl::m_bVDDCR_VDD1MeasuredSupported},
        {79, &CVoltageControl::GetVDDCR_VDD2_Measured, nullptr, &CVoltageControl::m_bVDDCR_VDD2MeasuredSupported},
        {80, &CVoltageControl::GetVDDCR_VDD3_Measured, nullptr, &CVoltageControl::m_bVDDCR_VDD3MeasuredSupported},
        {81, &CVoltageControl::GetVDDCR_SOCIO_A_Measured, nullptr, &CVoltageControl::m_bVDDCR_SOCIO_AMeasuredSupported},
        {82, &CVoltageControl::GetVDDCR_SOCIO_C_Measured, nullptr, &CVoltageControl::m_bVDDCR_SOCIO_CMeasuredSupported},
        {83, &CVoltageControl::GetVDDIO_11_E32_Measured, nullptr, &CVoltageControl::m_bVDDIO_11_E32MeasuredSupported},
        {84, &CVoltageControl::GetVDD_075_USR_Measured, nullptr, &CVoltageControl::m_bVDD_075_USRMeasuredSupported},
        {85, &CVoltageControl::GetVDDCR_11_HBM_B_Measured, nullptr,
         &CVoltageControl::m_bVDDCR_11_HBM_BMeasuredSupported},
        {86, &CVoltageControl::GetVDDCR_11_HBM_D_Measured, nullptr,
         &CVoltageControl::m_bVDDCR_11_HBM_DMeasuredSupported},
        {87, &CVoltageControl::GetVDDIO_04_HBM_B_Measured, nullptr,
         &CVoltageControl::m_bVDDIO_04_HBM_BMeasuredSupported},
        {88, &CVoltageControl::GetVDDIO_04_HBM_D_Measured, nullptr,
         &CVoltageControl::m_bVDDIO_04_HBM_DMeasuredSupported},
        {89, &CVoltageControl::GetVDD_075_HBM_B_Measured, nullptr, &CVoltageControl::m_bVDD_075_HBM_BMeasuredSupported},
        {90, &CVoltageControl::GetVDD_075_HBM_D_Measured, nullptr, &CVoltageControl::m_bVDD_075_HBM_DMeasuredSupported},
        {91, &CVoltageControl::GetVDD_33_S5_Measured, nullptr, &CVoltageControl::m_bVDD_33_S5MeasuredSupported},
        {92, &CVoltageControl::GetVDD_18_Measured, nullptr, &CVoltageControl::m_bVDD_18MeasuredSupported},
        {93, &CVoltageControl::GetVDD_18_S5_Measured, nullptr, &CVoltageControl::m_bVDD_18_S5MeasuredSupported},
    };
    count = sizeof kRails / sizeof kRails[0];
    return kRails;
}

const CVoltageControl::RailRow* CVoltageControl::FindRail(std::int32_t rail)
{
    std::size_t count = 0;
    const RailRow* rows = RailTable(count);
    // Rows are in id order from 0.
    return rail >= 0 && static_cast<std::size_t>(rail) < count ? &rows[rail] : nullptr;
}

void CVoltageControl::BuildRailMap()
{
    std::size_t count = 0;
    const RailRow* rows = RailTable(count);
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].flag != nullptr && this->*rows[i].flag)
            m_RailMap.emplace(rows[i].id, true);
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
    double value = 0.0;
    if (rail == 5) {
        value = GetVDDNB(0);
    } else {
        const RailRow* row = FindRail(rail);
        if (row == nullptr || row->get == nullptr)
            return false;
        value = (this->*row->get)();
    }
    if (volts)
        *volts = value;
    return true;
}

bool CVoltageControl::SetVoltage(std::int32_t rail, double volts)
{
    if (rail == 5)
        return SetVDDNB(1, volts);
    if (rail == 70)
        return SetVDD_085_HBM(volts) != 0.0;
    const RailRow* row = FindRail(rail);
    return row != nullptr && row->set != nullptr && (this->*row->set)(volts);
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
