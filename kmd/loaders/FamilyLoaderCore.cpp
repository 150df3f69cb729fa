// The shared load skeleton of the family microcode loaders.
#include "kmd/loaders/FamilyLoaderCore.h"

#include "kmd/FirmwareDescriptor.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/RegAccessor.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/Osk11AutoLoad.h"
#include "kmd/loaders/Osk11AutoLoadVF.h"
#include "kmd/loaders/RegAccess.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {
constexpr std::uint32_t kStateForceAllowed = 4, kStateAsdLoaded = 8, kStateNonProductionKeys = 14;
constexpr CMicrocodeLoader::SOC_UCODE_ID kSmuMask = 0x100000;
} // namespace

CFamilyMicrocodeLoader::CFamilyMicrocodeLoader(CKMDDev* device, FamilyLoaderTraits traits)
    : CMicrocodeLoader(device), m_traits(std::move(traits))
{
}

CFamilyMicrocodeLoader::~CFamilyMicrocodeLoader()
{
    m_pOsk.reset();
    m_pHelper.reset();
}

bool CFamilyMicrocodeLoader::InitializeOsk(std::unique_ptr<CMicrocodeLoadHelper> helper, bool tocMode)
{
    m_pHelper = std::move(helper);
    if (m_pDevice->IsVirtualFunction())
        m_pOsk = std::make_unique<COSK11AutoLoadVF>(m_pDevice, m_pDevice->GetHwIpTable(), tocMode);
    else
        m_pOsk = std::make_unique<COSK11AutoLoad>(m_pDevice, m_pDevice->GetHwIpTable(), m_pHelper.get(), tocMode);
    const bool ok = m_pOsk->Initialize();
    CRegAccessor* accessor = m_pDevice->GetRegAccessor();
    if (!ok || !accessor)
        return ok;
    m_pMMIO = accessor->GetMMRegAccess();
    m_pSMN = accessor->GetSMNRegAccess();
    m_pPCI = accessor->GetPCIRegAccess();
    m_pState = m_pDevice->GetDevState();
    return ok;
}

void CFamilyMicrocodeLoader::FillFirmwareTable(const std::vector<FirmwareDescriptor>& list)
{
    for (const auto& d : list) {
        OskFirmwareEntry e;
        e.recordBytes = 64;
        e.firmwareId = d.firmwareId;
        e.image = d.image;
        e.imageBytes = d.sizeDwords * 4;
        e.versionText = d.versionText;
        e.startAddressLo = d.startAddressLo;
        e.startAddressHi = d.startAddressHi;
        m_imageTable[d.firmwareId] = e;
    }
}

std::uint32_t CFamilyMicrocodeLoader::ReadMMRegister(std::uint32_t reg)
{
    std::uint32_t value = 0xFFFFFFFF;
    if (!m_pMMIO || m_pMMIO->ReadRegister32(reg, value, false) != 0)
        return 0xFFFFFFFF;
    return value;
}

bool CFamilyMicrocodeLoader::WriteMMRegister(std::uint32_t reg, std::uint32_t value)
{
    return m_pMMIO && m_pMMIO->WriteRegister32(reg, value, false) == 0;
}

bool CFamilyMicrocodeLoader::ReadSmn(std::uint32_t address, std::uint32_t& value)
{
    value = 0xFFFFFFFF;
    return m_pSMN && m_pSMN->ReadRegister32(address, value, false) == 0;
}

std::uint32_t CFamilyMicrocodeLoader::StateItem(std::uint32_t item)
{
    std::uint32_t value = 0;
    if (!m_pState || !m_pState->GetItem(item, value))
        return 0;
    return value;
}

void CFamilyMicrocodeLoader::SetStateItem(std::uint32_t item, std::uint32_t value)
{
    if (m_pState)
        m_pState->SetItem(item, value);
}

bool CFamilyMicrocodeLoader::SetBusMaster(std::uint16_t& saved)
{
    saved = 0;
    if (!m_pPCI || m_pPCI->ReadRegister16(4, saved) != 0)
        return false;
    if (!(saved & 4))
        m_pPCI->WriteRegister16(4, static_cast<std::uint16_t>(saved | 4));
    return true;
}

void CFamilyMicrocodeLoader::RestoreBusMaster(std::uint16_t saved)
{
    if (m_pPCI)
        m_pPCI->WriteRegister16(4, saved);
}

bool CFamilyMicrocodeLoader::IsForceLoadAllowed(SOC_UCODE_ID mask)
{
    bool listed = false;
    for (SOC_UCODE_ID m : m_traits.forceMasks)
        listed |= m == mask;
    const bool allowed = listed && StateItem(kStateForceAllowed) != 0;
    Debug() << " Force load requested for microcodes  " << hex(mask) << " Allowed: " << (allowed ? 1 : 0) << std::endl;
    return allowed;
}

bool CFamilyMicrocodeLoader::IsFullLoad(const RequestSet& request) const
{
    for (const auto& [id, flag] : m_defaultLoadMap)
        if (flag && !request.count(id))
            return false;
    return true;
}

bool CFamilyMicrocodeLoader::WantsAlternateSetting(std::uint32_t flags)
{
    return (flags & 0x10) != 0 || ReadMMRegister(0x4D) == 0xFE000000u;
}

bool CFamilyMicrocodeLoader::BuildRequestSet(SOC_UCODE_ID& mask, bool forced, const FirmwareLoadMap& set,
                                             const char* unsupportedText, RequestSet& request)
{
    if (!forced || mask == kAllEngines) {
        mask = kAllEngines;
        for (const auto& [id, flag] : set)
            if (flag)
                request[id] = 1;
        return true;
    }
    for (SOC_UCODE_ID rest = mask; rest;) {
        const SOC_UCODE_ID bit = rest & (~rest + 1);
        rest &= ~bit;
        osk_firmware_id id = 0;
        if (!GetOskFirmwareId(bit, &id))
            continue;
        auto found = set.find(id);
        if (found == set.end() || !found->second) {
            Error() << unsupportedText << hex(bit) << std::endl;
            return false;
        }
        request[id] = 1;
    }
    return true;
}

bool CFamilyMicrocodeLoader::LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags)
{
    if (m_pDevice->IsVirtualFunction())
        return LoadVFUcodes(mask, flags);
    if (m_traits.sriovHostLoadsSriovSet && m_bSriovPf)
        return LoadSRIOVUcodes(flags);
    if (!m_pOsk)
        return false;
    if (flags & 0x10)
        m_pOsk->SetSkipMemoryTraining(true);
    if (ReadMMRegister(0x4D) == 0xFE000000u)
        m_pOsk->SetSkipMemoryTraining(true);
    const bool forced = (flags & 8) != 0;
    if (forced && !IsForceLoadAllowed(mask))
        return false;
    RequestSet request;
    if (!BuildRequestSet(mask, forced, m_defaultLoadMap, Text(" Ucodes not supported.").c_str(), request))
        return false;
    BeforeLoadedCheck();
    if (!forced && StateItem(m_traits.mandatoryStateItem) != 0) {
        Debug() << Text("::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip.") << std::endl;
        return true;
    }
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    if (request.count(1)) {
        if (m_traits.smuFirstTextShowsMask)
            Debug() << Text(m_traits.smuFirstText) << hex(mask) << std::endl;
        else
            Debug() << Text(m_traits.smuFirstText) << std::endl;
        const bool smu = LoadFirmwareBuffer(kSmuMask, nullptr, 0);
        request[1] = 0;
        kmd::StdOut() << (smu ? "SMC FW load success." : "SMC FW load failed.") << std::endl;
        if (!smu) {
            Error() << Text("::LoadMicroEngineUcodes() - SMC firmware load  failed: bResult: 0x") << 0 << std::endl;
            if (guarded)
                RestoreBusMaster(command);
            return false;
        }
    }
    const bool result = LoadMicroEngineUcodesLFB(request, m_defaultLoadMap, forced);
    Debug() << Text("::LoadMicroEngineUcodes() - Signed/Unsigned UCODE firmware loading: bResult: 0x")
            << (result ? 1 : 0) << ",  ulUcodeIdBitMap: 0x" << hex(mask) << std::endl;
    bool complete = result && IsFullLoad(request);
    if (complete)
        Debug() << Text("::LoadMicroEngineUcodes() - signed load all ucodes.") << std::endl;
    if (!AfterNativeLoad(result))
        complete = false;
    if (complete)
        SetStateItem(m_traits.mandatoryStateItem, 1);
    if (guarded)
        RestoreBusMaster(command);
    return result;
}

bool CFamilyMicrocodeLoader::LoadVFUcodes(SOC_UCODE_ID mask, std::uint32_t flags)
{
    const bool forced = (flags & 8) != 0;
    if (forced && !IsForceLoadAllowed(mask))
        return false;
    RequestSet request;
    const std::string unsupported = std::string("LoadVFUcodes ") + m_traits.className + " Ucodes not supported.";
    if (!BuildRequestSet(mask, forced, m_vfLoadMap, unsupported.c_str(), request))
        return false;
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    const bool result = LoadMicroEngineUcodesLFB(request, m_vfLoadMap, forced);
    Debug() << Text("::LoadVFUcodes() - Signed/Unsigned UCODE firmware loading: bResult: 0x") << (result ? 1 : 0)
            << ",  ulUcodeIdBitMap: 0x" << hex(mask) << std::endl;
    if (result && IsFullLoad(request))
        Debug() << Text("::LoadVFUcodes() - signed load all ucodes.") << std::endl;
    if (guarded)
        RestoreBusMaster(command);
    return result;
}

bool CFamilyMicrocodeLoader::LoadSRIOVUcodes(std::uint32_t)
{
    Debug() << "LoadSRIOVUcodes :Entry." << std::endl;
    if (StateItem(m_traits.mandatoryStateItem) != 0) {
        Debug() << Text("::LoadSRIOVUcodes() - Ucodes are already loaded. Skip.") << std::endl;
        return true;
    }
    BeforeSriovLoad();
    RequestSet request;
    for (const auto& [id, flag] : m_sriovLoadMap)
        if (flag)
            request[id] = 1;
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    m_bSriovPf = true;
    if (request.count(1)) {
        Debug() << Text("::LoadSRIOVUcodes() - LoadFirmwareBuffer(OSK_FIRMWARE_ID__SMU, NULL, 0) default SMC firmware "
                        "loading")
                << std::endl;
        const bool smu = LoadFirmwareBuffer(kSmuMask, nullptr, 0);
        request[1] = 0;
        Debug() << (smu ? "SMC FW load success." : "SMC FW load failed.") << std::endl;
    }
    bool result = LoadMicroEngineUcodesLFB(request, m_sriovLoadMap, true);
    Debug() << Text("::LoadSRIOVUcodes() - Signed UCODE firmware loading: bResult: 0x") << (result ? 1 : 0)
            << std::endl;
    if (result) {
        SetStateItem(m_traits.mandatoryStateItem, 1);
        result = AreSriovMicroEnginesRunning();
    }
    if (guarded)
        RestoreBusMaster(command);
    return result;
}

bool CFamilyMicrocodeLoader::LoadMicroEngineUcodesLFB(RequestSet& request, const FirmwareLoadMap& loadSet, bool force)
{
    const bool result = LoadOrderedImages(request, loadSet, force);
    AfterFrameBufferLoad(result);
    return result;
}

bool CFamilyMicrocodeLoader::LoadOrderedImages(RequestSet& request, const FirmwareLoadMap& loadSet, bool force)
{
    Debug() << Text("::LoadMicroEngineUcodesLFB() - Enter.") << std::endl;
    std::vector<OskFirmwareEntry> vector;
    for (osk_firmware_id id : m_traits.loadOrder) {
        auto wanted = request.find(id);
        if (wanted == request.end() || wanted->second != 1)
            continue;
        auto known = loadSet.find(id);
        if (known == loadSet.end() || !known->second) {
            Error() << m_traits.unsupportedIdText << hex(static_cast<std::uint32_t>(id))
                    << std::endl;
            return false;
        }
        auto entry = m_imageTable.find(id);
        if (entry == m_imageTable.end()) {
            OskFirmwareEntry empty;
            empty.recordBytes = 0;
            entry = m_imageTable.emplace(id, empty).first;
        }
        if (m_traits.skipsImagelessIds && !entry->second.image) {
            kmd::Warning() << Text("::LoadMicroEngineUcodesLFB() - no image for firmware id 0x")
                           << hex(static_cast<std::uint32_t>(id)) << "; left out." << std::endl;
            continue;
        }
        vector.push_back(entry->second);
    }
    // A load that would send nothing is no load: it fails and records nothing.
    if (m_traits.skipsImagelessIds && vector.empty()) {
        Error() << Text("::LoadMicroEngineUcodesLFB() - no image to load; nothing sent.") << std::endl;
        return false;
    }
    if (!m_pOsk || !m_pOsk->LoadMicroEngineUcodes(vector, force ? 1 : 0))
        return false;
    return FinishFrameBufferLoad(request, vector);
}

bool CFamilyMicrocodeLoader::FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded)
{
    if (!WaitForAutoLoadComplete())
        return false;
    RecordLoadAddresses(loaded);
    SetProductionKeys(m_bProductionKeys);
    Debug() << "LoadMicroEngineUcodesOsk" << 501 << "  UnHaltCPMEC ." << std::endl;
    UnHaltMicroEngines(request);
    return true;
}

void CFamilyMicrocodeLoader::RecordLoadAddresses(const std::vector<OskFirmwareEntry>& loaded)
{
    for (const auto& e : loaded)
        m_imageTable[e.firmwareId].loadAddress = e.loadAddress;
}

bool CFamilyMicrocodeLoader::LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size)
{
    bool smuWasInactive = false;
    if (mask == kSmuMask) {
        smuWasInactive = IsSmuInactive();
        const bool baco = BacoCheck();
        if (!smuWasInactive && !baco) {
            Debug() << Text("::LoadFirmwareBuffer. SMU Firmware is running already ") << std::endl;
            return true;
        }
    }
    std::vector<OskFirmwareEntry> vector;
    osk_firmware_id id = 0;
    const bool hasId = GetOskFirmwareId(mask, &id);
    if (hasId && buffer && size) {
        OskFirmwareEntry e;
        e.firmwareId = id;
        e.image = buffer;
        e.imageBytes = size;
        vector.push_back(e);
        m_imageTable.emplace(id, e);
    } else if (hasId && m_imageTable.count(id)) {
        vector.push_back(m_imageTable[id]);
    }
    const bool ok = m_pOsk && m_pOsk->LoadMicroEngineUcodes(vector, ForceSingleImageLoad() ? 1 : 0);
    if (ok && mask == kSmuMask && smuWasInactive && !IsSmuInactive())
        SetupSmuDriverBuffer();
    for (const auto& e : vector) {
        SingleImageLoaded(e);
        if (auto found = m_imageTable.find(e.firmwareId); found != m_imageTable.end())
            found->second.loadAddress = e.loadAddress;
    }
    SetProductionKeys(m_bProductionKeys);
    return ok;
}

bool CFamilyMicrocodeLoader::LoadOSKSoSDrv(const std::string& sosFile, const std::string& drvFile)
{
    const bool ok = m_pOsk && m_pOsk->LoadOSKSoSDrv(sosFile, drvFile);
    SetProductionKeys(m_bProductionKeys);
    return ok;
}

bool CFamilyMicrocodeLoader::LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size)
{
    std::uint32_t type = 7;
    if (!GetBootloaderSwType(id, &type) || (id != 0 && id != 3)) {
        Error() << " LoadBootLoaderBuffer, not a valid id: " << id << std::endl;
        return false;
    }
    if (id == 0 && !buffer && m_pHelper)
        m_pHelper->GetKeyDatabaseImage(&buffer, &size);
    if (!buffer || !size)
        Error() << " LoadBootLoaderBuffer, Invalid buffer passed for id: " << id << std::endl;
    const bool ok = m_pOsk && m_pOsk->OskBootloaderLoadSw(type, buffer, size);
    SetProductionKeys(id == 0);
    return ok;
}

bool CFamilyMicrocodeLoader::GetFirmwareLoadAddress(SOC_UCODE_ID mask, std::uint64_t& address)
{
    address = 0;
    osk_firmware_id id = 0;
    if (!GetOskFirmwareId(mask, &id))
        return false;
    auto found = m_imageTable.find(id);
    if (found == m_imageTable.end())
        return false;
    address = found->second.loadAddress;
    return true;
}

bool CFamilyMicrocodeLoader::LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size, std::uint64_t address,
                                                    std::uint32_t allocationSize, std::uint32_t* sessionId)
{
    return m_pOsk && m_pOsk->LoadTrustedApplication(image, size, address, allocationSize, sessionId);
}

bool CFamilyMicrocodeLoader::LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size,
                                                             std::uint32_t* sessionId)
{
    std::uint64_t address = 0;
    return LoadTrustedApplicationWithAlloc(image, size, &address, (size + 0xFFF) & ~0xFFFu, sessionId);
}

bool CFamilyMicrocodeLoader::LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size,
                                                             std::uint64_t* address, std::uint32_t allocationSize,
                                                             std::uint32_t* sessionId)
{
    CMemManager* memory = m_pDevice->GetMemManager();
    FbAllocationRequest request;
    request.size = allocationSize;
    request.alignment = 0x1000;
    FbAllocationResult result;
    if (!memory || !memory->AllocateFbMemory(request, result)) {
        Debug() << Text("::LoadTrustedApplicationWithAlloc - Could not allocate memory for TA") << std::endl;
        return false;
    }
    *address = result.gpuAddress;
    if (m_pOsk && m_pOsk->LoadTrustedApplication(image, size, *address, allocationSize, sessionId)) {
        m_taAllocations[*sessionId] = TaAllocation{allocationSize, result.gpuAddress, result.gpuAddress2};
        return true;
    }
    Debug() << Text("::LoadTrustedApplicationWithAlloc - Failed to load trusted application") << std::endl;
    FbReleaseRequest release;
    release.size = allocationSize;
    release.gpuAddress = result.gpuAddress;
    memory->ReleaseFbMemory(release);
    return false;
}

bool CFamilyMicrocodeLoader::UnloadTrustedApplication(std::uint32_t sessionId)
{
    const bool unloaded = m_pOsk && m_pOsk->UnloadTrustedApplication(sessionId);
    auto found = m_taAllocations.find(sessionId);
    if (found == m_taAllocations.end())
        return unloaded;
    // A TA the security processor still runs keeps its memory and its entry; only a successful unload
    // releases the block, once.
    if (!unloaded)
        return false;
    FbReleaseRequest release;
    release.size = found->second.size;
    release.gpuAddress = found->second.gpuAddress;
    m_taAllocations.erase(found);
    CMemManager* memory = m_pDevice->GetMemManager();
    return memory && memory->ReleaseFbMemory(release);
}

bool CFamilyMicrocodeLoader::InvokeTrustedApplicationCommand(std::uint32_t sessionId, std::uint32_t taCmdId)
{
    return m_pOsk && m_pOsk->InvokeTrustedApplicationCommand(sessionId, taCmdId);
}

bool CFamilyMicrocodeLoader::LoadAsd(const std::uint8_t* image, std::uint32_t size)
{
    if (StateItem(kStateAsdLoaded) != 0) {
        Debug() << " Asd already loaded " << std::endl;
        return true;
    }
    if (!image)
        image = GetAsdImage(&size);
    const bool ok = m_pOsk && m_pOsk->LoadAsd(image, size, &m_asdSession);
    if (ok)
        SetStateItem(kStateAsdLoaded, 1);
    return ok;
}

bool CFamilyMicrocodeLoader::UnloadAsd()
{
    if (StateItem(kStateAsdLoaded) == 0) {
        Error() << " Asd not loaded " << std::endl;
        return false;
    }
    const bool ok = m_pOsk && m_pOsk->UnloadAsd(m_asdSession);
    if (ok)
        SetStateItem(kStateAsdLoaded, 0);
    return ok;
}

bool CFamilyMicrocodeLoader::BootConfigControl(std::uint32_t subCmd, std::uint32_t bootConfig, std::uint32_t* status)
{
    return m_pOsk && m_pOsk->BootConfigControl(subCmd, bootConfig, status);
}

void CFamilyMicrocodeLoader::SetNumberOfVfs(std::int32_t count)
{
    if (m_pOsk)
        m_pOsk->SetNumberOfVfs(count);
}

void CFamilyMicrocodeLoader::SetProductionKeys(bool production)
{
    if (!m_pDevice->IsVirtualFunction() && m_pState) {
        m_bProductionKeys = production;
        SetStateItem(kStateNonProductionKeys, production ? 0 : 1);
    }
}

bool CFamilyMicrocodeLoader::LoadIFWI(const std::string& file)
{
    return m_pOsk && m_pOsk->LoadIFWI(file);
}

bool CFamilyMicrocodeLoader::ProgramRegister(OskRegisterRequest request)
{
    return m_pOsk && m_pOsk->ProgramRegister(request);
}

bool CFamilyMicrocodeLoader::SendSmuMessage(std::uint32_t message, std::uint32_t argument)
{
    // The device's SMU message service, once the interface that owns this loader has made one.
    if (m_pSmuHolder && *m_pSmuHolder)
        return static_cast<CSmuInterface*>(*m_pSmuHolder)->SendSmuMessage(message, argument);
    Debug() << Text("::SendSmuMessage - no SMU message service for message ") << message << ", argument 0x"
            << hex(argument) << std::endl;
    return false;
}

std::uint64_t CFamilyMicrocodeLoader::StartAddress(osk_firmware_id id)
{
    const OskFirmwareEntry& e = m_imageTable[id];
    return (std::uint64_t{e.startAddressHi} << 32) | e.startAddressLo;
}

bool CFamilyMicrocodeLoader::WriteLogged(std::uint32_t reg, std::uint32_t value, const std::string& text)
{
    const bool ok = WriteMMRegister(reg, value);
    Debug() << text << hex(value) << std::endl;
    return ok;
}

bool CFamilyMicrocodeLoader::WriteProgramCounter(std::uint32_t lo, std::uint32_t hi, std::uint64_t address,
                                                 const std::string& loText, const std::string& hiText)
{
    bool ok = WriteLogged(lo, static_cast<std::uint32_t>(address >> 2), loText);
    ok &= WriteLogged(hi, static_cast<std::uint32_t>(address >> 34) & 0x3FFFFFFF, hiText);
    return ok;
}

bool CFamilyMicrocodeLoader::StartMesPipes()
{
    constexpr std::uint32_t kGrbmGfxCntl = 0xA900, kMesCntl = 0xC807, kMesStart = 0xC800, kMesStartHi = 0xC89D;
    const std::string p = Text("::UnHaltMicroEngines: ");
    const std::string start = Text("::UnHaltMicroEngines start : ");
    const std::string end = Text("::UnHaltMicroEngines end : ");
    bool ok = true;
    std::uint32_t value = ReadMMRegister(kMesCntl);
    Debug() << start << "CP_MES_CNTL: 0x" << hex(value) << std::endl;
    ok &= WriteLogged(kMesCntl, value | 0x40030010, end + "CP_MES_CNTL: 0x");
    // Micro-engine 3 (MES), pipe 0: the scheduler.
    value = ReadMMRegister(kGrbmGfxCntl);
    Debug() << start << "GRBM_GFX_CNTL: 0x" << hex(value) << std::endl;
    ok &= WriteLogged(kGrbmGfxCntl, (value & ~0xFu) | 0xC, end + "GRBM_GFX_CNTL: 0x");
    ok &= WriteProgramCounter(kMesStart, kMesStartHi, StartAddress(25), p + "CP_MES_PRGRM_CNTR_START: 0x",
                              p + "CP_MES_PRGRM_CNTR_START_HI: 0x");
    // Pipe 1: the KIQ.
    value = ReadMMRegister(kGrbmGfxCntl);
    Debug() << Text("::UnHaltMicroEngines start: GRBM_GFX_CNTL: 0x") << hex(value) << std::endl;
    ok &= WriteLogged(kGrbmGfxCntl, (value & ~0xFu) | 0xD, end + "GRBM_GFX_CNTL: 0x");
    ok &= WriteProgramCounter(kMesStart, kMesStartHi, StartAddress(52), p + "CP_MES_PRGRM_CNTR_START: 0x",
                              p + "CP_MES_PRGRM_CNTR_START_HI: 0x");
    ok &= WriteMMRegister(kGrbmGfxCntl, 0);
    Debug() << p << "GRBM_GFX_CNTL: 0x0" << std::endl;
    ok &= WriteMMRegister(kMesCntl, 0);
    ok &= WriteLogged(kMesCntl, 0x0C000000, p + "CP_MES_CNTL: 0x");
    return ok;
}

bool CFamilyMicrocodeLoader::PulseMeCntl(std::uint32_t bits)
{
    constexpr std::uint32_t kCpMeCntl = 0xA803;
    const std::string text = Text("::UnHaltMicroEngines: CP_ME_CNTL : 0x");
    const std::uint32_t value = ReadMMRegister(kCpMeCntl);
    bool ok = WriteLogged(kCpMeCntl, value | bits, text);
    ok &= WriteLogged(kCpMeCntl, value & ~bits, text);
    return ok;
}
