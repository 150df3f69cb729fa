// The firmware data-interface families of the second-generation interface (power-management table, MP2,
// PMF, boot-time calibration, clock data, thermal monitor): one implementation driven by a traits record
// per member. A member's source holds only its named C entry points, which hand their arguments here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDevice;
class CGraphicsDevice;
class CCPUDevice;

namespace hvx::api::mq2::data {

// Size a caller passes for error and result texts, and for name items.
inline constexpr std::size_t kTextSize = 1024;
inline constexpr std::size_t kNameSize = 256;

// One variable as the family reads it, whatever the control's own descriptor looks like.
struct Descriptor {
    std::string tree, group, parameter, value, member, description;
    std::int32_t column = 0, precision = 0, type = 0, size = 0, offset = 0;
    bool readOnce = false, external = false, selected = false;
};

// One group of the control's group list; the name points at text the control owns.
struct Group {
    const char* name = "";
    bool hasExternal = false;
    bool selected = false;
};

// The control behind a member, seen through the operations the family needs. Operations a member's
// control lacks answer false.
class DataControl {
public:
    virtual ~DataControl() = default;
    // Discovery and layout.
    virtual bool supported() = 0;
    virtual bool allowsExternal() = 0;
    virtual bool reset(bool generate, bool force) = 0;
    virtual bool parse(const char* path, char* error) = 0;
    virtual bool start(std::uint32_t) { return false; }
    virtual bool address(std::uint64_t*) { return false; }
    // Variables.
    virtual std::int32_t count() = 0;
    virtual std::int32_t totalSize() = 0;
    virtual std::int32_t maxParamSize() = 0;
    virtual bool descriptor(std::int32_t index, Descriptor& out) = 0;
    virtual std::int32_t indexOf(const char*) { return -1; }
    virtual bool value(std::int32_t index, void* destination) = 0;
    virtual bool valueText(std::int32_t index, char* destination, std::size_t capacity) = 0;
    // Listings and selection.
    virtual bool header(std::string& out, const char* prefix, bool externalOnly) = 0;
    virtual bool sample(std::string& out, bool externalOnly) = 0;
    virtual bool variablesInfo(std::string&, const char*, const char*, bool) { return false; }
    virtual bool initTrees() = 0;
    virtual std::vector<Group> groups() = 0;
    virtual bool selectGroups(const char (*names)[64], std::int32_t count, std::string* message,
                              bool externalOnly) = 0;
    virtual bool selectAll(std::string* message, bool externalOnly) = 0;
    // Firmware operations.
    virtual bool diagnostics(const char*, std::uint32_t*, std::string*, bool) { return false; }
    virtual bool firmwareVersionText(char*, std::uint32_t) { return false; }
    virtual bool tableVersion(std::int32_t*) { return false; }
    virtual bool packageInfo(char*) { return false; }
    virtual bool requestTable(std::uint32_t) { return false; }
    virtual bool configure() { return false; }
    virtual bool restore() { return false; }
    // Thermal monitor.
    virtual bool rdiExposeExternal() { return false; }
    virtual bool minMaxSupported() { return false; }
    virtual bool statistics(int, std::string*) { return false; }
    // Calibration data.
    virtual void setSkipReset(bool) {}
    virtual bool resetData() { return false; }
    virtual bool parseBuiltIn() { return false; }
    virtual bool resetPSMs() { return false; }
    virtual bool readPSMs() { return false; }
    virtual void requestSnapshot() {}
    // PMF.
    virtual bool initialize(const char*, bool) { return false; }
    virtual bool servesDevice(CDevice*) { return false; }
    virtual bool libraryVersion(std::uint32_t*) { return false; }
    virtual bool pmfTableVersion(std::uint32_t*) { return false; }
    virtual bool startSampling() { return false; }
    virtual bool stopSampling() { return false; }
};

enum class Member { Pm, Mp2, Pmf, Btc, Clock, Tmon };

// The control makers of a member; null where the member does not serve the device kind.
using GraphicsMaker = std::unique_ptr<DataControl> (*)(CGraphicsDevice&);
using PackageMaker = std::unique_ptr<DataControl> (*)(CCPUDevice&);
using ProcessMaker = std::unique_ptr<DataControl> (*)();

// Texts and rules of one member.
struct Traits {
    Member member;
    const char* prefix;      // "MQ2_SMUDATA_"
    const char* initPrefix;  // of QueryExternalSupport and InitializeInterface ("MQ2_CLK_" for clock data)
    const char* word;        // "PM" in "PM data interface supported."
    const char* initWord;    // "PM" in "external PM data parameters supported." ("CLK" for clock data)
    const char* initUnit;    // "SMU Data interface" in "doesn't support SMU Data interface."
    const char* vfWord;      // "PM log" in "Virtual Functions are not supporting PM log"
    const char* controlName; // "SMUPMControl" in "can't get valid SMUPMControl."
    const char* controlText; // "SMU PM control" in "can't get SMU PM control for the device."
    const char* unitWord;    // "SMU PM" in "SMU PM data variables list is empty"
    const char* getterWord;  // "SMU PM" in "got invalid SMU PM control."
    const char* firmwareWord; // "SMU" in "failed to start PM data collection ... SMU FW"
    const char* selectionWord; // "PM" in "doesn't support PM group selection."
    const char* diagnosticsName; // "Perform_PMFW_Diagnostics"
    const char* versionName;     // "GetSMUFWVersion"
    const char* tableName;       // "GetPMTableVersion"
    const char* auxName;         // "GetPMDeviceAuxInfo"
    GraphicsMaker graphics;
    PackageMaker package;
    ProcessMaker process;
    std::size_t groupLimit; // GetAllGroupNames fails above this many groups
};

extern const Traits kSmuData;
extern const Traits kMp2Data;
extern const Traits kPmfData;
extern const Traits kBtcData;
extern const Traits kClockData;
extern const Traits kTmonData;

// The operations; every one holds the device guard and turns an exception into status 1.
std::int32_t QueryInterfaceSupport(const Traits& t, std::uint32_t handle, std::int32_t* supported);
std::int32_t QueryExternalSupport(const Traits& t, std::uint32_t handle, const char* path, std::int32_t* supported);
std::int32_t InitializeInterface(const Traits& t, std::uint32_t handle, std::int32_t generate, const char* path,
                                 char* text);
std::int32_t GetVariableIndex(const Traits& t, std::uint32_t handle, const char* name, std::int32_t* index);
std::int32_t GetVariablesStartAddress(const Traits& t, std::uint32_t handle, std::uint64_t* address);
std::int32_t GetVariablesCount(const Traits& t, std::uint32_t handle, std::uint32_t* size, std::uint32_t* count);
std::int32_t GetFilteredVariables(const Traits& t, std::uint32_t handle, std::int32_t filter, std::int32_t* list,
                                  std::uint32_t* count);
std::int32_t GetVariableTypeInfo(const Traits& t, std::uint32_t handle, std::uint32_t index, std::uint32_t item,
                                 std::uint32_t* value);
std::int32_t GetVariableNameInfo(const Traits& t, std::uint32_t handle, std::uint32_t index, std::uint32_t item,
                                 std::int32_t* capacity, char* text);
std::int32_t GetVariableValue(const Traits& t, std::uint32_t handle, std::uint32_t index, std::int32_t* type,
                              std::int32_t* size, void* value);
std::int32_t GetVariableValueString(const Traits& t, std::uint32_t handle, std::uint32_t index, std::uint32_t length,
                                    char* text);
std::int32_t Diagnostics(const Traits& t, std::uint32_t handle, const char* path, bool stop, std::uint32_t* flags,
                         char* text);
std::int32_t FirmwareVersion(const Traits& t, std::uint32_t handle, char* text, std::uint32_t length);
std::int32_t TableVersion(const Traits& t, std::uint32_t handle, std::uint32_t* version);
std::int32_t DeviceAuxInfo(const Traits& t, std::uint32_t handle, char* text, std::uint32_t length);
std::int32_t RequestDataTable(const Traits& t, std::uint32_t handle, std::uint32_t attempts);
std::int32_t ConfigureFeatures(const Traits& t, std::uint32_t handle, bool restore);
std::int32_t GetVariablesInfo(const Traits& t, std::uint32_t handle, bool externalOnly, const char* prefix,
                              const char* group, char* text, std::uint32_t length, std::int32_t* textLength);
std::int32_t GetHeader(const Traits& t, std::uint32_t handle, bool externalOnly, const char* prefix, char* text,
                       std::uint32_t length, std::int32_t* textLength);
std::int32_t GetSample(const Traits& t, std::uint32_t handle, bool externalOnly, char* text, std::uint32_t length,
                       std::int32_t* textLength);
std::int32_t GetAllGroupNames(const Traits& t, std::uint32_t handle, bool externalOnly, const char** names,
                              std::int32_t* count);
std::int32_t GetSelection(const Traits& t, std::uint32_t handle, const char** names, std::int32_t* count);
std::int32_t SetSelection(const Traits& t, std::uint32_t handle, bool externalOnly, const char (*names)[64],
                          std::uint32_t count, char* text);
std::int32_t SelectAllGroups(const Traits& t, std::uint32_t handle, bool externalOnly, char* text);

// Calibration data.
std::int32_t BtcInitializeInterface(std::uint32_t handle, bool skipReset);
std::int32_t BtcRequestDataSnapshot(std::uint32_t handle);
std::int32_t BtcGetSelection(std::uint32_t handle, char** names, std::int32_t* count);

// Thermal monitor.
std::int32_t TmonQueryRDIExposeExternalSupport(std::uint32_t handle);
// list: 0 maximum, 1 minimum, 2 average.
std::int32_t TmonStatistics(std::uint32_t handle, int list, std::string& text);

// PMF.
std::int32_t PmfVersion(bool library, std::uint32_t* version);
std::int32_t PmfSampling(bool start);

} // namespace hvx::api::mq2::data
