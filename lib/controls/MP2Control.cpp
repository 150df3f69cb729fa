// The MP2 table interface: the base answers of its firmware operations.
#include "controls/MP2Control.h"

#include <cstring>

#include "controls/FirmwareTableImpl.h"

template class hvx::controls::FirmwareTable<CMP2Control>;

namespace {
const hvx::controls::FirmwareTableTexts kMP2Texts = {
    "MP2", "MP2", "_mp2_config", "_mp2_config", "_mp2_data_map", "CMP2Control::MP2_PARAMETER_PAIR  ",
    "-mp2LoadExternSpec and -mp2GenerateSpec", false};
}

CMP2Control::CMP2Control(CDevice* device, hvx::access::GpuDevicePort* gpu, std::int32_t deviceKind,
                             bool rawBuffering)
    : Table(hvx::data::kMP2Traits, kMP2Texts, device, gpu, deviceKind, rawBuffering)
{
}

CMP2Control::~CMP2Control() = default;

bool CMP2Control::PerformPMFWDiagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop)
{
    return RunDiagnostics(path, flags, text, stop);
}
bool CMP2Control::PMDataIsSupported()
{
    return false;
}
bool CMP2Control::IsPMDataInterfaceStarted()
{
    return false;
}
bool CMP2Control::GetVariableValue(std::int32_t, void*)
{
    return false;
}
void CMP2Control::GetFamilyName(char* destination)
{
    if (destination)
        std::strcpy(destination, "unknown");
}
bool CMP2Control::GetSMCFirmwareVersion(std::uint32_t*)
{
    return false;
}
bool CMP2Control::GetSMCFirmwareVersionString(char* destination, std::uint32_t length)
{
    std::uint32_t version = 0;
    if (!GetSMCFirmwareVersion(&version))
        return false;
    FormatVersion3(destination, length, version);
    return true;
}
bool CMP2Control::GetSMCMP2StructureVersion(std::int32_t*)
{
    return false;
}
bool CMP2Control::GetSMCPackageInfo(char*)
{
    return false;
}
bool CMP2Control::GetDataStartAddress(std::uint64_t*)
{
    return false;
}
bool CMP2Control::StartMP2DataInterface(std::uint32_t)
{
    return false;
}
bool CMP2Control::RequestDataTable(std::uint32_t)
{
    return false;
}
bool CMP2Control::SendSMCMessage(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                                   std::uint32_t*)
{
    return false;
}
bool CMP2Control::ConfigureForStart()
{
    return true;
}
bool CMP2Control::RestoreConfigForStop()
{
    return true;
}
bool CMP2Control::ReservedOperation1()
{
    return false;
}
bool CMP2Control::GetPower(double*)
{
    return false;
}
bool CMP2Control::AllowsExternalParameters()
{
    return false;
}
bool CMP2Control::ReservedOperation2()
{
    ClearChosenText();
    return false;
}
bool CMP2Control::GetConfigStructure(char*)
{
    ClearChosenText();
    return false;
}
