// Id translation and forwarding of the micro-engine interface.
#include "kmd/MicroEngineInterface.h"

#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"

#include <map>
#include <mutex>

namespace {

using SOC = CMicrocodeLoader::SOC_UCODE_ID;
constexpr SOC kSocExt = 0x0200000000000000ull; // the loader's extended ids

const std::map<std::uint64_t, SOC>& ucodeTable()
{
    static const std::map<std::uint64_t, SOC> table = [] {
        std::map<std::uint64_t, SOC> t;
        auto same = [&](int bit) { t[1ull << bit] = 1ull << bit; };
        for (int bit = 0; bit <= 8; ++bit)
            same(bit);
        for (int bit : {10, 13, 15, 16, 17, 18, 19, 20, 21, 23, 25, 26, 27, 28, 29})
            same(bit);
        for (int bit = 31; bit <= 40; ++bit)
            same(bit);
        for (int k = 0; k < 4; ++k)
            t[1ull << (41 + k)] = 1ull << (43 + k);
        for (int k = 0; k < 6; ++k)
            t[1ull << (45 + k)] = 1ull << (52 + k);
        for (int k = 0; k < 3; ++k)
            t[1ull << (51 + k)] = kSocExt + 1 + static_cast<SOC>(k);
        t[1ull << 54] = 1ull << 47;
        for (int k = 0; k < 4; ++k)
            t[1ull << (55 + k)] = kSocExt + 0xC + static_cast<SOC>(k);
        t[1ull << 59] = kSocExt + 0x10;
        for (int n = 1; n <= 24; ++n)
            t[CMicroEngineInterface::kExtendedBase + static_cast<std::uint64_t>(n)] =
                kSocExt + 16 + static_cast<SOC>(n);
        return t;
    }();
    return table;
}

} // namespace

bool CMicroEngineInterface::TranslateUcodeId(ME_UCODE_ID id, SOC& out)
{
    auto found = ucodeTable().find(id);
    if (found == ucodeTable().end())
        return false;
    out = found->second;
    return true;
}

bool CMicroEngineInterface::TranslateMask(ME_UCODE_ID mask, SOC& out)
{
    if (mask == CMicrocodeLoader::kAllEngines) {
        out = mask;
        return true;
    }
    SOC result = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask & (1ull << bit)))
            continue;
        SOC one = 0;
        if (!TranslateUcodeId(1ull << bit, one))
            return false;
        result |= one;
    }
    out = result;
    return true;
}

bool CMicroEngineInterface::TranslateBootLoaderId(std::uint32_t id, std::uint32_t& out)
{
    static const std::map<std::uint32_t, std::uint32_t> table = {{0, 0}, {1, 3}};
    auto found = table.find(id);
    if (found == table.end())
        return false;
    out = found->second;
    return true;
}

bool CMicroEngineInterface::Initialize()
{
    if (!m_pDevice)
        return false;
    m_pLoader = m_pDevice->GetMicrocodeLoader();
    CSmuInterface* smu = m_pOwner ? m_pOwner->GetSmuInterface() : nullptr;
    if (m_pLoader) {
        auto** holder = new void*(smu);
        m_pLoader->SetSmuInterface(holder);
    }
    return true;
}

bool CMicroEngineInterface::vfRefused() const
{
    return m_pDevice->IsVirtualFunction();
}

bool CMicroEngineInterface::LoadMicroEngineUcodes(ME_UCODE_ID mask, std::uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    SOC translated = 0;
    if (!m_pLoader || !TranslateMask(mask, translated))
        return false;
    const bool ok = m_pLoader->LoadMicroEngineUcodes(translated, flags & 0x1F);
    if (ok && m_pDevice->IsXerrinFamily() && m_pOwner)
        m_pOwner->ControlGcClockGating(true);
    return ok;
}

bool CMicroEngineInterface::LoadSRIOVUcodes(std::uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadSRIOVUcodes(flags & 0x1F);
}

bool CMicroEngineInterface::LoadSMCFirmwareImage(ME_UCODE_ID id, const std::string& path, std::uint32_t maxBytes,
                                                 std::uint32_t loadingFlags)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    SOC translated = 0;
    return m_pLoader && TranslateUcodeId(id, translated) &&
           m_pLoader->LoadSMCFirmwareImage(translated, std::string(path), maxBytes, loadingFlags);
}

bool CMicroEngineInterface::LoadFirmwareConfig(const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->LoadFirmwareConfig(path);
}

bool CMicroEngineInterface::LoadFirmwareBuffer(ME_UCODE_ID id, const std::uint8_t* image, std::uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    SOC translated = 0;
    return m_pLoader && TranslateUcodeId(id, translated) && m_pLoader->LoadFirmwareBuffer(translated, image, size);
}

bool CMicroEngineInterface::LoadOSKSoSDrv(const std::string& sos, const std::string& driver)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadOSKSoSDrv(sos, driver);
}

bool CMicroEngineInterface::LoadIFWI(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadIFWI(path);
}

bool CMicroEngineInterface::GetLoadedImageAddress(ME_UCODE_ID id, std::uint64_t& address)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    SOC translated = 0;
    return m_pLoader && TranslateUcodeId(id, translated) && m_pLoader->GetFirmwareLoadAddress(translated, address);
}

bool CMicroEngineInterface::LoadTrustedApplication(const std::uint8_t* image, std::uint32_t size,
                                                   std::uint64_t cmdAddress, std::uint32_t cmdSize,
                                                   std::uint32_t* session)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadTrustedApplication(image, size, cmdAddress, cmdSize, session);
}

bool CMicroEngineInterface::LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size,
                                                            std::uint32_t* session)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadTrustedApplicationWithAlloc(image, size, session);
}

bool CMicroEngineInterface::UnloadTrustedApplication(std::uint32_t session)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->UnloadTrustedApplication(session);
}

bool CMicroEngineInterface::InvokeTrustedApplicationCommand(std::uint32_t session, std::uint32_t command)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->InvokeTrustedApplicationCommand(session, command);
}

bool CMicroEngineInterface::LoadRapTa(const std::uint8_t* image, std::uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadRapTa(image, size);
}

bool CMicroEngineInterface::InvokeRapCmd(std::uint32_t command)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->InvokeRapCmd(command);
}

bool CMicroEngineInterface::LoadAsd(const std::uint8_t* image, std::uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->LoadAsd(image, size);
}

bool CMicroEngineInterface::UnloadAsd()
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return !vfRefused() && m_pLoader && m_pLoader->UnloadAsd();
}

bool CMicroEngineInterface::IsWhatVersionMicroCode(ME_UCODE_ID id, std::int32_t* version)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    SOC translated = 0;
    if (!TranslateUcodeId(id, translated)) {
        if (version)
            *version = -1;
        return false;
    }
    return m_pLoader && m_pLoader->IsWhatVersionMicroCode(translated, version);
}

bool CMicroEngineInterface::LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    std::uint32_t translated = 0;
    if (!TranslateBootLoaderId(id, translated)) {
        kmd::Error() << " CMicroEngineInterface LoadBootLoaderBuffer, not a valid id: " << id << std::endl;
        return false;
    }
    return m_pLoader && m_pLoader->LoadBootLoaderBuffer(translated, buffer, size);
}

bool CMicroEngineInterface::ProgramRegister(OskRegisterRequest request)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->ProgramRegister(request);
}

bool CMicroEngineInterface::BootConfigControl(std::uint32_t sub, std::uint32_t config, std::uint32_t* status)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->BootConfigControl(sub, config, status);
}

bool CMicroEngineInterface::FinishAfterLoad(ME_UCODE_ID mask, std::uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    if (!m_pLoader)
        return false;
    const bool started = m_pLoader->StartMicroEngines(mask, flags);
    if (m_pDevice->IsTarsa3xFamily()) {
        if (m_pOwner && m_pOwner->ControlGcClockGating(true))
            m_pLoader->FinishMicroEngineStart();
    } else if (m_pDevice->IsTarsa4xFamily() && m_pOwner) {
        m_pOwner->ControlGcClockGating(true);
    }
    return started;
}

bool CMicroEngineInterface::SetNumberOfVfs(std::int32_t count)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    if (m_pLoader)
        m_pLoader->SetNumberOfVfs(count);
    return true;
}

bool CMicroEngineInterface::SriovSpatialPartMode(std::uint32_t mode)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->SriovSpatialPartMode(mode);
}

bool CMicroEngineInterface::NpsMode(std::uint32_t partitions)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->NpsMode(partitions);
}

bool CMicroEngineInterface::CopyVfChipletRegs(std::uint32_t vf)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->CopyVfChipletRegs(vf);
}

bool CMicroEngineInterface::EnableAutoLoadHooks(bool enable)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->EnableAutoLoadHooks(enable);
}

bool CMicroEngineInterface::SendPbAPICmd(std::uint32_t requestOffset, std::uint32_t requestSize,
                                         std::uint32_t responseOffset, std::uint32_t* responseSize)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->SendPbAPICmd(requestOffset, requestSize, responseOffset, responseSize);
}

bool CMicroEngineInterface::SetQOLTSpeed(std::uint32_t speed)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->SetQOLTSpeed(speed);
}

bool CMicroEngineInterface::SetULDOVoltage(std::uint32_t voltage)
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetMutex());
    return m_pLoader && m_pLoader->SetULDOVoltage(voltage);
}
