// The six members of the firmware data-interface family: each control seen through the family's view,
// and each member's traits record.
#include <cstring>
#include <type_traits>

#include "api/mq2/DataInterface.h"
#include "controls/BTCControl.h"
#include "controls/ClockControl.h"
#include "controls/MP2Control.h"
#include "controls/SMUPMControl.h"
#include "controls/ThermalControl.h"
#include "data/PMFDataControl.h"
#include "device/Device.h"

namespace hvx::api::mq2::data {
namespace {

void fill(Descriptor& out, const VariableDescriptor& d)
{
    out.tree = std::string(d.TreeLabel, strnlen(d.TreeLabel, sizeof d.TreeLabel));
    out.group = std::string(d.GroupLabel, strnlen(d.GroupLabel, sizeof d.GroupLabel));
    out.parameter = std::string(d.ParameterLabel, strnlen(d.ParameterLabel, sizeof d.ParameterLabel));
    out.value = std::string(d.ValueLabel, strnlen(d.ValueLabel, sizeof d.ValueLabel));
    out.member = std::string(d.VariableName, strnlen(d.VariableName, sizeof d.VariableName));
    out.description = std::string(d.Description, strnlen(d.Description, sizeof d.Description));
    out.column = d.Column;
    out.precision = d.Precision;
    out.type = d.Type;
    out.size = d.Size;
    out.offset = d.Offset;
    out.readOnce = d.ReadOnce;
    out.external = d.External;
    out.selected = d.Selected;
}

std::vector<Group> groupsOf(const std::vector<hvx::data::GroupRecord>& records)
{
    std::vector<Group> out;
    out.reserve(records.size());
    for (const auto& record : records)
        out.push_back(Group{record.name.c_str(), record.hasExternal, record.selected});
    return out;
}

// The power-management and MP2 table controls share their table base; the two differ in the names of
// their start, structure-version and tree operations.
template <class Control> class TableView : public DataControl {
public:
    explicit TableView(Control& control) : c(control) {}
    bool supported() override { return c.PMDataIsSupported(); }
    bool allowsExternal() override { return c.AllowsExternalParameters(); }
    bool reset(bool generate, bool force) override { return c.ResetConfiguration(generate, force); }
    bool parse(const char* path, char* error) override { return c.ParseConfigFile(path, error); }
    bool start(std::uint32_t attempts) override
    {
        if constexpr (std::is_same_v<Control, CSMUPMControl>)
            return c.StartPMDataInterface(attempts);
        else
            return c.StartMP2DataInterface(attempts);
    }
    bool address(std::uint64_t* at) override { return c.GetDataStartAddress(at); }
    std::int32_t count() override { return c.GetVariableCount(); }
    std::int32_t totalSize() override { return c.GetTotalDataSize(); }
    std::int32_t maxParamSize() override { return c.GetMaxParamSize(); }
    bool descriptor(std::int32_t index, Descriptor& out) override
    {
        VariableDescriptor d{};
        if (!c.GetParamConfigByIndex(index, &d))
            return false;
        fill(out, d);
        return true;
    }
    std::int32_t indexOf(const char* name) override { return c.GetVariableIndex(name); }
    bool value(std::int32_t index, void* destination) override { return c.GetVariableValue(index, destination); }
    bool valueText(std::int32_t index, char* destination, std::size_t capacity) override
    {
        return c.GetVariableValueString(index, destination, capacity);
    }
    bool header(std::string& out, const char* prefix, bool externalOnly) override
    {
        return c.GetHeader(&out, prefix, externalOnly);
    }
    bool sample(std::string& out, bool externalOnly) override { return c.GetSample(&out, externalOnly); }
    bool variablesInfo(std::string& out, const char* prefix, const char* group, bool externalOnly) override
    {
        return c.GetVariablesInfo(&out, prefix, group, externalOnly);
    }
    bool initTrees() override
    {
        if constexpr (std::is_same_v<Control, CSMUPMControl>)
            return c.InitPMTrees();
        else
            return c.InitMP2Trees();
    }
    std::vector<Group> groups() override { return groupsOf(c.GetFlatGroups()); }
    bool selectGroups(const char (*names)[64], std::int32_t n, std::string* message, bool externalOnly) override
    {
        return c.SelectGroups(names, n, message, externalOnly);
    }
    bool selectAll(std::string* message, bool externalOnly) override
    {
        return c.SelectAllGroups(message, externalOnly);
    }
    bool diagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop) override
    {
        return c.PerformPMFWDiagnostics(path, flags, text, stop);
    }
    bool firmwareVersionText(char* text, std::uint32_t length) override
    {
        return c.GetSMCFirmwareVersionString(text, length);
    }
    bool tableVersion(std::int32_t* version) override
    {
        if constexpr (std::is_same_v<Control, CSMUPMControl>)
            return c.GetSMCPMStructureVersion(version);
        else
            return c.GetSMCMP2StructureVersion(version);
    }
    bool packageInfo(char* text) override { return c.GetSMCPackageInfo(text); }
    bool requestTable(std::uint32_t attempts) override { return c.RequestDataTable(attempts); }
    bool configure() override { return c.ConfigureForStart(); }
    bool restore() override { return c.RestoreConfigForStop(); }

private:
    Control& c;
};

// The thermal control's monitor table: readings taken when a value is asked for.
class TmonView : public DataControl {
public:
    explicit TmonView(CThermalControl& control) : c(control) {}
    bool supported() override { return c.TMONDataIsSupported(); }
    bool allowsExternal() override { return c.AllowsExternalParameters(); }
    bool reset(bool generate, bool force) override { return c.ResetConfiguration(generate, force); }
    bool parse(const char* path, char* error) override { return c.ParseConfigFile(path, error); }
    std::int32_t count() override { return c.GetVariableCount(); }
    std::int32_t totalSize() override { return c.GetTotalDataSize(); }
    std::int32_t maxParamSize() override { return c.GetMaxParamSize(); }
    bool descriptor(std::int32_t index, Descriptor& out) override
    {
        VariableDescriptor d{};
        if (!c.GetParamConfigByIndex(index, &d))
            return false;
        fill(out, d);
        return true;
    }
    bool value(std::int32_t index, void* destination) override
    {
        float reading = 0.0f;
        if (!c.GetVariableValue(index, &reading))
            return false;
        std::memcpy(destination, &reading, sizeof reading);
        return true;
    }
    bool valueText(std::int32_t index, char* destination, std::size_t capacity) override
    {
        return c.GetVariableValueString(index, destination, capacity);
    }
    bool header(std::string& out, const char* prefix, bool externalOnly) override
    {
        return c.GetHeader(&out, prefix, externalOnly);
    }
    bool sample(std::string& out, bool externalOnly) override { return c.GetSample(&out, externalOnly); }
    bool initTrees() override { return c.InitTMONTrees(); }
    std::vector<Group> groups() override { return groupsOf(c.GetFlatGroups()); }
    bool selectGroups(const char (*names)[64], std::int32_t n, std::string* message, bool externalOnly) override
    {
        return c.SetSelection(names, n, message, externalOnly);
    }
    bool selectAll(std::string* message, bool externalOnly) override
    {
        return c.SelectAllGroups(message, externalOnly);
    }
    bool rdiExposeExternal() override { return c.IsRDIExposeExternalSupported(); }
    bool minMaxSupported() override { return c.IsTMONMinMaxSupported(); }
    bool statistics(int list, std::string* out) override
    {
        return list == 0 ? c.GetMaxBuffer(out) : list == 1 ? c.GetMinBuffer(out) : c.GetAvgBuffer(out);
    }

private:
    CThermalControl& c;
};

// The clock control's data part: each value is the clock measured now.
class ClockView : public DataControl {
public:
    explicit ClockView(CClockControl& control) : c(control) {}
    bool supported() override { return c.IsDataInterfaceSupported(); }
    bool allowsExternal() override { return c.AllowsExternalParameters(); }
    bool reset(bool generate, bool force) override { return c.ResetConfiguration(generate, force); }
    bool parse(const char* path, char* error) override { return c.ParseConfigFile(path, error); }
    std::int32_t count() override { return c.GetVariableCount(); }
    std::int32_t totalSize() override { return c.GetTotalDataSize(); }
    std::int32_t maxParamSize() override { return c.GetMaxParamSize(); }
    bool descriptor(std::int32_t index, Descriptor& out) override
    {
        ClockVariableDescriptor d{};
        if (!c.GetParamConfigByIndex(index, &d))
            return false;
        fill(out, d);
        return true;
    }
    bool value(std::int32_t index, void* destination) override
    {
        float reading = 0.0f;
        if (!c.GetVariableValue(static_cast<std::uint32_t>(index), &reading))
            return false;
        std::memcpy(destination, &reading, sizeof reading);
        return true;
    }
    bool valueText(std::int32_t index, char* destination, std::size_t capacity) override
    {
        return c.GetVariableValueString(static_cast<std::uint32_t>(index), destination, capacity);
    }
    bool header(std::string& out, const char* prefix, bool) override { return c.GetHeader(&out, prefix); }
    bool sample(std::string& out, bool) override { return c.GetSample(&out); }
    bool initTrees() override { return c.InitCLKTrees(); }
    std::vector<Group> groups() override { return groupsOf(c.GetFlatGroups()); }
    bool selectGroups(const char (*names)[64], std::int32_t n, std::string* message, bool) override
    {
        return c.SetSelection(names, n, message);
    }
    bool selectAll(std::string* message, bool) override { return c.SelectAllGroups(message); }

private:
    CClockControl& c;
};

// The calibration control: its own descriptor, group records and snapshot.
class BtcView : public DataControl {
public:
    explicit BtcView(CBTCControl& control) : c(control) {}
    bool supported() override { return c.BTCDataIsSupported(); }
    bool allowsExternal() override { return false; }
    bool reset(bool, bool) override { return c.ResetData(); }
    bool parse(const char*, char*) override { return c.ParseConfiguration(); }
    std::int32_t count() override { return c.GetVariableCount(); }
    std::int32_t totalSize() override { return c.GetTotalDataSize(); }
    std::int32_t maxParamSize() override { return c.GetMaxParamSize(); }
    bool descriptor(std::int32_t index, Descriptor& out) override
    {
        BTCVariableDescriptor d{};
        if (!c.GetParamConfigByIndex(index, &d))
            return false;
        out.tree = std::string(d.TreeLabel, strnlen(d.TreeLabel, sizeof d.TreeLabel));
        out.group = std::string(d.GroupLabel, strnlen(d.GroupLabel, sizeof d.GroupLabel));
        out.parameter = std::string(d.ParameterLabel, strnlen(d.ParameterLabel, sizeof d.ParameterLabel));
        out.value = std::string(d.CULabel, strnlen(d.CULabel, sizeof d.CULabel));
        out.member = std::string(d.VariableName, strnlen(d.VariableName, sizeof d.VariableName));
        out.description = std::string(d.Description, strnlen(d.Description, sizeof d.Description));
        out.column = d.Column;
        out.precision = d.Precision;
        out.type = d.Type;
        out.size = d.Size;
        out.offset = d.Offset;
        out.readOnce = d.ReadOnce;
        out.external = d.External;
        out.selected = d.Selected;
        return true;
    }
    std::int32_t indexOf(const char* name) override { return c.GetVariableIndex(name); }
    bool value(std::int32_t index, void* destination) override { return c.GetVariableValue(index, destination); }
    bool valueText(std::int32_t index, char* destination, std::size_t capacity) override
    {
        return c.GetVariableValueString(index, destination, capacity);
    }
    bool header(std::string& out, const char* prefix, bool) override { return c.GetHeader(&out, prefix); }
    bool sample(std::string& out, bool) override { return c.GetSample(&out); }
    bool initTrees() override { return true; }
    std::vector<Group> groups() override
    {
        std::vector<Group> out;
        for (const auto& group : c.GetGroups())
            out.push_back(Group{group.name.c_str(), false, group.selected});
        return out;
    }
    bool selectGroups(const char (*names)[64], std::int32_t n, std::string* message, bool) override
    {
        return c.SetSelection(names, n, message);
    }
    bool selectAll(std::string* message, bool) override { return c.SelectAllGroups(message); }
    void setSkipReset(bool skip) override { c.SetResetOption(skip ? 1 : 0); }
    bool resetData() override { return c.ResetData(); }
    bool parseBuiltIn() override { return c.ParseConfiguration(); }
    bool resetPSMs() override { return c.ResetAllPSMs(); }
    bool readPSMs() override { return c.ReadAllPSMs(); }
    void requestSnapshot() override { c.RequestDataSnapshot(); }

private:
    CBTCControl& c;
};

// The process-wide PMF control.
class PmfView : public DataControl {
public:
    explicit PmfView(CPMFDataControl& control) : c(control) {}
    bool supported() override { return false; }
    bool allowsExternal() override { return c.AllowsExternalParameters(); }
    bool reset(bool, bool) override { return true; }
    bool parse(const char*, char* error) override { return c.ParseConfigFile(error); }
    bool address(std::uint64_t* at) override { return c.GetDataStartAddress(at); }
    std::int32_t count() override { return c.GetVariableCount(); }
    std::int32_t totalSize() override { return c.GetTotalDataSize(); }
    std::int32_t maxParamSize() override { return c.GetMaxParamSize(); }
    bool descriptor(std::int32_t index, Descriptor& out) override
    {
        VariableDescriptor d{};
        if (!c.GetParamConfigByIndex(index, &d))
            return false;
        fill(out, d);
        return true;
    }
    std::int32_t indexOf(const char* name) override { return c.GetVariableIndex(name); }
    bool value(std::int32_t index, void* destination) override { return c.GetVariableValue(index, destination); }
    bool valueText(std::int32_t index, char* destination, std::size_t capacity) override
    {
        return c.GetVariableValueString(index, destination, capacity);
    }
    bool header(std::string& out, const char* prefix, bool) override { return c.GetHeader(&out, prefix); }
    bool sample(std::string& out, bool) override { return c.GetSample(&out); }
    bool initTrees() override { return c.Initialize(nullptr, false); }
    std::vector<Group> groups() override { return groupsOf(c.GetFlatGroups()); }
    bool selectGroups(const char (*names)[64], std::int32_t n, std::string* message, bool) override
    {
        return c.SetSelection(names, n, message);
    }
    bool selectAll(std::string* message, bool) override { return c.SelectAllGroups(message); }
    bool requestTable(std::uint32_t argument) override { return c.RequestDataTable(argument); }
    bool initialize(const char* path, bool force) override { return c.Initialize(path, force); }
    bool servesDevice(CDevice* device) override { return c.IsDeviceSupported(device); }
    bool libraryVersion(std::uint32_t* version) override { return c.GetPMFLibraryVersion(version); }
    bool pmfTableVersion(std::uint32_t* version) override { return c.GetPMFTableVersion(version); }
    bool startSampling() override { return c.StartPMFDataSampling(); }
    bool stopSampling() override { return c.StopPMFDataSampling(); }

private:
    CPMFDataControl& c;
};

template <class View, class Control> std::unique_ptr<DataControl> viewOf(Control* control)
{
    return control ? std::make_unique<View>(*control) : nullptr;
}

std::unique_ptr<DataControl> gpuPm(CGraphicsDevice& d)
{
    return viewOf<TableView<CSMUPMControl>>(d.GetSMUPMControl());
}
std::unique_ptr<DataControl> packagePm(CCPUDevice& d)
{
    return viewOf<TableView<CSMUPMControl>>(d.GetSMUPMControl());
}
std::unique_ptr<DataControl> gpuMp2(CGraphicsDevice& d)
{
    return viewOf<TableView<CMP2Control>>(d.GetMP2Control());
}
std::unique_ptr<DataControl> packageMp2(CCPUDevice& d)
{
    return viewOf<TableView<CMP2Control>>(d.GetMP2Control());
}
std::unique_ptr<DataControl> gpuBtc(CGraphicsDevice& d)
{
    return viewOf<BtcView>(d.GetBTCControl());
}
std::unique_ptr<DataControl> gpuClock(CGraphicsDevice& d)
{
    return viewOf<ClockView>(d.GetClockControl());
}
std::unique_ptr<DataControl> gpuTmon(CGraphicsDevice& d)
{
    return viewOf<TmonView>(d.GetThermalControl());
}
std::unique_ptr<DataControl> packageTmon(CCPUDevice& d)
{
    return viewOf<TmonView>(d.GetThermalControl());
}
std::unique_ptr<DataControl> processPmf()
{
    return std::make_unique<PmfView>(CPMFDataControl::GetInstance());
}

} // namespace

const Traits kSmuData = {Member::Pm, "MQ2_SMUDATA_", "MQ2_SMUDATA_", "PM", "PM", "SMU Data interface", "PM log", "SMUPMControl",
                         "SMU PM control", "SMU PM", "SMU PM", "SMU", "PM", "Perform_PMFW_Diagnostics",
                         "GetSMUFWVersion", "GetPMTableVersion", "GetPMDeviceAuxInfo", gpuPm, packagePm, nullptr, 64};
const Traits kMp2Data = {Member::Mp2, "MQ2_MP2DATA_", "MQ2_MP2DATA_", "MP2", "MP2", "MP2 Data interface", "MP2 log", "MP2Control", "MP2 control",
                         "MP2", "MP2", "MP2", "MP2", "Perform_MP2FW_Diagnostics", "GetMP2FWVersion",
                         "GetMP2TableVersion", "GetMP2DeviceAuxInfo", gpuMp2, packageMp2, nullptr, 64};
const Traits kPmfData = {Member::Pmf, "MQ2_PMFDATA_", "MQ2_PMFDATA_", "PMF", "PMF", "PMF Data interface", "PMF log", "PMFDataControl",
                         "SMU PM control", "SMU PM", "SMU PM", "PMF", "PMF", "", "", "GetPMFTableVersion", "",
                         nullptr, nullptr, processPmf, 32};
const Traits kBtcData = {Member::Btc, "MQ2_BTCDATA_", "MQ2_BTCDATA_", "BTC", "BTC", "BTC Data interface", "BTC log", "BTCControl", "BTC control",
                         "BTC", "BTC", "BTC", "BTC", "", "", "", "", gpuBtc, nullptr, nullptr, 64};
const Traits kClockData = {Member::Clock, "MQ2_CLOCK_", "MQ2_CLK_", "CLOCK", "CLK", "CLK interface", "CLK", "ClockControl", "Clock control",
                           "CLOCK", "Clock", "CLK", "CLOCK", "", "", "", "", gpuClock, nullptr, nullptr, 64};
const Traits kTmonData = {Member::Tmon, "MQ2_TMON_", "MQ2_TMON_", "TMON", "TMON", "TMON interface", "TMON", "ThermalControl",
                          "Thermal control", "TMON", "Thermal", "TMON", "TMON", "", "", "", "", gpuTmon, packageTmon,
                          nullptr, 64};

} // namespace hvx::api::mq2::data
