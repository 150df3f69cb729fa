// The Tarsa2x micro-engine control: id translation, run checks, and loads handed to the bring-up library.
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/RegControl.h"
#include "controls/SmcControl.h"
#include "controls/files/OutputFile.h"
#include "kmd/KMDInterface.h"
#include "kmd/MicroEngineInterface.h"

namespace {

const char* const kRunning = "CTarsa21MicroEngineControl::IsMicroEngineRunning: ";

const CMicroEngineControl::ME_CONTROL_UCODE_ID kAllRunningList[] = {0x2, 0x4, 0x1, 0x100000, 0x8, 0x10, 0x20, 0x40};
const CMicroEngineControl::ME_CONTROL_UCODE_ID kSriovList[] = {0x2, 0x4, 0x10000, 0x1, 0x400, 0x8000, 0x100000};

const std::map<std::uint64_t, std::uint64_t>& kmdIdMap()
{
    static const std::map<std::uint64_t, std::uint64_t> map = [] {
        std::map<std::uint64_t, std::uint64_t> m;
        for (unsigned bit = 0; bit <= 32; ++bit)
            m[1ull << bit] = 1ull << bit;
        for (unsigned bit = 35; bit <= 41; ++bit)
            m[1ull << bit] = 1ull << (bit - 2);
        return m;
    }();
    return map;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// At most `capacity` bytes of the file; 0 when it cannot be opened.
std::uint32_t readFileInto(const char* fileName, std::uint8_t* buffer, std::uint32_t capacity, bool& opened)
{
    std::ifstream file(fileName, std::ios::binary);
    opened = file.is_open();
    if (!opened)
        return 0;
    file.read(reinterpret_cast<char*>(buffer), capacity);
    return static_cast<std::uint32_t>(file.gcount());
}

} // namespace

CTarsa21MicroEngineControl::CTarsa21MicroEngineControl(CTarsa21GraphicsDevice* device, CMicroEngineInterface* iface)
    : CMicroEngineControl(device), m_pTarsaDevice(device), m_pInterface(iface)
{
    m_nUcodeLoadingSupport = ALL_RUNNING_MASK;
    m_nSignedUcodeLoadingSupport = ALL_RUNNING_MASK;
    TakeGfxAccess();
}

CTarsa21MicroEngineControl::CTarsa21MicroEngineControl(CTarsa21GraphicsDevice* device)
    : CTarsa21MicroEngineControl(device, nullptr)
{
    auto& log = CToolLog::Instance();
    CKMDInterface* kmd = device ? device->GetBrundleDevice() : nullptr;
    if (kmd != nullptr)
        m_pInterface = kmd->GetMicroEngineInterface();
    else
        log.Debug << "CTarsa21MicroEngineControl Couldn't get handle to BRUNDLE interface" << std::endl;
    if (m_pInterface == nullptr)
        log.Error << "CTarsa21MicroEngineControl Couldn't get handle to microengine interface" << std::endl;
}

CTarsa21MicroEngineControl::~CTarsa21MicroEngineControl() = default;

void CTarsa21MicroEngineControl::TakeGfxAccess()
{
    CRegControl* regs = m_pTarsaDevice ? m_pTarsaDevice->GetRegControl() : nullptr;
    if (regs == nullptr)
        return;
    CRegAccessSeq* sequence = nullptr;
    if (!regs->GetRegAccessSeq(CRegControl::ACCESS_GFX, sequence, 0) || sequence == nullptr) {
        CToolLog::Instance().Error << "CTarsa21MicroEngineControl - Couldn't get the GFX register access sequence"
                                   << std::endl;
        sequence = nullptr;
    }
    m_pGfxAccess = sequence;
}

bool CTarsa21MicroEngineControl::GetKmdId(ME_CONTROL_UCODE_ID id, std::uint64_t& kmdId)
{
    const auto& map = kmdIdMap();
    auto found = map.find(id);
    if (found == map.end()) {
        CToolLog::Instance().Error << "CTarsa21MicroEngineControl::GetKmdId() - Failed to find KmdId for Ucode Id: "
                                   << std::hex << id << std::dec << std::endl;
        return false;
    }
    kmdId = found->second;
    return true;
}

bool CTarsa21MicroEngineControl::TranslateUcodeMask(ME_CONTROL_UCODE_ID mask, std::uint64_t& kmdMask)
{
    kmdMask = 0;
    if (mask == ALL_UCODES) {
        kmdMask = mask;
        return true;
    }
    for (unsigned bit = 0; bit < 64 && (mask >> bit) != 0; ++bit) {
        const std::uint64_t one = 1ull << bit;
        if ((mask & one) == 0)
            continue;
        std::uint64_t translated = 0;
        if (!GetKmdId(one, translated))
            return false;
        kmdMask |= translated;
    }
    return true;
}

bool CTarsa21MicroEngineControl::RestartSMC(const char* fileName, std::uint32_t loadingFlag)
{
    return LoadSMCFirmwareImage(fileName, loadingFlag);
}

bool CTarsa21MicroEngineControl::LoadFirmwareImage(const char*)
{
    CToolLog::Instance().Debug << "CTarsa21MicroEngineControl::LoadFirmwareImage() not implemented." << std::endl;
    return false;
}

bool CTarsa21MicroEngineControl::LoadOSKSoSDrv(const char* sosFile, const char* driverFile)
{
    if (m_pInterface == nullptr)
        return false;
    return m_pInterface->LoadOSKSoSDrv(sosFile ? sosFile : "", driverFile ? driverFile : "");
}

CMicroEngineInterface* CTarsa21MicroEngineControl::FreshInterface()
{
    auto& log = CToolLog::Instance();
    CKMDInterface* kmd = m_pTarsaDevice ? m_pTarsaDevice->GetBrundleDevice() : nullptr;
    if (kmd == nullptr) {
        log.Error << "CTarsa21MicroEngineControl::LoadMicrocodes() - Failed to get KMD interface" << std::endl;
        return nullptr;
    }
    CMicroEngineInterface* iface = kmd->GetMicroEngineInterface();
    if (iface == nullptr)
        log.Error << "CTarsa21MicroEngineControl::LoadMicrocodes() - Failed to get ME interface" << std::endl;
    return iface;
}

bool CTarsa21MicroEngineControl::InitVFIov()
{
    auto* vf = dynamic_cast<CTarsa21GraphicsDeviceVF*>(m_pTarsaDevice);
    return vf != nullptr && vf->InitVFIov();
}

bool CTarsa21MicroEngineControl::LoadMicrocodes(ME_CONTROL_UCODE_ID mask, bool selective, bool)
{
    auto& log = CToolLog::Instance();
    log.Debug << "LoadMicroEngineUcodes" << ": Ucode loading support: 0x" << std::hex << m_nUcodeLoadingSupport
              << ", Signed ucode loading support: " << m_nSignedUcodeLoadingSupport << std::dec << std::endl;
    if (m_pTarsaDevice != nullptr && m_pTarsaDevice->IsVF()) {
        log.Debug << " CTarsa21MicroEngineControl::LoadMicroEngineUcodes: Ucode loading support: VF TRUE" << std::endl;
        if (dynamic_cast<CTarsa21GraphicsDeviceVF*>(m_pTarsaDevice) == nullptr) {
            log.Error << "CTarsa21MicroEngineControlVF - Not a valid VF device" << std::endl;
            return false;
        }
        if (!InitVFIov())
            return false;
    }
    CMicroEngineInterface* iface = FreshInterface();
    if (iface == nullptr)
        return false;
    std::uint64_t translated = 0;
    if (!TranslateUcodeMask(mask, translated)) {
        log.Error << "LoadMicroEngineUcodes" << " - Failed to find ucode mapping in brundle " << std::endl;
        return false;
    }
    return iface->LoadMicroEngineUcodes(translated, selective ? 8u : 0u);
}

bool CTarsa21MicroEngineControl::LoadMicrocodes(ME_CONTROL_UCODE_ID mask, bool selective)
{
    return LoadMicrocodes(mask, selective, true);
}

bool CTarsa21MicroEngineControl::LoadMicroEngineUcodesZFB()
{
    CToolLog::Instance().Debug << "CTarsa21MicroEngineControl::LoadMicroEngineUcodesZFB() - not supported"
                               << std::endl;
    return false;
}

bool CTarsa21MicroEngineControl::LoadSRIOVUcodes()
{
    const bool result = m_pInterface != nullptr && m_pInterface->LoadSRIOVUcodes(0);
    CToolLog::Instance().Debug << "CTarsa21MicroEngineControl::LoadSRIOVUcodes result : " << (result ? 1 : 0)
                               << std::endl;
    return result;
}

bool CTarsa21MicroEngineControl::ReadGfxRegister(std::uint32_t index, std::uint32_t& value)
{
    auto& log = CToolLog::Instance();
    if (m_pGfxAccess == nullptr) {
        log.Error << kRunning << "no GFX register access to read 0x" << std::hex << index << std::dec << std::endl;
        return false;
    }
    if (!m_pGfxAccess->SetupAccess()) {
        m_pGfxAccess->CleanupAccess();
        log.Error << kRunning << "GFX register access set-up failed reading 0x" << std::hex << index << std::dec
                  << std::endl;
        return false;
    }
    value = m_pTarsaDevice->MMRegRead32(index);
    m_pGfxAccess->CleanupAccess();
    return true;
}

bool CTarsa21MicroEngineControl::IsMicroEngineRunning(ME_CONTROL_UCODE_ID id)
{
    auto& log = CToolLog::Instance();
    struct GfxCheck {
        ME_CONTROL_UCODE_ID id;
        std::uint32_t reg;
        std::uint32_t bit;
        bool runningWhenSet;
        const char* running;
        const char* stopped;
    };
    static const GfxCheck kGfx[] = {
        {0x1, mmRLC_CNTL, 0, true, "RLC_G MCU Running: UcodeId ", "RLC_G MCU not running: UcodeId "},
        {0x2, mmSDMA0_F32_CNTL, 0, false, "SDMA0 Running: UcodeId ", "SDMA0 not running: UcodeId "},
        {0x4, mmSDMA1_F32_CNTL, 0, false, "SDMA1 Running: UcodeId ", "SDMA1 not running: UcodeId "},
        {0x8, mmCP_ME_CNTL, 24, false, "CP CE F32 MCU Running: UcodeId ", "CP CE F32 MCU not running: UcodeId "},
        {0x10, mmCP_ME_CNTL, 26, false, "CP PFP F32 MCU Running: UcodeId ", "CP PFP F32 MCU not running: UcodeId "},
        {0x20, mmCP_ME_CNTL, 28, false, "CP ME F32 MCU Running: UcodeId ", "CP ME F32 MCU not running: UcodeId "},
        {0x40, mmCP_MEC_CNTL, 30, false, "CP MEC F32 MCU Running: UcodeId ", "CP MEC F32 MCU not running: UcodeId "},
    };
    for (const auto& check : kGfx) {
        if (check.id != id)
            continue;
        std::uint32_t value = 0;
        if (!ReadGfxRegister(check.reg, value))
            return false;
        const bool set = ((value >> check.bit) & 1) != 0;
        const bool running = set == check.runningWhenSet;
        if (running) {
            log.Debug << kRunning << check.running << id << std::endl;
        } else if (id == UCODE_RLC_G) {
            log.Debug << kRunning << check.stopped << id << "GDevice.MMRegRead32( mmRLC_CNTL ):0X" << std::hex << value
                      << std::dec << std::endl;
        } else {
            log.Debug << kRunning << check.stopped << id << std::endl;
        }
        return running;
    }
    switch (id) {
    case UCODE_SMU_FW: {
        CGpuSmcControl* smc = m_pTarsaDevice ? m_pTarsaDevice->GetSmcControl() : nullptr;
        if (smc == nullptr || !smc->is_smc_active())
            return false;
        log.Debug << kRunning << "ME_CONTROL_UCODE_ID_SMU_FW (Running): status " << 1 << std::endl;
        return true;
    }
    case UCODE_RLC_V:
        m_pTarsaDevice->MMRegRead32(mmRLC_V_STATUS);
        log.Debug << kRunning << "ME_CONTROL_UCODE_ID_RLC_V (Running): status " << 1 << std::endl;
        return true;
    case UCODE_MMSCH:
        m_pTarsaDevice->MMRegRead32(mmMMSCH_STATUS);
        log.Debug << kRunning << "ME_CONTROL_UCODE_ID_MMSCH (Running): status " << 1 << std::endl;
        return true;
    case UCODE_RLC_RESTORE_LIST_GPM_MEM:
    case UCODE_RLC_RESTORE_LIST_SRM_CNTL:
    case UCODE_RLC_RESTORE_LIST_SRM_MEM:
        m_pTarsaDevice->MMRegRead32(mmRLC_GPM_STATUS);
        log.Debug << kRunning << "ME_CONTROL_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM (Running): status " << 1 << std::endl;
        return true;
    case UCODE_JOQ0:
    case UCODE_JOQ1: {
        const bool first = id == UCODE_JOQ0;
        const std::uint32_t value = m_pTarsaDevice->MMRegRead32(first ? mmJOQ0_STATUS : mmJOQ1_STATUS);
        const bool running = (value & 0x2) != 0;
        if (running)
            log.Debug << kRunning << (first ? "JOQ0 FW is running:: UcodeId " : "JOQ1 FW is running:: UcodeId ") << id
                      << "   Register Value: 0x" << std::hex << ((value >> 1) & 0x7F) << std::dec << std::endl;
        else
            log.Debug << kRunning << (first ? "JOQ0 FW is not running: UcodeId " : "JOQ1 FW is not running: UcodeId ")
                      << id << std::endl;
        return running;
    }
    default:
        log.Debug << kRunning << "no run check for UcodeId 0x" << std::hex << id << std::dec << std::endl;
        return false;
    }
}

bool CTarsa21MicroEngineControl::WalkEngineList(const ME_CONTROL_UCODE_ID* list, std::size_t count,
                                                ME_CONTROL_UCODE_ID mask)
{
    bool result = true;
    for (std::size_t i = 0; i < count && mask != 0 && result; ++i) {
        if ((mask & list[i]) == 0)
            continue;
        result = IsMicroEngineRunning(list[i]);
        mask &= ~list[i];
    }
    return result;
}

bool CTarsa21MicroEngineControl::AreAllMicroEnginesRunning()
{
    const bool result = WalkEngineList(kAllRunningList, std::size(kAllRunningList), m_nUcodeLoadingSupport);
    CToolLog::Instance().Debug << "CTarsa21MicroEngineControl::AreAllMicroEnginesRunning: Exit. Status:  "
                               << (result ? 1 : 0) << std::endl;
    return result;
}

bool CTarsa21MicroEngineControl::AreSriovMicroEnginesRunning(ME_CONTROL_UCODE_ID mask)
{
    const bool result = WalkEngineList(kSriovList, std::size(kSriovList), mask);
    CToolLog::Instance().Debug << "CTarsa21MicroEngineControl::AreSriovMicroEnginesRunning: Exit. Status:  "
                               << (result ? 1 : 0) << std::endl;
    return result;
}

bool CTarsa21MicroEngineControl::GetMicroEngineStatus(char* buffer, std::uint32_t length)
{
    static const std::pair<const char*, ME_CONTROL_UCODE_ID> kEngines[] = {
        {"RLC", 0x1}, {"SDMA0", 0x2}, {"SDMA1", 0x4}, {"CP CE", 0x8}, {"CP PFP", 0x10}, {"CP ME", 0x20}, {"CP MEC", 0x40},
    };
    std::string text;
    for (const auto& [name, id] : kEngines)
        text += std::string("    ") + name + " microcode is " + (IsMicroEngineRunning(id) ? "running" : "not running") +
                ".\n";
    if (buffer == nullptr || text.size() >= length)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool CTarsa21MicroEngineControl::GetUcodeLoadAddress(ME_CONTROL_UCODE_ID id, std::uint64_t* address)
{
    if (address == nullptr)
        return false;
    *address = 0;
    std::uint64_t kmdId = 0;
    if (!GetKmdId(id, kmdId)) {
        CToolLog::Instance().Error << " Couldn't find the Kmd Id for: " << std::hex << id << std::dec << std::endl;
        kmdId = 0x8000000000000000ull;
    }
    if (m_pInterface == nullptr)
        return false;
    return m_pInterface->GetLoadedImageAddress(kmdId, *address);
}

bool CTarsa21MicroEngineControl::LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size,
                                                        std::uint64_t cmdAddress, std::uint32_t cmdSize,
                                                        std::uint32_t* session)
{
    return m_pInterface != nullptr && m_pInterface->LoadTrustedApplication(image, size, cmdAddress, cmdSize, session);
}

bool CTarsa21MicroEngineControl::UnloadTrustedApplication(std::uint32_t session)
{
    return m_pInterface != nullptr && m_pInterface->UnloadTrustedApplication(session);
}

bool CTarsa21MicroEngineControl::InvokeTrustedApplicationCommand(std::uint32_t session, std::uint32_t command)
{
    return m_pInterface != nullptr && m_pInterface->InvokeTrustedApplicationCommand(session, command);
}

bool CTarsa21MicroEngineControl::IsWhatVersionMicroCode(ME_CONTROL_UCODE_ID id, std::int32_t* version)
{
    auto& log = CToolLog::Instance();
    if (version != nullptr)
        *version = -1;
    if (m_pInterface == nullptr) {
        log.Error << " CTarsa21MicroEngineControl:: Ucode version, couldn't get handle to ME interface " << std::endl;
        return false;
    }
    std::uint64_t kmdId = 0;
    if (!GetKmdId(id, kmdId)) {
        log.Error << " CTarsa21MicroEngineControl:: Ucode version Invalid ucode id requested: " << std::hex << id
                  << std::dec << std::endl;
        return false;
    }
    return m_pInterface->IsWhatVersionMicroCode(kmdId, version);
}

bool CTarsa21MicroEngineControl::LoadMEUcodeBuffer(ME_CONTROL_UCODE_ID id, const void* buffer, std::uint32_t size)
{
    auto& log = CToolLog::Instance();
    if (buffer == nullptr || size == 0) {
        log.Error << "Tarsa21:LoadMEUcodeBuffer - Invalid parameters passed" << std::endl;
        return false;
    }
    std::uint64_t kmdId = 0;
    if (!GetKmdId(id, kmdId)) {
        log.Error << "Tarsa21:LoadMEUcodeBuffer - Invalid firmware id " << std::hex << id << std::dec << std::endl;
        return false;
    }
    return m_pInterface != nullptr &&
           m_pInterface->LoadFirmwareBuffer(kmdId, static_cast<const std::uint8_t*>(buffer), size);
}

bool CTarsa21MicroEngineControl::LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size,
                                                                 std::uint64_t* cmdAddress, std::uint32_t,
                                                                 std::uint32_t* session)
{
    if (cmdAddress != nullptr)
        *cmdAddress = 0;
    return m_pInterface != nullptr && m_pInterface->LoadTrustedApplicationWithAlloc(image, size, session);
}

bool CTarsa21MicroEngineControl::PrepareSmuTableBuffer()
{
    std::uint64_t handle = 0;
    std::uint64_t address = 0;
    if (!AllocateToolsBuffer(1000, &handle, &address))
        return false;
    CGpuSmcControl* smc = m_pTarsaDevice ? m_pTarsaDevice->GetSmcControl() : nullptr;
    if (smc == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    std::uint32_t argument = static_cast<std::uint32_t>(address >> 32);
    std::uint32_t response = 0;
    if (!smc->send_test_cmd_return_value(5, &argument, &response)) {
        log.Error << "CTarsa21MicroEngineControl::PrepareSmuTableBuffer() - Faild to send "
                     "TESTSMC_MSG_SetToolsDramAddrHigh. Returned : 0x"
                  << std::hex << response << std::dec << std::endl;
        return false;
    }
    argument = static_cast<std::uint32_t>(address);
    if (!smc->send_test_cmd_return_value(6, &argument, &response)) {
        log.Error << "CTarsa21MicroEngineControl::PrepareSmuTableBuffer() - Faild to send "
                     "TESTSMC_MSG_SetToolsDramAddrLow. Returned : 0x"
                  << std::hex << response << std::dec << std::endl;
        return false;
    }
    return true;
}

bool CTarsa21MicroEngineControl::AllocateToolsBuffer(std::uint32_t, std::uint64_t*, std::uint64_t*)
{
    return false;
}

bool CTarsa21MicroEngineControl::LoadTrustedApplicationWithKeyDatabase(const std::uint8_t* image, std::uint32_t size,
                                                                       std::uint64_t* cmdAddress,
                                                                       std::uint32_t cmdSize, std::uint32_t* session)
{
    if (m_pInterface == nullptr)
        return false;
    static const char* const kConfig = "testSystemCfg.txt";
    std::string error;
    if (!hvx::files::WriteRegularFile(kConfig, "KEYDB=1\n", false, error))
        CToolLog::Instance().Error << "CTarsa21MicroEngineControl::LoadTrustedApplicationWithKeyDatabase() - cannot "
                                      "write "
                                   << kConfig << ": " << error << std::endl;
    m_pInterface->LoadFirmwareConfig(kConfig);
    return LoadTrustedApplicationWithAlloc(image, size, cmdAddress, cmdSize, session);
}

bool CTarsa21MicroEngineControl::LoadSMCFirmwareImage(const char* fileName, std::uint32_t loadingFlag)
{
    auto& log = CToolLog::Instance();
    std::string name = fileName ? fileName : "";
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.empty()) {
        log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareImage(). In built UNSIGNED supported.  " << std::endl;
        return LoadSMCFirwareImageDefault();
    }
    if (loadingFlag != 2) {
        log.Error << "CTarsa21MicroEngineControl::LoadSMCFirmwareImage() Unsigned load not supported" << std::endl;
        return false;
    }
    if (lower.find(".bin") != std::string::npos || lower.find(".sbin") != std::string::npos) {
        log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareImage().SBIN.  " << std::endl;
        return LoadSMCFirmwareFromBinFile(name.c_str(), SMC_IMAGE_BYTES, 2);
    }
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareImage().HEX " << std::endl;
    return LoadSMCFirmwareFromHexFile(name.c_str(), SMC_IMAGE_BYTES, 2);
}

bool CTarsa21MicroEngineControl::LoadSMCFirwareImageDefault()
{
    CGpuSmcControl* smc = m_pTarsaDevice ? m_pTarsaDevice->GetSmcControl() : nullptr;
    if (smc != nullptr && !smc->IsSmcInactive()) {
        CToolLog::Instance().Debug
            << "CTarsa21MicroEngineControl::LoadSMCFirwareImageDefault(). Firmware running already " << std::endl;
        return true;
    }
    return m_pInterface != nullptr && m_pInterface->LoadFirmwareBuffer(UCODE_SMU_FW, nullptr, 0);
}

bool CTarsa21MicroEngineControl::LoadSMCFirmwareFromBinFile(const char* fileName, std::uint32_t capacity,
                                                           std::uint32_t loadingFlag)
{
    auto& log = CToolLog::Instance();
    const std::string name = fileName ? fileName : "";
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromBinFile(). Entry.  0x" << std::hex << capacity
              << "loadingFlags: 0x" << loadingFlag << std::dec << "filename: " << name << std::endl;
    std::vector<std::uint8_t> image(SMC_IMAGE_BYTES, 0);
    bool opened = false;
    const std::uint32_t count =
        readFileInto(name.c_str(), image.data(), std::min<std::uint32_t>(capacity, SMC_IMAGE_BYTES), opened);
    if (!opened) {
        // A named image that is not there must not turn into a load of the built-in one.
        log.Error << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromBinFile() - cannot open " << name << std::endl;
        return false;
    }
    if (loadingFlag == 2)
        return m_pInterface != nullptr && m_pInterface->LoadFirmwareBuffer(UCODE_SMU_FW, image.data(), count);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, image.data(), 4);
    std::memcpy(&last, image.data() + 0xFFFF * 4, 4);
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromBinFileUnsigned:0x:" << std::hex << first << std::dec
              << std::endl;
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromBinFileUnsigned: 0x" << std::hex << last << std::dec
              << std::endl;
    return LoadSMCFirmwareFromBuffer(image.data(), count);
}

std::uint32_t CTarsa21MicroEngineControl::ParseHexImage(const char* text, std::size_t length, std::uint32_t* dwords,
                                                       std::uint32_t capacity)
{
    std::uint32_t count = 0;
    std::size_t at = 0;
    while (count < capacity && at + 8 <= length) {
        std::uint32_t value = 0;
        bool complete = true;
        for (int digit = 0; digit < 8; ++digit) {
            const int nibble = hexDigit(text[at + digit]);
            if (nibble < 0) {
                complete = false;
                break;
            }
            value = (value << 4) | static_cast<std::uint32_t>(nibble);
        }
        if (!complete)
            break;
        dwords[count++] = value;
        at += 9;
    }
    return count;
}

bool CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFile(const char* fileName, std::uint32_t capacity,
                                                           std::uint32_t loadingFlag)
{
    auto& log = CToolLog::Instance();
    const std::string name = fileName ? fileName : "";
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFile(). Entry.  0x" << std::hex << capacity
              << "loadingFlags: 0x" << loadingFlag << std::dec << "filename: " << name << std::endl;
    std::ifstream file(name, std::ios::binary);
    if (!file.is_open()) {
        std::cout << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFile - the file(ucode.hex) does not exist!"
                  << std::endl;
        log.Error << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFile() - cannot open " << name << std::endl;
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size <= 0)
        return false;
    // Nine characters per dword of an image that fits the SMC image buffer; a larger text is refused whole.
    const std::uint32_t bytes = std::min<std::uint32_t>(capacity, SMC_IMAGE_BYTES);
    const std::size_t textCapacity = static_cast<std::size_t>(bytes * 2 / 8) * 9;
    if (static_cast<std::uint64_t>(size) > textCapacity) {
        log.Error << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFile() - " << name << " is larger than "
                  << textCapacity << " bytes" << std::endl;
        return false;
    }
    std::vector<char> text(static_cast<std::size_t>(size));
    file.read(text.data(), size);
    if (file.gcount() != size)
        return false;
    file.close();
    std::vector<std::uint32_t> image(SMC_IMAGE_BYTES / 4, 0);
    const std::uint32_t count = ParseHexImage(text.data(), text.size(), image.data(), bytes / 4);
    text.clear();
    const auto* imageBytes = reinterpret_cast<const std::uint8_t*>(image.data());
    if (loadingFlag == 2)
        return m_pInterface != nullptr && m_pInterface->LoadFirmwareBuffer(UCODE_SMU_FW, imageBytes, 4 * count);
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFileUnsigned:0x" << std::hex << image[0]
              << std::dec << std::endl;
    log.Debug << "CTarsa21MicroEngineControl::LoadSMCFirmwareFromHexFileUnsigned:0x" << std::hex << image[0xFFFF]
              << std::dec << std::endl;
    return LoadSMCFirmwareFromBuffer(imageBytes, 4 * count);
}

bool CTarsa21MicroEngineControl::LoadSMCFirmwareFromBuffer(const std::uint8_t*, std::uint32_t)
{
    return false;
}

bool CTarsa21MicroEngineControl::IsSignedUcodeLoadingSupported(std::uint32_t mask)
{
    return (mask & m_nSignedUcodeLoadingSupport) != 0;
}

bool CTarsa21MicroEngineControl::LoadAsd(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t* cell)
{
    if (cell != nullptr)
        *cell = 0;
    return m_pInterface != nullptr && m_pInterface->LoadAsd(buffer, size);
}

bool CTarsa21MicroEngineControl::LoadKeyDatabase(const std::uint8_t* buffer, std::uint32_t size)
{
    return m_pInterface != nullptr && m_pInterface->LoadBootLoaderBuffer(0, buffer, size);
}

bool CTarsa21MicroEngineControl::LoadMEUcodesImage(const char* fileName, ME_CONTROL_UCODE_ID id)
{
    auto& log = CToolLog::Instance();
    const std::string name = fileName ? fileName : "";
    log.Debug << "CTarsa21MicroEngineControl::LoadMEUcodesImage: Entry: UcodeId " << id << "filename: " << name
              << "ME_CONTROL_UCODE_ID_ACP: 0x" << std::hex << UCODE_ACP << std::dec << std::endl;
    if (!name.empty()) {
        log.Debug << "CTarsa21MicroEngineControl::LoadMEUcodesImage(). Sideloading ucode:  " << name << std::endl;
        if (name.find(".bin") == std::string::npos && name.find(".sbin") == std::string::npos) {
            log.Error << "CTarsa21MicroEngineControl::LoadMEUcodesImage(). File extension not expected  " << std::endl;
            return false;
        }
        log.Debug << "CTarsa21MicroEngineControl::LoadMEUcodesImage().SBIN.  " << std::endl;
        return LoadMEFirmwareFromBinFile(name.c_str(), id, ENGINE_IMAGE_BYTES);
    }
    if (id == UCODE_ASD) {
        std::uint32_t cell = 0;
        const bool ok = LoadAsd(nullptr, 0, &cell);
        log.Error << "CTarsa21MicroEngineControl::LoadMEUcodesImage(). ASD load status " << (ok ? "success" : "fail")
                  << std::endl;
        return ok;
    }
    if (id == UCODE_KEY_DATABASE) {
        const bool ok = LoadKeyDatabase(nullptr, 0);
        if (ok)
            log.Debug << "CTarsa21MicroEngineControl::LoadMEUcodesImage(). Keydb load status success" << std::endl;
        else
            log.Error << "CTarsa21MicroEngineControl::LoadMEUcodesImage(). Keydb load status fail" << std::endl;
        return ok;
    }
    return false;
}

bool CTarsa21MicroEngineControl::LoadMEFirmwareFromBinFile(const char* fileName, ME_CONTROL_UCODE_ID id,
                                                          std::uint32_t capacity)
{
    auto& log = CToolLog::Instance();
    const std::string name = fileName ? fileName : "";
    std::vector<std::uint8_t> buffer(ENGINE_IMAGE_BYTES, 0);
    log.Debug << "CTarsa21MicroEngineControl::LoadMEFirmwareFromBinFile(). Entry.  0x" << std::hex << capacity
              << std::dec << "filename: " << name << std::endl;
    if (id != UCODE_ASD && id != UCODE_KEY_DATABASE) {
        log.Error << "CTarsa21MicroEngineControl::LoadMEFirmwareFromBinFile(). Not supported for Ucode Id: " << std::hex
                  << id << std::dec << std::endl;
        return false;
    }
    bool opened = false;
    const std::uint32_t count =
        readFileInto(name.c_str(), buffer.data(), std::min<std::uint32_t>(capacity, ENGINE_IMAGE_BYTES), opened);
    if (!opened) {
        log.Error << "CTarsa21MicroEngineControl::LoadMEFirmwareFromBinFile(). Failed to open file: " << name
                  << std::endl;
        return false;
    }
    if (id == UCODE_ASD) {
        std::uint32_t cell = 0;
        return LoadAsd(buffer.data(), count, &cell);
    }
    const bool ok = LoadKeyDatabase(buffer.data(), count);
    log.Error << "CTarsa21MicroEngineControl::LoadMEUcodesImage(). Keydb load status " << (ok ? "success" : "fail")
              << std::endl;
    return ok;
}
