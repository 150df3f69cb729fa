// The binary capture log: writing the header blocks (with the device-information record) at a reset, and
// reading them back with every block length checked against the format.
#include "device/RegCaptureControl.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>

#include "access/ToolLog.h"
#include "controls/BoardIDControl.h"
#include "controls/DisplayControl.h"
#include "controls/GavrelControl.h"
#include "controls/HWIDControl.h"
#include "controls/SIDControl.h"
#include "controls/SmcControl.h"
#include "controls/mc/McControl.h"
#include "device/Device.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace {

constexpr std::uint32_t kHeaderLength = 32;
constexpr std::uint32_t kDeviceInfoLength = sizeof(CaptureDeviceInfo);
constexpr std::uint32_t kMaxRegistryName = 255;

template <std::size_t N> void setText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
}

const char* yesNo(bool value)
{
    return value ? "Yes" : "No";
}

std::string blockError(const char* block, std::uint32_t length)
{
    std::string text = "Capture log ";
    text += block;
    text += " length ";
    text += std::to_string(length);
    text += " does not match the format";
    return text;
}

} // namespace

bool CRegCaptureControl::WriteWords(const void* data, std::size_t length)
{
    if (length)
        m_logOut.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    return m_logOut.good();
}

bool CRegCaptureControl::WriteBlock(std::uint32_t length, const void* body, std::size_t bodyLength)
{
    if (!m_logOut.is_open())
        return false;
    if (!WriteWords(&length, 4))
        return false;
    return WriteWords(body, bodyLength);
}

bool CRegCaptureControl::RegCaptureReset()
{
    auto& log = CToolLog::Instance();
    log.Debug << "CRegCaptureControl::RegCaptureReset()" << std::endl;
    m_nSampleCounter = 0;
    if (m_logOut.is_open())
        m_logOut.close();
    m_logOut.clear();
    m_logOut.open(m_sLogFileName, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!m_logOut.is_open()) {
        log.Debug << "done" << std::endl;
        return false;
    }
    struct Step {
        const char* name;
        bool (CRegCaptureControl::*run)();
    };
    static const Step steps[] = {
        {"RegCaptureWriteHeader()", &CRegCaptureControl::RegCaptureWriteHeader},
        {"RegCaptureWriteDeviceInfo()", &CRegCaptureControl::RegCaptureWriteDeviceInfo},
        {"RegCaptureWriteRegistryMap()", &CRegCaptureControl::RegCaptureWriteRegistryMap},
        {"RegCaptureWriteOneTimeCaptureItemDefinition()",
         &CRegCaptureControl::RegCaptureWriteOneTimeCaptureItemDefinition},
        {"RegCaptureTakeOneTimeSample()", &CRegCaptureControl::RegCaptureTakeOneTimeSample},
        {"RegCaptureWriteOneTimeCaptureItemData()", &CRegCaptureControl::RegCaptureWriteOneTimeCaptureItemData},
        {"RegCaptureWritePeriodicCaptureItemDefinition()",
         &CRegCaptureControl::RegCaptureWritePeriodicCaptureItemDefinition},
    };
    for (const Step& step : steps) {
        log.Debug << step.name << std::endl;
        if (!(this->*step.run)())
            return false;
    }
    return true;
}

bool CRegCaptureControl::RegCaptureWriteHeader()
{
    std::uint8_t body[kHeaderLength] = {};
    const std::uint32_t format = 1;
    std::memcpy(body, &format, 4);
    std::memcpy(body + 4, "QRIXLOG", 8);
    return WriteBlock(kHeaderLength, body, sizeof(body));
}

bool CRegCaptureControl::RegCaptureWriteRegistryMap()
{
    if (!m_logOut.is_open())
        return false;
    std::uint32_t length = 0;
    for (const auto& [id, name] : m_registryMap.Entries())
        length += 8 + static_cast<std::uint32_t>(name.size()) + 1;
    const std::uint32_t count = static_cast<std::uint32_t>(m_registryMap.Size());
    if (!WriteWords(&length, 4) || !WriteWords(&count, 4))
        return false;
    for (const auto& [id, name] : m_registryMap.Entries()) {
        const std::uint32_t size = static_cast<std::uint32_t>(name.size()) + 1;
        if (!WriteWords(&size, 4) || !WriteWords(&id, 4) || !WriteWords(name.c_str(), size))
            return false;
    }
    return true;
}

namespace {
bool writeDefinitions(std::ofstream& out, const std::vector<CaptureItemDef>& items)
{
    const std::uint32_t length = static_cast<std::uint32_t>(20 * items.size() + 8);
    const std::uint32_t head[3] = {length, 1, static_cast<std::uint32_t>(items.size())};
    out.write(reinterpret_cast<const char*>(head), sizeof(head));
    if (!out.good())
        return false;
    for (const CaptureItemDef& item : items) {
        out.write(reinterpret_cast<const char*>(&item), sizeof(item));
        if (!out.good())
            return false;
    }
    return true;
}
} // namespace

bool CRegCaptureControl::RegCaptureWriteOneTimeCaptureItemDefinition()
{
    return m_logOut.is_open() && writeDefinitions(m_logOut, m_vOneTimeItemDef);
}

bool CRegCaptureControl::RegCaptureWriteOneTimeCaptureItemData()
{
    if (!m_logOut.is_open())
        return false;
    if (!m_vOneTimeItemDef.empty() && m_oneTimeBuffer.empty())
        return false;
    return WriteBlock(m_nOneTimeCaptureItemBufSize, m_oneTimeBuffer.data(), m_nOneTimeCaptureItemBufSize);
}

bool CRegCaptureControl::RegCaptureWritePeriodicCaptureItemDefinition()
{
    CToolLog::Instance().Debug << "RegCaptureWritePeriodicCaptureItemDefinition() - m_vCaptureItemDef size = "
                               << m_vCaptureItemDef.size() << std::endl;
    return m_logOut.is_open() && writeDefinitions(m_logOut, m_vCaptureItemDef);
}

bool CRegCaptureControl::UsesTablePath()
{
    CGpuSmcControl* smc = m_pDevice->GetSmcControl();
    return !smc || smc->GetSmcGeneration() > 0x6FF;
}

void CRegCaptureControl::FillLegacyStates(CGavrelControl* gavrel)
{
    auto& log = CToolLog::Instance();
    if (!gavrel) {
        log.Error << "RegCaptureWriteDeviceInfo() : failed to retrieve current  Gavrel mode" << std::endl;
        return;
    }
    std::uint32_t mode = 0;
    if (!gavrel->GetPPMode(mode))
        log.Error << "RegCaptureWriteDeviceInfo() : failed to retrieve current  Gavrel mode" << std::endl;
    m_deviceInfo.gavrelMode = mode;
    std::vector<char> description(8192, '\0');
    if (!gavrel->QueryGavrelMode(description.data(), static_cast<std::uint32_t>(description.size()), mode, 1)) {
        log.Error << "RegCaptureWriteDeviceInfo() : failed to Query for Gavrel mode" << std::endl;
        return;
    }
    description.back() = '\0';
    std::vector<std::string> tokens;
    SplitTokens(description.data(), tokens, ", \t\n:");
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        log.Debug << "RegCaptureWriteDeviceInfo() : token = " << token << std::endl;
        if (i + 2 >= tokens.size())
            continue;
        const std::string& value = tokens[i + 2];
        if (token == "STATE") {
            try {
                state = boost::lexical_cast<std::uint32_t>(value);
            } catch (const boost::bad_lexical_cast& e) {
                log.Error << "RegCaptureWriteDeviceInfo() : lexical_cast error on DPM state = " << e.what()
                          << std::endl;
                state = 0;
            }
            i += 2;
            continue;
        }
        std::vector<std::uint32_t>* list = nullptr;
        const char* what = nullptr;
        bool voltage = false;
        if (token == "ENG") {
            list = &m_states.engineClock;
            what = "engine clock = ";
        } else if (token == "MEM") {
            list = &m_states.memoryClock;
            what = "memory clock = ";
        } else if (token == "VDDC") {
            list = &m_states.vddc;
            what = "VDDC = ";
            voltage = true;
        } else if (token == "VDDCI") {
            list = &m_states.vddci;
            what = "VDDCI = ";
            voltage = true;
        }
        if (!list || list->empty())
            continue;
        std::uint32_t stored = 0;
        try {
            if (voltage)
                stored = static_cast<std::uint32_t>(
                    static_cast<std::int64_t>(std::trunc(boost::lexical_cast<double>(value) * 10000.0)));
            else
                stored = static_cast<std::uint32_t>(boost::lexical_cast<std::int32_t>(value));
        } catch (const boost::bad_lexical_cast& e) {
            log.Error << "RegCaptureWriteDeviceInfo() : lexical_cast error on " << what << e.what() << std::endl;
            stored = 0;
        }
        if (state < list->size())
            (*list)[state] = stored;
        i += 2;
    }
}

void CRegCaptureControl::FillDeviceInfo()
{
    auto& log = CToolLog::Instance();
    CaptureDeviceInfo& info = m_deviceInfo;
    // Keep the two texts this control sets elsewhere; every other byte starts at zero.
    const std::string memory = info.gpuMemory;
    const std::string version = info.utilityVersion;
    std::memset(&info, 0, sizeof(info));
    setText(info.gpuMemory, memory);
    setText(info.utilityVersion, version);

    info.format = 1;
    info.deviceId = m_pDevice->GetDeviceID();
    info.vendorId = m_pDevice->GetVendorID();
    setText(info.asicSid, "N/A");
    info.busNumber = static_cast<std::uint16_t>(m_pDevice->GetBusNumber() & 0xFF);
    info.devFn = static_cast<std::uint16_t>(m_pDevice->GetDevFn() & 0xFF);

    if (CHWIDControl* hwid = m_pDevice->GetHWIDControl()) {
        std::uint32_t count = 0;
        if (hwid->GetActiveCUCount(count)) {
            info.cuCount = count;
        } else {
            log.Warning << "CRegCaptureControl::GetGPUInfo - Using obselete function GetSIMDCount()." << std::endl;
            if (hwid->GetNumActiveCUCount(count))
                info.cuCount = count;
            else
                log.Error << "pHWIDControl->GetSIMDCount() failed to return SIMD count" << std::endl;
        }
        float leakage = 0.0f;
        if (hwid->GetLeakageCurrentValue(leakage))
            info.leakage = leakage;
        else
            log.Error << "pHWIDControl->GetLeakageValue() failed." << std::endl;
    }

    if (CBoardIDControl* board = m_pDevice->GetBoardIDControl()) {
        setText(info.boardName, board->GetBoardName());
        setText(info.gpuName, board->GetASICType());
        setText(info.biosVersion, board->GetBIOSVersion());
    } else {
        setText(info.boardName, "undefined");
        setText(info.gpuName, "undefined");
        setText(info.biosVersion, "Not Available");
    }

    if (CSIDControl* sid = m_pDevice->GetSIDControl()) {
        sid->RefreshSerialID(false);
        std::string joined;
        std::string lot;
        for (std::uint32_t i = 0; i < sid->GetFieldCount(); ++i) {
            try {
                const std::string& field = sid->GetFieldValue(i);
                if (i)
                    joined += "-";
                joined += field;
                if (i == 2)
                    lot = field;
            } catch (const std::exception&) {
                break;
            }
        }
        setText(info.asicSid, joined);
        setText(info.lotCode, lot);
    } else {
        setText(info.lotCode, "undefined");
    }

    for (char* field : {info.tmonCalibrated, info.sqThrottler, info.gfxPowerGating, info.tdpClamping})
        std::strcpy(field, "No");
    std::uint32_t first = 0, second = 0;
    if (m_pDevice->GetISRNumber(first, second)) {
        info.isrFirst = first;
        info.isrSecond = second;
    }
    if (m_pDevice->IsTmonCalibrated())
        std::strcpy(info.tmonCalibrated, "Yes");
    if (m_pDevice->IsSQThrottlerEnabled())
        std::strcpy(info.sqThrottler, "Yes");
    if (m_pDevice->IsGFXPowerGatingEnabled())
        std::strcpy(info.gfxPowerGating, "Yes");
    if (m_pDevice->IsTDPClampingEnabled())
        std::strcpy(info.tdpClamping, "Yes");

    for (char* field : {info.scrambling, info.lptEnabled, info.stutter})
        std::strcpy(field, "No");
    for (char* field : {info.yclkGating, info.dynamicCke, info.selfRefresh, info.fbc})
        std::strcpy(field, "N/A");
    setText(info.lptMode, "N/A");
    setText(info.yclkGatingMode, "N/A");
    CMcControl* mc = m_pDevice->GetMcControl();
    if (mc) {
        std::uint32_t value = 0;
        std::string text;
        auto query = [&](std::uint32_t id) {
            value = 0;
            text.clear();
            return mc->GetMcStatus(id, value, text);
        };
        if (query(6) && value == 1)
            std::strcpy(info.scrambling, "Yes");
        if (query(12) && value == 1) {
            std::strcpy(info.lptEnabled, "Yes");
            if (query(11)) {
                if (value == 0)
                    setText(info.lptMode, "Channel 0");
                else if (value == 1)
                    setText(info.lptMode, "Channel 0/1");
                else if (value == 2)
                    setText(info.lptMode, "Channel 0/1/2/3");
            }
        }
        if (query(13) && value == 1)
            std::strcpy(info.stutter, "Yes");
        if (query(15))
            std::strcpy(info.dynamicCke, yesNo(value == 1));
        if (query(17))
            std::strcpy(info.selfRefresh, yesNo(value == 1));
        if (query(16)) {
            if (value == 15) {
                std::strcpy(info.yclkGating, "No");
            } else {
                std::strcpy(info.yclkGating, "Yes");
                std::string modeText;
                if (value & 8)
                    modeText += "TxC1-On";
                if (value & 4)
                    modeText += "/TxC0-On";
                if (value & 2)
                    modeText += "/RxC1-On";
                if (value & 1)
                    modeText += "/RxC0-On";
                setText(info.yclkGatingMode, modeText);
            }
        }
    }
    if (CDisplayControl* display = m_pDevice->GetDisplayControl())
        std::strcpy(info.fbc, yesNo(display->IsFBCEnabled()));

    CEnvironment* environment = CTool::Instance().GetEnvironment();
    char driver[32] = {};
    if (environment && environment->GetDriverVersion(driver, sizeof(driver))) {
        driver[31] = '\0';
        setText(info.driverVersion, driver);
    } else {
        setText(info.driverVersion, "Not Available");
    }
    auto environmentText = [&](bool (CEnvironment::*query)(std::string&), std::string& target) {
        std::string text;
        target = environment && (environment->*query)(text) ? text : "Not Available";
    };
    environmentText(&CEnvironment::GetCPUName, m_sCPUName);
    environmentText(&CEnvironment::GetMotherboardName, m_sMotherboardName);
    environmentText(&CEnvironment::GetOSName, m_sOSName);
    environmentText(&CEnvironment::GetDisplayName, m_sDisplayName);
    std::uint32_t systemMemory = 0;
    info.systemMemory = environment && environment->GetSystemMemorySize(systemMemory) ? systemMemory : 0;

    const std::size_t states = nDPMStates[CAPTURE_SCLK];
    m_states.engineClock.assign(states, 0);
    m_states.memoryClock.assign(states, 0);
    m_states.vddc.assign(states, 0);
    m_states.vddci.assign(states, 0);

    CGavrelControl* gavrel = m_pDevice->GetGavrelControl();
    if (UsesTablePath()) {
        m_sclkTable.clear();
        m_mclkTable.clear();
        m_pcieTable.clear();
        m_vddcTable.clear();
        if (gavrel) {
            std::uint32_t mode = 0;
            info.gavrelMode = gavrel->GetPPMode(mode) ? mode : 0;
            struct Table {
                std::uint32_t domain;
                std::uint8_t* enabled;
                std::vector<DpmTableEntry>* entries;
            };
            const Table tables[] = {{0, &info.sclkTableEnabled, &m_sclkTable},
                                    {1, &info.mclkTableEnabled, &m_mclkTable},
                                    {4, &info.pcieTableEnabled, &m_pcieTable},
                                    {2, &info.vddcTableEnabled, &m_vddcTable}};
            for (const Table& table : tables) {
                *table.enabled = gavrel->IsDPMEnabled(table.domain) ? 1 : 0;
                const std::uint32_t levels = gavrel->GetNumDPMStates(table.domain);
                for (std::uint32_t level = 0; level < levels && level < 256; ++level) {
                    char text[256] = {};
                    gavrel->GetDPMStateInfo(table.domain, level, text, sizeof(text));
                    text[255] = '\0';
                    DpmTableEntry entry;
                    entry.enabled = gavrel->IsDpmStateActive(table.domain, level) ? 1 : 0;
                    entry.value = std::strtod(text, nullptr);
                    table.entries->push_back(entry);
                }
            }
        }
    } else {
        FillLegacyStates(gavrel);
    }

    setText(info.inputFile, m_sInputFileName);
    setText(info.goldenFile, m_sGoldenFileName);

    if (CGpuSmcControl* smc = m_pDevice->GetSmcControl()) {
        std::uint32_t major = 0, minor = 0;
        if (smc->GetSmuVersion(major, minor)) {
            char text[32];
            std::snprintf(text, sizeof(text), "%X.%04X", major, minor);
            setText(info.smcUcodeVersion, text);
        } else {
            setText(info.smcUcodeVersion, "UNKNOWN");
        }
    } else {
        setText(info.smcUcodeVersion, "N/A");
    }
    if (mc) {
        std::uint32_t value = 0;
        std::string text;
        setText(info.mcUcodeVersion, mc->GetMcStatus(0, value, text) ? text : std::string("Unknown"));
    }
}

bool CRegCaptureControl::RegCaptureWriteDeviceInfo()
{
    if (!m_logOut.is_open())
        return false;
    FillDeviceInfo();
    CToolLog::Instance().Debug << "CRegCaptureFeature::RegCaptureWriteDeviceInfo() : version = "
                               << m_deviceInfo.utilityVersion << std::endl;
    return WriteBlock(kDeviceInfoLength, &m_deviceInfo, sizeof(m_deviceInfo));
}

bool CRegCaptureControl::RegCaptureLogOpenFile(const std::string& name, std::string& error)
{
    auto& log = CToolLog::Instance();
    m_nSampleCounter = 0;
    m_pLogIn = std::make_unique<std::ifstream>(name, std::ios::binary | std::ios::in);
    std::ifstream& in = *m_pLogIn;
    if (!in.good()) {
        error = "Cannot open file : ";
        error += name;
        error += ", is_open() = ";
        error += in.is_open() ? "1" : "0";
        error += ", is_fail() = ";
        error += in.fail() ? "1" : "0";
        error += ", is_eof() = ";
        error += in.eof() ? "1" : "0";
        error += ", is_bad() = ";
        error += in.bad() ? "1" : "0";
        log.Error << error << std::endl;
        return false;
    }
    // The rest of the file from the current position, so no count can ask for more than the file holds.
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0, std::ios::beg);
    auto remaining = [&]() -> std::uint64_t {
        const auto position = in.tellg();
        return position < 0 ? 0 : fileSize - static_cast<std::uint64_t>(position);
    };
    auto readWord = [&](std::uint32_t& word) { return static_cast<bool>(in.read(reinterpret_cast<char*>(&word), 4)); };
    auto fail = [&](const std::string& text) {
        error = text;
        log.Error << "RegCaptureLogOpenFile() - " << text << std::endl;
        return false;
    };
    try {
        std::uint32_t length = 0;
        if (!readWord(length))
            return false;
        if (length != kHeaderLength)
            return fail(blockError("header", length));
        char header[kHeaderLength] = {};
        if (!in.read(header, kHeaderLength))
            return false;
        if (std::strncmp(header + 4, "QRIXLOG", 8) != 0) {
            error = "Cannot find QRIX LOG signature";
            return false;
        }

        if (!readWord(length))
            return false;
        if (length != kDeviceInfoLength)
            return fail(blockError("device information", length));
        CaptureDeviceInfo record{};
        if (!in.read(reinterpret_cast<char*>(&record), sizeof(record)))
            return false;
        // Every text field ends inside its array, whatever the file holds.
        auto terminate = [](char* field, std::size_t size) { field[size - 1] = '\0'; };
#define HVX_TERMINATE(field) terminate(record.field, sizeof(record.field))
        HVX_TERMINATE(asicSid); HVX_TERMINATE(boardName); HVX_TERMINATE(gpuMemory); HVX_TERMINATE(lotCode);
        HVX_TERMINATE(gpuName); HVX_TERMINATE(driverVersion); HVX_TERMINATE(biosVersion);
        HVX_TERMINATE(mcUcodeVersion); HVX_TERMINATE(smcUcodeVersion); HVX_TERMINATE(tmonCalibrated);
        HVX_TERMINATE(sqThrottler); HVX_TERMINATE(gfxPowerGating); HVX_TERMINATE(scrambling);
        HVX_TERMINATE(lptEnabled); HVX_TERMINATE(lptMode); HVX_TERMINATE(stutter); HVX_TERMINATE(tdpClamping);
        HVX_TERMINATE(yclkGating); HVX_TERMINATE(yclkGatingMode); HVX_TERMINATE(dynamicCke);
        HVX_TERMINATE(selfRefresh); HVX_TERMINATE(fbc); HVX_TERMINATE(utilityVersion); HVX_TERMINATE(inputFile);
        HVX_TERMINATE(goldenFile);
#undef HVX_TERMINATE
        std::memset(record.reserved340, 0, sizeof(record.reserved340));
        std::memset(record.reserved356, 0, sizeof(record.reserved356));
        std::memset(record.reserved504, 0, sizeof(record.reserved504));
        m_deviceInfo = record;
        {
            std::ostringstream line;
            line << std::hex << std::setfill('0');
            log.Debug << "RegCaptureLogOpenFile() - successfully read device info, board ID = " << record.boardName
                      << std::endl;
            line << std::setw(4) << record.deviceId;
            log.Debug << "RegCaptureLogOpenFile() Device ID = 0x" << line.str() << std::endl;
            line.str("");
            line << std::setw(4) << record.vendorId;
            log.Debug << "RegCaptureLogOpenFile() Vendor ID = 0x" << line.str() << std::endl;
            line.str("");
            line << std::setw(2) << record.busNumber;
            log.Debug << "RegCaptureLogOpenFile() BN = 0x" << line.str() << std::endl;
            line.str("");
            line << std::setw(2) << record.devFn;
            log.Debug << "RegCaptureLogOpenFile() DN = 0x" << line.str() << std::endl;
        }

        std::uint32_t count = 0;
        if (!readWord(length) || !readWord(count))
            return false;
        // Each entry takes at least 9 bytes (length, id, NUL).
        if (count > remaining() / 9)
            return fail(blockError("registry map", length));
        std::uint64_t expected = 0;
        m_registryMap.Clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t size = 0, id = 0;
            if (!readWord(size) || !readWord(id))
                return false;
            if (size == 0 || size > kMaxRegistryName + 1 || size > remaining())
                return fail(blockError("registry name", size));
            std::string text(size, '\0');
            if (!in.read(text.data(), size))
                return false;
            text.resize(std::strlen(text.c_str()));
            m_registryMap.Insert(id, text);
            expected += 8 + size;
        }
        if (expected != length)
            return fail(blockError("registry map", length));
        log.Debug << "RegCaptureLogOpenFile() - successfully read registry map, count = " << count << std::endl;

        auto readDefinitions = [&](std::vector<CaptureItemDef>& items, const char* block) {
            std::uint32_t blockLength = 0, format = 0, k = 0;
            if (!readWord(blockLength) || !readWord(format) || !readWord(k))
                return false;
            if (k > remaining() / sizeof(CaptureItemDef) || blockLength != 20ull * k + 8)
                return fail(blockError(block, blockLength));
            items.assign(k, CaptureItemDef{});
            if (k && !in.read(reinterpret_cast<char*>(items.data()), static_cast<std::streamsize>(k * 20)))
                return false;
            return true;
        };
        if (!readDefinitions(m_vOneTimeItemDef, "one-time definitions"))
            return false;
        const std::uint32_t k = static_cast<std::uint32_t>(m_vOneTimeItemDef.size());
        log.Debug << "RegCaptureLogOpenFile() - successfully read one time capture definitions, count = " << k
                  << std::endl;

        if (!readWord(length))
            return false;
        log.Debug << "loaded m_nOneTimeCaptureItemBufSize = " << length << std::endl;
        if (!(length == 12 + 4ull * k || (length == 0 && k == 0)))
            return fail(blockError("one-time data", length));
        m_oneTimeBuffer.assign(length / 4, 0);
        if (length && !in.read(reinterpret_cast<char*>(m_oneTimeBuffer.data()), length))
            return false;
        m_nOneTimeCaptureItemBufSize = 12 + 4 * k;
        if (m_oneTimeBuffer.size() < m_nOneTimeCaptureItemBufSize / 4)
            m_oneTimeBuffer.resize(m_nOneTimeCaptureItemBufSize / 4, 0);
        log.Debug << "RegCaptureLogOpenFile() - successfully read one time capture data, size = " << length
                  << std::endl;

        if (!readDefinitions(m_vCaptureItemDef, "periodic definitions"))
            return false;
        // The sample records hold the log's periodic items, whatever input file was loaded last.
        m_nCaptureItemBufSize = static_cast<std::uint32_t>(12 + 4 * m_vCaptureItemDef.size());
        m_periodicBuffer.assign(m_nCaptureItemBufSize / 4, 0);
        log.Debug << "RegCaptureLogOpenFile() - successfully read periodc capture definitions, count = "
                  << m_vCaptureItemDef.size() << std::endl;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
