// The power-management table interface: the base answers of its firmware operations.
#include "controls/SMUPMControl.h"

#include <cstring>

#include "controls/FirmwareTableImpl.h"

template class hvx::controls::FirmwareTable<CSMUPMControl>;

namespace {
const hvx::controls::FirmwareTableTexts kPMTexts = {
    "PM", "SMU", "_smu_pm_config", "_pm_config", "_pm_data_map", "CSMUPMControl::PM_PARAMETER_PAIR  ",
    "-pmLoadExternSpec and -pmGenerateSpec", false};
}

CSMUPMControl::CSMUPMControl(CDevice* device, hvx::access::GpuDevicePort* gpu, std::int32_t deviceKind,
                             bool rawBuffering)
    : Table(hvx::data::kPMTraits, kPMTexts, device, gpu, deviceKind, rawBuffering)
{
}

CSMUPMControl::~CSMUPMControl() = default;

bool CSMUPMControl::PerformPMFWDiagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop)
{
    return RunDiagnostics(path, flags, text, stop);
}
bool CSMUPMControl::PMDataIsSupported()
{
    return false;
}
bool CSMUPMControl::IsPMDataInterfaceStarted()
{
    return false;
}
bool CSMUPMControl::GetVariableValue(std::int32_t, void*)
{
    return false;
}
void CSMUPMControl::GetFamilyName(char* destination)
{
    if (destination)
        std::strcpy(destination, "unknown");
}
bool CSMUPMControl::GetSMCFirmwareVersion(std::uint32_t*)
{
    return false;
}
bool CSMUPMControl::GetSMCFirmwareVersionString(char* destination, std::uint32_t length)
{
    std::uint32_t version = 0;
    if (!GetSMCFirmwareVersion(&version))
        return false;
    FormatVersion3(destination, length, version);
    return true;
}
bool CSMUPMControl::GetSMCPMStructureVersion(std::int32_t*)
{
    return false;
}
bool CSMUPMControl::GetSMCPackageInfo(char*)
{
    return false;
}
bool CSMUPMControl::GetDataStartAddress(std::uint64_t*)
{
    return false;
}
bool CSMUPMControl::StartPMDataInterface(std::uint32_t)
{
    return false;
}
bool CSMUPMControl::RequestDataTable(std::uint32_t)
{
    return false;
}
bool CSMUPMControl::SendSMCMessage(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                                   std::uint32_t*)
{
    return false;
}
bool CSMUPMControl::ConfigureForStart()
{
    return true;
}
bool CSMUPMControl::RestoreConfigForStop()
{
    return true;
}
bool CSMUPMControl::ReservedOperation1()
{
    return false;
}
bool CSMUPMControl::GetPower(double*)
{
    return false;
}
bool CSMUPMControl::AllowsExternalParameters()
{
    return false;
}
bool CSMUPMControl::ReservedOperation2()
{
    ClearChosenText();
    return false;
}
bool CSMUPMControl::GetConfigStructure(char*)
{
    ClearChosenText();
    return false;
}
