// Register capture of one graphics device: the capture input file, the binary capture log, the golden
// file of expected values, the replay that compares them, the log dump and the CSV report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/RegCaptureFeature.h"
#include "regdb/RegisterAccess.h"

class CGavrelControl;
class CGraphicsDevice;

// A value that could not be read.
constexpr std::uint32_t kNoValue = 0xFFFFFFFF;

// Capture domains: the periodic input-file sections and the golden-file sections.
enum CaptureInfo : std::uint32_t {
    CAPTURE_SCLK = 0,
    CAPTURE_MCLK = 1,
    CAPTURE_PCIE = 2,
    CAPTURE_VDDC = 3,
    CAPTURE_JOQ = 4,
    CAPTURE_JEZ = 5,
    CAPTURE_SAMU = 6,
    CAPTURE_ACP = 7,
    CAPTURE_DOMAIN_COUNT = 8,
};

// What a capture item reads.
enum CaptureItemId : std::uint32_t {
    CAPTURE_ITEM_REGISTER = 0,
    CAPTURE_ITEM_REGISTRY = 1,
    CAPTURE_ITEM_SCLK = 2,
    CAPTURE_ITEM_MCLK = 3,
    CAPTURE_ITEM_DPM_STATE = 4,
    CAPTURE_ITEM_TSS0 = 5,
    CAPTURE_ITEM_TSS_CURRENT = 10,
    CAPTURE_ITEM_NUM_SIMD_ENABLED = 11,
    CAPTURE_ITEM_PCIE_LINK_WIDTH = 12,
    CAPTURE_ITEM_PCIE_LINK_SPEED = 13,
    CAPTURE_ITEM_NUM_SIMD_INACTIVE = 14,
};

// The DPM domain of the Gavrel control that each capture domain watches.
std::uint32_t DpmDomainOf(std::uint32_t captureInfo);
// The GPU-information item of a name ("SCLK" ... "NUM_SIMD_INACTIVE"); false for another name.
bool GpuInfoIdOf(const std::string& name, std::uint32_t& id);

// One capture-item definition, stored in the capture log exactly in this layout.
struct CaptureItemDef {
    std::uint16_t format = 1;
    std::uint16_t reserved = 0;
    std::uint32_t id = 0;
    std::uint32_t captureInfo = 0;
    std::uint32_t space = 0;
    std::uint32_t offset = 0;
};
static_assert(sizeof(CaptureItemDef) == 20);

// The device-information record of the capture log (1232 bytes, zero where no field is set).
struct CaptureDeviceInfo {
    std::uint32_t format;
    std::uint16_t deviceId;
    std::uint16_t vendorId;
    char asicSid[80];
    std::uint16_t busNumber;
    std::uint16_t devFn;
    std::uint32_t isrFirst;
    std::uint32_t isrSecond;
    char boardName[16];
    char gpuMemory[32];
    char lotCode[32];
    char gpuName[32];
    char driverVersion[32];
    char biosVersion[32];
    char mcUcodeVersion[32];
    char smcUcodeVersion[32];
    std::uint8_t reserved340[12];
    std::uint32_t systemMemory;
    std::uint8_t reserved356[28];
    float leakage;
    std::uint32_t cuCount;
    char tmonCalibrated[4];
    char sqThrottler[4];
    char gfxPowerGating[4];
    char scrambling[4];
    char lptEnabled[4];
    char lptMode[32];
    char stutter[4];
    char tdpClamping[4];
    char yclkGating[4];
    char yclkGatingMode[32];
    char dynamicCke[4];
    char selfRefresh[4];
    char fbc[4];
    std::uint32_t gavrelMode;
    std::uint8_t reserved504[192];
    std::uint8_t sclkTableEnabled;
    std::uint8_t mclkTableEnabled;
    std::uint8_t pcieTableEnabled;
    std::uint8_t vddcTableEnabled;
    char utilityVersion[16];
    char inputFile[256];
    char goldenFile[260];
};
static_assert(sizeof(CaptureDeviceInfo) == 1232);
static_assert(offsetof(CaptureDeviceInfo, systemMemory) == 352);
static_assert(offsetof(CaptureDeviceInfo, leakage) == 384);
static_assert(offsetof(CaptureDeviceInfo, gavrelMode) == 500);
static_assert(offsetof(CaptureDeviceInfo, sclkTableEnabled) == 696);
static_assert(offsetof(CaptureDeviceInfo, goldenFile) == 972);

// One DPM level of the device's tables: enabled flag and value.
struct DpmTableEntry {
    std::uint8_t enabled = 0;
    double value = 0.0;
};

// The registry keys of REGISTRY items: unique ids from 0 in order of first appearance, unique names.
class RegistryMap {
public:
    // The key's id, adding the key with the next id when it is new.
    std::uint32_t Add(const std::string& key);
    bool Insert(std::uint32_t id, const std::string& key);
    bool FindId(const std::string& key, std::uint32_t& id) const;
    bool FindName(std::uint32_t id, std::string& key) const;
    void Clear() { m_byId.clear(); }
    std::size_t Size() const { return m_byId.size(); }
    const std::map<std::uint32_t, std::string>& Entries() const { return m_byId; }

private:
    std::map<std::uint32_t, std::string> m_byId;
};

// Register accessors of the expression evaluator on the device's own register reads.
class CREGRW_MM : public CREGRW {
public:
    explicit CREGRW_MM(CGraphicsDevice* device) : CREGRW(REGRW_MM), m_pDevice(device) {}
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    CGraphicsDevice* m_pDevice;
};
class CREGRW_IO : public CREGRW {
public:
    explicit CREGRW_IO(CGraphicsDevice* device) : CREGRW(REGRW_IO), m_pDevice(device) {}
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    CGraphicsDevice* m_pDevice;
};
class CREGRW_CFG : public CREGRW {
public:
    explicit CREGRW_CFG(CGraphicsDevice* device) : CREGRW(REGRW_CFG), m_pDevice(device) {}
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    CGraphicsDevice* m_pDevice;
};

// Appends every non-empty token of text, cut at any of the delimiter characters.
void SplitTokens(const std::string& text, std::vector<std::string>& tokens, const char* delimiters);
// Removes leading and trailing blanks, tabs, newlines and carriage returns in place.
void TrimWhitespace(std::string& line);
// The input-file and golden-file tokenizer: dash, bar, newline, tab and blank separate; each character of
// own (";:." and for expressions also "!=") is a token by itself.
std::vector<std::string> CaptureTokens(const std::string& line, const char* own);

class CRegCaptureControl {
public:
    explicit CRegCaptureControl(CGraphicsDevice* device);
    virtual ~CRegCaptureControl();
    CRegCaptureControl(const CRegCaptureControl&) = delete;
    CRegCaptureControl& operator=(const CRegCaptureControl&) = delete;

    virtual bool RetrieveRegisterDetails(std::string expression, std::uint32_t& space, std::uint32_t& offset,
                                         std::uint32_t& fieldStart, std::uint32_t& fieldEnd);
    // Line handlers of the input file; false with the reason in error.
    virtual bool RegCaptureAddGPUINFO(const std::string& line, std::vector<CaptureItemDef>& list,
                                      std::uint32_t captureInfo, std::string& error);
    virtual bool RegCaptureAddRegister(const std::string& line, std::vector<CaptureItemDef>& list,
                                       std::uint32_t captureInfo, std::string& error);
    virtual bool RegCaptureAddRegistry(const std::string& line, std::vector<CaptureItemDef>& list,
                                       std::uint32_t captureInfo, std::string& error);

    // Capture.
    bool RegCaptureOpenInputFile(const std::string& name, std::uint32_t options, std::string& error);
    bool RegCaptureSetLogFileName(const std::string& name);
    bool RegCaptureConfigAppVersion(const std::string& version);
    bool RegCaptureSetMemoryInfo(std::uint32_t vendor, std::uint32_t type, std::uint32_t sizeMb);
    bool RegCaptureReset();
    bool RegCaptureTakeSample();
    bool RegCaptureTakeOneTimeSample();
    bool RegCaptureFlushLog();
    bool RegCaptureCloseLog();

    // Log blocks.
    bool RegCaptureWriteHeader();
    bool RegCaptureWriteDeviceInfo();
    bool RegCaptureWriteRegistryMap();
    bool RegCaptureWriteOneTimeCaptureItemDefinition();
    bool RegCaptureWriteOneTimeCaptureItemData();
    bool RegCaptureWritePeriodicCaptureItemDefinition();

    // Reading a log back.
    bool RegCaptureLogOpenFile(const std::string& name, std::string& error);
    bool RegCaptureLogReadSample();
    // Whether the last RegCaptureLogReadSample failed on a damaged record rather than at the end of the log.
    bool LastReadFailed() const { return m_bReadError; }

    // Item readers.
    std::uint32_t ReadRegister(std::uint32_t space, std::uint32_t offset);
    bool GetGPUInfo(const CaptureItemDef& item, std::uint32_t& value);
    bool GetRegistry(const CaptureItemDef& item, std::uint32_t& value);

    // Register expressions.
    bool InitRegExpEval();
    bool EvaluateRegisterExpression(const std::string& expression, std::uint32_t& offset, std::uint32_t& value,
                                    std::string& valueName, bool& read);

    // Golden file, replay, dump and report.
    bool RegCaptureOpenGoldenFile(const std::string& name, std::string& error);
    CRegCaptureFeature* AddFeature(const std::string& line, std::uint32_t captureInfo);
    bool AddExpression(CRegCaptureFeature* feature, const std::string& line);
    bool AddRegisterExpression(const std::string& line, CaptureItemRef& ref);
    bool ProcessSamples(DPMStateSample* states, std::uint32_t& captureInfo);
    bool RegCaptureGenerateReport(const std::string& logName, std::string& error);
    // False when the output cannot be created or the log cannot be read; error (may be null) gets the reason.
    bool RegCaptureDumpLogFile(const std::string& logName, const std::string& outputName,
                               std::string* error = nullptr);
    bool RegCaptureSaveReport(const std::string& reportName, std::string& error);

    // State for the flat interface, the tests and the report.
    bool IsInputFileLoaded() const { return bInputFileLoaded; }
    bool IsGoldenFileLoaded() const { return bGoldenFileLoaded; }
    bool IsLogOpen() const { return m_logOut.is_open(); }
    std::uint32_t GetSampleCounter() const { return m_nSampleCounter; }
    std::uint32_t GetProcessedSampleCount() const { return m_nProcessedSamples; }
    std::uint32_t GetDPMStateCount(std::uint32_t captureInfo) const { return nDPMStates[captureInfo & 7]; }
    const std::vector<CaptureItemDef>& PeriodicItems() const { return m_vCaptureItemDef; }
    const std::vector<CaptureItemDef>& OneTimeItems() const { return m_vOneTimeItemDef; }
    std::uint32_t PeriodicBufferSize() const { return m_nCaptureItemBufSize; }
    std::uint32_t OneTimeBufferSize() const { return m_nOneTimeCaptureItemBufSize; }
    const std::vector<std::uint32_t>& PeriodicBuffer() const { return m_periodicBuffer; }
    const std::vector<std::uint32_t>& OneTimeBuffer() const { return m_oneTimeBuffer; }
    const RegistryMap& GetRegistryMap() const { return m_registryMap; }
    const CaptureDeviceInfo& GetDeviceInfo() const { return m_deviceInfo; }
    const std::vector<std::unique_ptr<CRegCaptureFeature>>& Features() const { return m_features; }
    const std::vector<std::uint32_t>& Histogram(std::uint32_t index) const { return m_histograms[index]; }

private:
    // Per-state lists and DPM tables kept beside the record.
    struct StateLists {
        std::vector<std::uint32_t> engineClock, memoryClock, vddc, vddci;
    };

    bool WriteBlock(std::uint32_t length, const void* body, std::size_t bodyLength);
    bool WriteWords(const void* data, std::size_t length);
    void FillDeviceInfo();
    void FillLegacyStates(CGavrelControl* gavrel);
    bool UsesTablePath();
    void WriteDetails(std::ostream& out, bool dumpOnly);
    void WriteSampleLine(std::ostream& out);
    std::string FeatureCell(const CRegCaptureFeature& feature, std::uint32_t state);
    void SizeBuffers();

    std::uint32_t nDPMStates[CAPTURE_DOMAIN_COUNT] = {};
    bool bInputFileLoaded = false;
    bool bGoldenFileLoaded = false;
    std::unique_ptr<CRegisterAccess> m_pRegExpEval;
    std::unique_ptr<CREGRW_MM> m_pMM;
    std::unique_ptr<CREGRW_CFG> m_pCFG;
    std::unique_ptr<CREGRW_IO> m_pIO;
    bool bRegExpEvalReady = false;
    CaptureDeviceInfo m_deviceInfo{};
    std::vector<CaptureItemDef> m_vCaptureItemDef;
    std::vector<std::uint32_t> m_periodicBuffer;
    std::uint32_t m_nCaptureItemBufSize = 0;
    std::vector<CaptureItemDef> m_vOneTimeItemDef;
    std::vector<std::uint32_t> m_oneTimeBuffer;
    std::uint32_t m_nOneTimeCaptureItemBufSize = 0;
    std::uint32_t m_nProcessedSamples = 0;
    std::uint32_t m_nErrorCount = 0;
    std::vector<std::uint32_t> m_histograms[7];
    std::string m_sLogFileName;
    std::ofstream m_logOut;
    std::unique_ptr<std::ifstream> m_pLogIn;
    bool m_bReadError = false;
    std::string m_sInputFileName = "<none>";
    std::string m_sGoldenFileName = "<none>";
    std::uint32_t m_nSampleCounter = 0;
    RegistryMap m_registryMap;
    std::vector<std::unique_ptr<CRegCaptureFeature>> m_features;
    std::vector<std::unique_ptr<CaptureItemRef>> m_refs;
    CGraphicsDevice* m_pDevice;

    // Texts, per-state lists and DPM tables kept beside the record.
    std::string m_sCPUName, m_sMotherboardName, m_sOSName, m_sDisplayName;
    StateLists m_states;
    std::vector<DpmTableEntry> m_sclkTable, m_mclkTable, m_pcieTable, m_vddcTable;
};

