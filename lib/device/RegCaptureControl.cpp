// The register-capture control: construction, the item readers, the periodic and one-time samples, the
// register-expression evaluator and reading sample records back.
#include "device/RegCaptureControl.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/GavrelControl.h"
#include "controls/HWIDControl.h"
#include "controls/PCIEControl.h"
#include "controls/ThermalControl.h"
#include "device/Device.h"
#include "device/Environment.h"
#include "device/Tool.h"
#include "regdb/RAIWrapper.h"

CRegCaptureControl* CGraphicsDevice::GetRegCaptureControl()
{
    return KeepControl<CRegCaptureControl>(m_RegCaptureControl, "Reg Capture Control",
                                           [this] { return new CRegCaptureControl(this); });
}

namespace {

// DPM domain of the Gavrel control for each capture domain.
constexpr std::uint32_t kDpmDomains[CAPTURE_DOMAIN_COUNT] = {0, 1, 4, 2, 5, 6, 8, 7};
// The capture domains the sampler watches, in snapshot order.
constexpr std::uint32_t kWatched[7] = {CAPTURE_SCLK, CAPTURE_MCLK, CAPTURE_PCIE, CAPTURE_JOQ,
                                       CAPTURE_JEZ,  CAPTURE_SAMU, CAPTURE_ACP};

struct GpuInfoName {
    const char* name;
    std::uint32_t id;
};
constexpr GpuInfoName kGpuInfoNames[] = {
    {"SCLK", 2},  {"MCLK", 3},  {"DPM_STATE", 4}, {"TSS0", 5},         {"TSS1", 6},
    {"TSS2", 7},  {"TSS3", 8},  {"TSS4", 9},      {"TSS_CURRENT", 10}, {"NUM_SIMD_ENABLED", 11},
    {"PCIE_LINK_WIDTH", 12}, {"PCIE_LINK_SPEED", 13}, {"NUM_SIMD_INACTIVE", 14},
};

// Index and data dwords of the index/data register spaces 3, 4, 5, 7, 8, 9 and 10.
struct IndexPair {
    std::uint32_t space, index, data;
};
constexpr IndexPair kIndexPairs[] = {{3, 14, 15},   {4, 64, 65},   {5, 2705, 2706},    {7, 2, 3},
                                     {8, 4, 5},     {9, 574, 575}, {10, 15656, 15657}};

} // namespace

std::uint32_t DpmDomainOf(std::uint32_t captureInfo)
{
    return kDpmDomains[captureInfo & 7];
}

bool GpuInfoIdOf(const std::string& name, std::uint32_t& id)
{
    for (const auto& entry : kGpuInfoNames)
        if (name == entry.name) {
            id = entry.id;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Registry map and text helpers.

std::uint32_t RegistryMap::Add(const std::string& key)
{
    std::uint32_t id = 0;
    if (FindId(key, id))
        return id;
    id = static_cast<std::uint32_t>(m_byId.size());
    m_byId[id] = key;
    return id;
}

bool RegistryMap::Insert(std::uint32_t id, const std::string& key)
{
    return m_byId.emplace(id, key).second;
}

bool RegistryMap::FindId(const std::string& key, std::uint32_t& id) const
{
    for (const auto& [entryId, name] : m_byId)
        if (name == key) {
            id = entryId;
            return true;
        }
    return false;
}

bool RegistryMap::FindName(std::uint32_t id, std::string& key) const
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        return false;
    key = found->second;
    return true;
}

void SplitTokens(const std::string& text, std::vector<std::string>& tokens, const char* delimiters)
{
    std::string token;
    for (char c : text) {
        if (std::strchr(delimiters, c) != nullptr && c != '\0') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
}

void TrimWhitespace(std::string& line)
{
    const char* blanks = " \t\n\r";
    const auto first = line.find_first_not_of(blanks);
    if (first == std::string::npos) {
        line.clear();
        return;
    }
    const auto last = line.find_last_not_of(blanks);
    line = line.substr(first, last - first + 1);
}

std::vector<std::string> CaptureTokens(const std::string& line, const char* own)
{
    std::vector<std::string> tokens;
    std::string token;
    auto flush = [&] {
        if (!token.empty())
            tokens.push_back(token);
        token.clear();
    };
    for (char c : line) {
        if (c == '-' || c == '|' || c == '\n' || c == '\t' || c == ' ') {
            flush();
        } else if (std::strchr(own, c) != nullptr) {
            flush();
            tokens.emplace_back(1, c);
        } else {
            token += c;
        }
    }
    flush();
    return tokens;
}

// ---------------------------------------------------------------------------------------------------------
// Register accessors of the evaluator.

bool CREGRW_MM::Read(std::uint32_t offset, std::uint32_t& value)
{
    value = m_pDevice->MMRegRead32(offset / 4);
    return true;
}
bool CREGRW_MM::Write(std::uint32_t offset, std::uint32_t value)
{
    m_pDevice->MMRegWrite32(offset / 4, value);
    return true;
}
bool CREGRW_IO::Read(std::uint32_t offset, std::uint32_t& value)
{
    value = m_pDevice->ReadIOReg32(static_cast<std::uint16_t>(offset & 0xFFFF));
    return true;
}
bool CREGRW_IO::Write(std::uint32_t offset, std::uint32_t value)
{
    m_pDevice->WriteIOReg32(static_cast<std::uint16_t>(offset & 0xFFFF), value);
    return true;
}
bool CREGRW_CFG::Read(std::uint32_t offset, std::uint32_t& value)
{
    value = m_pDevice->ReadPCIReg32(offset & 0xFF);
    return true;
}
bool CREGRW_CFG::Write(std::uint32_t offset, std::uint32_t value)
{
    m_pDevice->WritePCIReg32(offset & 0xFF, value);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The control.

CRegCaptureControl::CRegCaptureControl(CGraphicsDevice* device) : m_pDevice(device)
{
    std::strcpy(m_deviceInfo.inputFile, "<none>");
    std::strcpy(m_deviceInfo.goldenFile, "<none>");
    if (CGavrelControl* gavrel = device ? device->GetGavrelControl() : nullptr)
        for (std::uint32_t c = 0; c < CAPTURE_DOMAIN_COUNT; ++c)
            nDPMStates[c] = gavrel->GetNumDPMStates(kDpmDomains[c]);
}

CRegCaptureControl::~CRegCaptureControl() = default;

bool CRegCaptureControl::RegCaptureSetLogFileName(const std::string& name)
{
    if (name == m_sLogFileName)
        return true;
    m_sLogFileName = name;
    if (m_logOut.is_open())
        m_logOut.close();
    return true;
}

bool CRegCaptureControl::RegCaptureConfigAppVersion(const std::string& version)
{
    std::memset(m_deviceInfo.utilityVersion, 0, sizeof(m_deviceInfo.utilityVersion));
    std::strncpy(m_deviceInfo.utilityVersion, version.c_str(), sizeof(m_deviceInfo.utilityVersion) - 1);
    CToolLog::Instance().Debug << "CRegCaptureFeature::RegCaptureConfigAppVersion() : version = "
                               << m_deviceInfo.utilityVersion << std::endl;
    return true;
}

bool CRegCaptureControl::RegCaptureSetMemoryInfo(std::uint32_t vendor, std::uint32_t type, std::uint32_t sizeMb)
{
    static const char* const vendors[16] = {"RESERVED", "SAMSUNG",  "QIMONDA",  "ELPIDA",   "ETRON",    "NANYA",
                                            "HYNIX",    "MOSEL",    "WINBOND",  "ESMT",     "RESERVED", "RESERVED",
                                            "RESERVED", "RESERVED", "RESERVED", "MICRON"};
    std::string text = vendor < 16 ? vendors[vendor] : "UNKNOWN";
    text += ' ';
    switch (type) {
    case 1: text += "DDR1"; break;
    case 2: text += "DDR2"; break;
    case 4: text += "GDDR4"; break;
    case 5: text += "GDDR5"; break;
    case 48: text += "DDR3"; break;
    case 49: text += "GDDR3"; break;
    default: text += "UNKNOWN"; break;
    }
    text += ' ';
    text += std::to_string(static_cast<std::int32_t>(sizeMb));
    text += " mb";
    std::memset(m_deviceInfo.gpuMemory, 0, sizeof(m_deviceInfo.gpuMemory));
    std::strncpy(m_deviceInfo.gpuMemory, text.c_str(), sizeof(m_deviceInfo.gpuMemory) - 1);
    return true;
}

bool CRegCaptureControl::RegCaptureFlushLog()
{
    if (!m_logOut.is_open())
        return true;
    m_logOut.flush();
    return m_logOut.good();
}

bool CRegCaptureControl::RegCaptureCloseLog()
{
    if (!m_logOut.is_open())
        return true;
    m_logOut.close();
    return m_logOut.good();
}

std::uint32_t CRegCaptureControl::ReadRegister(std::uint32_t space, std::uint32_t offset)
{
    auto& log = CToolLog::Instance();
    if (space < 1 || space > 10) {
        log.Error << "CRegCaptureControl::ReadRegister() - Unrecognized/unsupported reigster space ID = " << space
                  << std::endl;
        return 0xFFFFFFFF;
    }
    log.Debug << "CRegCaptureControl::ReadRegister() - Reading register. space ID = " << space << " at 0x"
              << std::hex << offset << std::dec << std::endl;
    switch (space) {
    case 1: return m_pDevice->MMRegRead32(offset / 4);
    case 2: return m_pDevice->ReadPCIEReg32(offset);
    case 6: return m_pDevice->ReadPCIReg32(offset & 0xFF);
    default: break;
    }
    for (const IndexPair& pair : kIndexPairs)
        if (pair.space == space) {
            m_pDevice->MMRegWrite32(pair.index, offset);
            return m_pDevice->MMRegRead32(pair.data);
        }
    return 0xFFFFFFFF;
}

bool CRegCaptureControl::GetGPUInfo(const CaptureItemDef& item, std::uint32_t& value)
{
    auto& log = CToolLog::Instance();
    value = kNoValue;
    switch (item.id) {
    case CAPTURE_ITEM_SCLK:
    case CAPTURE_ITEM_MCLK: {
        CClockControl* clock = m_pDevice->GetClockControl();
        if (!clock) {
            log.Error << "CRegCaptureControl::GetGPUInfo - pClockControl not available" << std::endl;
            return false;
        }
        std::uint32_t engine = 0, memory = 0;
        if (!clock->GetClocks(&engine, &memory, ClockReadFlags{}, true)) {
            log.Error << (item.id == CAPTURE_ITEM_SCLK ? "CRegCaptureControl::GetGPUInfo - GetSCLK() returned false"
                                                       : "CRegCaptureControl::GetGPUInfo - GetMCLK() returned false")
                      << std::endl;
            return false;
        }
        value = (item.id == CAPTURE_ITEM_SCLK ? engine : memory) / 100;
        return true;
    }
    case CAPTURE_ITEM_DPM_STATE: {
        CGavrelControl* gavrel = m_pDevice->GetGavrelControl();
        if (!gavrel)
            return false;
        if (item.captureInfo != CAPTURE_VDDC)
            value = gavrel->GetCurrentDPMState(DpmDomainOf(item.captureInfo));
        return true;
    }
    case 5: case 6: case 7: case 8: case 9: case 10: {
        CThermalControl* thermal = m_pDevice->GetThermalControl();
        if (!thermal) {
            log.Error << "CRegCaptureControl::GetGPUInfo - thermal control does not exist on the target device"
                      << std::endl;
            return true;
        }
        const std::int32_t type = item.id == CAPTURE_ITEM_TSS_CURRENT ? 29 : static_cast<std::int32_t>(item.id) + 25;
        const auto sensor = static_cast<CThermalControl::THERMAL_SENSOR_TYPE>(type);
        if (!thermal->ThermalSensorSupported(sensor)) {
            log.Error << "CRegCaptureControl::GetGPUInfo - thermal sensor id = " << type
                      << " not supported on the target device." << std::endl;
            return false;
        }
        double reading = 0.0;
        if (!thermal->GetThermalSensorReading(sensor, &reading))
            return false;
        value = static_cast<std::uint32_t>(static_cast<std::int64_t>(reading));
        return true;
    }
    case CAPTURE_ITEM_NUM_SIMD_ENABLED: {
        CHWIDControl* hwid = m_pDevice->GetHWIDControl();
        if (!hwid) {
            log.Error << "CRegCaptureControl::GetGPUInfo - pHWIDControl not available on the target device. Check "
                         "input files."
                      << std::endl;
            return false;
        }
        std::uint32_t count = 0;
        if (hwid->GetActiveCUCount(count)) {
            value = count;
            return true;
        }
        log.Warning << "CRegCaptureControl::GetGPUInfo - Using obselete function GetSIMDCount()." << std::endl;
        if (hwid->GetNumActiveCUCount(count)) {
            value = count;
            return true;
        }
        log.Error << "CRegCaptureControl::GetGPUInfo - pHWIDControl->GetSIMDCount() failed to return CU/SIMD count"
                  << std::endl;
        return false;
    }
    case CAPTURE_ITEM_PCIE_LINK_WIDTH:
    case CAPTURE_ITEM_PCIE_LINK_SPEED: {
        CPCIEControl* pcie = m_pDevice->GetPCIEControl();
        if (!pcie) {
            log.Error << "CRegCaptureControl::GetGPUInfo - pPCIEControl not available on the target device. Check "
                         "input files."
                      << std::endl;
            return false;
        }
        const bool width = item.id == CAPTURE_ITEM_PCIE_LINK_WIDTH;
        std::uint32_t word = 0;
        if (pcie->PCIEGetStatus(width ? 5 : 6, &word, 0xFFFFFFFF) != 0) {
            log.Error << (width ? "CRegCaptureControl::GetGPUInfo - pPCIEControl->PCIEGetStatus() failed to return "
                                  "PCIE link width"
                                : "CRegCaptureControl::GetGPUInfo - pPCIEControl->PCIEGetStatus() failed to return "
                                  "PCIE link speed")
                      << std::endl;
            return false;
        }
        value = word;
        return true;
    }
    case CAPTURE_ITEM_NUM_SIMD_INACTIVE:
        return true;
    default:
        log.Error << "CRegCaptureControl::GetGPUInfo - unrecognized ID = " << item.id << std::endl;
        return false;
    }
}

bool CRegCaptureControl::GetRegistry(const CaptureItemDef& item, std::uint32_t& value)
{
    auto& log = CToolLog::Instance();
    if (item.id != CAPTURE_ITEM_REGISTRY) {
        log.Error << "CRegCaptureControl::GetRegistry - item ID indicates not a registry key, id = " << item.id
                  << std::endl;
        return false;
    }
    std::string key;
    if (!m_registryMap.FindName(item.space, key)) {
        log.Error << "CRegCaptureControl::GetRegistry - registry ID = " << item.space
                  << " not available in curent registry map." << std::endl;
        return false;
    }
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (!environment || !environment->GetDeviceRegistryValue(m_pDevice, key, value)) {
        log.Error << "CRegCaptureControl::GetRegistry - failed to retrieve registry key \"" << key << "\"" << std::endl;
        return false;
    }
    return true;
}

bool CRegCaptureControl::RegCaptureTakeSample()
{
    auto& log = CToolLog::Instance();
    if (m_periodicBuffer.empty()) {
        log.Error << "CRegCaptureControl::RegCapturePeriodicSample() - Fatal Error : Capture Item buffer not allocated!"
                  << std::endl;
        return false;
    }
    CGavrelControl* gavrel = m_pDevice->GetGavrelControl();
    std::uint32_t snapshot[CAPTURE_DOMAIN_COUNT] = {};
    if (gavrel)
        for (std::uint32_t c : kWatched)
            snapshot[c] = gavrel->GetCurrentDPMState(kDpmDomains[c]);

    bool marked[CAPTURE_DOMAIN_COUNT];
    std::fill(std::begin(marked), std::end(marked), true);
    for (int pass = 0;; ++pass) {
        bool present[CAPTURE_DOMAIN_COUNT] = {};
        for (std::size_t i = 0; i < m_vCaptureItemDef.size(); ++i) {
            const CaptureItemDef& item = m_vCaptureItemDef[i];
            const std::uint32_t domain = item.captureInfo & 7;
            if (marked[domain]) {
                std::uint32_t& word = m_periodicBuffer[3 + i];
                if (item.id == CAPTURE_ITEM_REGISTER) {
                    word = ReadRegister(item.space, item.offset);
                } else {
                    std::uint32_t value = kNoValue;
                    if (GetGPUInfo(item, value)) {
                        word = value;
                    } else {
                        log.Error << "CRegCaptureControl::RegCaptureTakeSample() - Unrecognized/unsupported GPU INFO "
                                     "ID = "
                                  << item.id << std::endl;
                        word = kNoValue;
                    }
                }
            }
            present[domain] = true;
        }
        if (!gavrel)
            break;
        bool any = false;
        for (std::uint32_t c = 0; c < CAPTURE_DOMAIN_COUNT; ++c)
            marked[c] = false;
        for (std::uint32_t c : kWatched) {
            const std::uint32_t now = gavrel->GetCurrentDPMState(kDpmDomains[c]);
            if (present[c] && now != snapshot[c]) {
                marked[c] = true;
                any = true;
            }
        }
        if (!any)
            break;
        if (pass >= 3) {
            log.Error << "CRegCaptureControl::RegCaptureTakeSample() - time out error" << std::endl;
            return false;
        }
    }
    m_periodicBuffer[0] = m_nSampleCounter;
    m_periodicBuffer[1] = 0;
    m_periodicBuffer[2] = static_cast<std::uint32_t>(m_vCaptureItemDef.size());
    // A sample that does not reach the log (none open, or a failed write) is reported as failed and does
    // not advance the counter.
    if (!m_logOut.is_open())
        return false;
    const std::uint32_t size = m_nCaptureItemBufSize;
    m_logOut.write(reinterpret_cast<const char*>(&size), 4);
    m_logOut.write(reinterpret_cast<const char*>(m_periodicBuffer.data()), size);
    log.Debug << "CRegCaptureControl::RegCaptureTakeSample() - wrote buffer size = " << size
              << ", current file pointer = " << static_cast<long long>(m_logOut.tellp()) << std::endl;
    m_logOut.flush();
    if (!m_logOut.good())
        return false;
    ++m_nSampleCounter;
    return true;
}

bool CRegCaptureControl::RegCaptureTakeOneTimeSample()
{
    bool result = true;
    if (m_oneTimeBuffer.size() < 3 + m_vOneTimeItemDef.size())
        return m_vOneTimeItemDef.empty();
    for (std::size_t i = 0; i < m_vOneTimeItemDef.size(); ++i) {
        const CaptureItemDef& item = m_vOneTimeItemDef[i];
        std::uint32_t& word = m_oneTimeBuffer[3 + i];
        if (item.id == CAPTURE_ITEM_REGISTER) {
            word = ReadRegister(item.space, item.offset);
        } else if (item.id == CAPTURE_ITEM_REGISTRY) {
            std::uint32_t value = kNoValue;
            word = GetRegistry(item, value) ? value : kNoValue;
        } else {
            std::uint32_t value = kNoValue;
            if (GetGPUInfo(item, value)) {
                word = value;
            } else {
                word = kNoValue;
                result = false;
            }
        }
    }
    return result;
}

bool CRegCaptureControl::RegCaptureLogReadSample()
{
    auto& log = CToolLog::Instance();
    m_bReadError = false;
    if (!m_pLogIn)
        return false;
    std::ifstream& in = *m_pLogIn;
    if (!in.is_open())
        log.Error << "RegCaptureLogReadSample() - capture log file stream is not open!" << std::endl;
    if (in.peek() == std::char_traits<char>::eof()) {
        log.Debug << "RegCaptureLogReadSample() - EOF" << std::endl;
        return false;
    }
    std::uint32_t size = 0;
    if (!in.read(reinterpret_cast<char*>(&size), 4)) {
        m_bReadError = true;
        return false;
    }
    // A record is exactly one sample of the log's periodic items: its size and its count word must agree
    // with the definitions read from the log.
    if (size > m_nCaptureItemBufSize) {
        log.Error << "RegCaptureLogReadSample() - target read size too large = " << size
                  << ", m_pCaptureItemBufSize = " << m_nCaptureItemBufSize << std::endl;
        m_bReadError = true;
        return false;
    }
    if (size != m_nCaptureItemBufSize) {
        log.Error << "RegCaptureLogReadSample() - record size does not match the periodic definitions = " << size
                  << ", m_pCaptureItemBufSize = " << m_nCaptureItemBufSize << std::endl;
        m_bReadError = true;
        return false;
    }
    if (!in.read(reinterpret_cast<char*>(m_periodicBuffer.data()), size)) {
        if (in.eof())
            log.Debug << "RegCaptureLogReadSample() - EOF at current file pointer = " << in.gcount() << std::endl;
        else
            log.Debug << "RegCaptureLogReadSample() - FAIL at current file pointer = " << in.gcount() << std::endl;
        log.Error << "RegCaptureLogReadSample() - read failure occurred" << std::endl;
        m_bReadError = true;
        return false;
    }
    if (m_periodicBuffer[2] != m_vCaptureItemDef.size()) {
        log.Error << "RegCaptureLogReadSample() - read failure occurred" << std::endl;
        m_bReadError = true;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Register expressions.

bool CRegCaptureControl::InitRegExpEval()
{
    if (m_pRegExpEval)
        return true;
    try {
        if (!m_pMM) {
            m_pMM = std::make_unique<CREGRW_MM>(m_pDevice);
            m_pCFG = std::make_unique<CREGRW_CFG>(m_pDevice);
            m_pIO = std::make_unique<CREGRW_IO>(m_pDevice);
        }
        CRAIWrapper* wrapper =
            CRAIManager::GetInstance()->GetRAIWrapper(m_pDevice->GetVendorID(), m_pDevice->GetDeviceID(), "");
        if (!wrapper)
            return false;
        m_pRegExpEval = std::make_unique<CRegisterAccess>(
            wrapper, std::vector<CREGRW*>{m_pMM.get(), m_pCFG.get(), m_pIO.get()});
        bRegExpEvalReady = true;
        return true;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CRegCaptureControl::InitRegExpEval() - " << e.what() << std::endl;
        m_pRegExpEval.reset();
        return false;
    }
}

bool CRegCaptureControl::RetrieveRegisterDetails(std::string expression, std::uint32_t& space, std::uint32_t& offset,
                                                 std::uint32_t& fieldStart, std::uint32_t& fieldEnd)
{
    std::transform(expression.begin(), expression.end(), expression.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!InitRegExpEval())
        return false;
    if (!m_pRegExpEval->RetrieveRegisterDetails(expression, space, offset, fieldStart, fieldEnd))
        return false;
    CToolLog::Instance().Debug << "CRegCaptureControl::RetrieveRegisterDetails() - retrieve register details, regspace = "
                               << std::hex << space << ", offset = 0x" << offset << std::dec
                               << ", field_start = " << fieldStart << ", field_end = " << fieldEnd << std::endl;
    return true;
}

bool CRegCaptureControl::EvaluateRegisterExpression(const std::string& expression, std::uint32_t& offset,
                                                    std::uint32_t& value, std::string& valueName, bool& read)
{
    if (!bRegExpEvalReady) {
        InitRegExpEval();
        bRegExpEvalReady = true;
    }
    if (!m_pRegExpEval)
        return false;
    return m_pRegExpEval->EvaluateExpression(expression, offset, value, valueName, read);
}
