// The micro-engine control base: defaults, built-in image versions and the alignment helpers.
#include "controls/MicroEngineControl.h"

#include "access/ToolLog.h"

const CMicroEngineControl::ME_CONTROL_UCODE_ID CMicroEngineControl::kImageIds[IMAGE_SLOTS] = {
    0x1, 0x400, 0x8,      0x10,   0x20,   0x40,   0x80,    0x100,   0x200,   0x2,
    0x4, 0x800, 0x400000, 0x1000, 0x2000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};

CMicroEngineControl::CMicroEngineControl(CGraphicsDevice* device) : m_Images{}, m_pDevice(device) {}
CMicroEngineControl::~CMicroEngineControl() = default;

bool CMicroEngineControl::RestartSMC()
{
    return false;
}
bool CMicroEngineControl::LoadFirmwareImage(const char*)
{
    return false;
}
bool CMicroEngineControl::LoadMEUcodesImage(const char*)
{
    return false;
}
bool CMicroEngineControl::LoadOSKSoSDrv(const char*)
{
    return false;
}
bool CMicroEngineControl::LoadIFWI(const char*)
{
    return false;
}
bool CMicroEngineControl::LoadSRIOVUcodes()
{
    return false;
}
bool CMicroEngineControl::GetUcodeLoadAddress(ME_CONTROL_UCODE_ID, std::uint64_t* address)
{
    if (address)
        *address = 0;
    return false;
}
bool CMicroEngineControl::LoadTrustedApplication(const char*)
{
    return false;
}
bool CMicroEngineControl::UnloadTrustedApplication()
{
    return false;
}
bool CMicroEngineControl::InvokeTrustedApplicationCommand(std::uint32_t, void*, std::uint32_t)
{
    return false;
}
bool CMicroEngineControl::AreAllMicroEnginesRunning()
{
    return false;
}
bool CMicroEngineControl::IsMicroEngineRunning(ME_CONTROL_UCODE_ID)
{
    return false;
}
bool CMicroEngineControl::AreAllMicroEnginesRunning(std::uint32_t)
{
    return AreAllMicroEnginesRunning();
}
bool CMicroEngineControl::IsMicroEngineRunning(ME_CONTROL_UCODE_ID id, std::uint32_t)
{
    return IsMicroEngineRunning(id);
}

bool CMicroEngineControl::IsWhatVersionMicroCode(ME_CONTROL_UCODE_ID id, std::int32_t* version)
{
    std::int32_t dummy = 0;
    std::int32_t& out = version ? *version : dummy;
    out = -1;
    if (id == 0x200000 || id == 0x800000)
        return false;
    const MicroEngineImage* image = GetUcodeImage(id);
    if (image == nullptr) {
        CToolLog::Instance().Error << "CMicroEngineControl::IsWhatVersionMicroCode() - Invalid value for ulUcodeID"
                                   << std::endl;
        return false;
    }
    out = ParseVersionNumber(image->version, GetVersionTextLength(image->version));
    return out != -1;
}

bool CMicroEngineControl::IsSecureFlashSupported()
{
    return false;
}
bool CMicroEngineControl::SecureFlash(const char*)
{
    return false;
}
bool CMicroEngineControl::FamilyQueryA()
{
    return false;
}
bool CMicroEngineControl::FamilyQueryB()
{
    return false;
}
bool CMicroEngineControl::LoadMEUcodeBuffer(ME_CONTROL_UCODE_ID, const void*, std::uint32_t)
{
    return false;
}
bool CMicroEngineControl::FamilyOperationA()
{
    return false;
}
bool CMicroEngineControl::FamilyOperationB()
{
    return false;
}
bool CMicroEngineControl::SetLoaderOption(std::uint32_t)
{
    return false;
}
bool CMicroEngineControl::LoadRapTa(const char*)
{
    return false;
}
bool CMicroEngineControl::InvokeRapCmd(std::uint32_t, void*, std::uint32_t)
{
    return false;
}
bool CMicroEngineControl::SetQoltSpeed(std::uint32_t)
{
    return false;
}
bool CMicroEngineControl::SetULDOVoltage(std::uint32_t)
{
    return false;
}
bool CMicroEngineControl::FamilyQueryC()
{
    return true;
}
bool CMicroEngineControl::FamilyQueryD()
{
    return true;
}

const MicroEngineImage* CMicroEngineControl::GetUcodeImage(ME_CONTROL_UCODE_ID id)
{
    for (std::size_t i = 0; i < IMAGE_SLOTS; ++i)
        if (kImageIds[i] == id)
            return m_Images[i];
    return nullptr;
}

void CMicroEngineControl::RegisterImage(ME_CONTROL_UCODE_ID id, const MicroEngineImage* image)
{
    for (std::size_t i = 0; i < IMAGE_SLOTS; ++i)
        if (kImageIds[i] == id)
            m_Images[i] = image;
}

std::int32_t CMicroEngineControl::GetVersionTextLength(const char* text)
{
    if (text == nullptr)
        return -1;
    std::int32_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

std::int32_t CMicroEngineControl::ParseVersionNumber(const char* text, std::int32_t length)
{
    if (text == nullptr)
        return -1;
    std::int32_t value = 0;
    std::int32_t examined = 0;
    for (std::int32_t i = 0; i < length && text[i] != '\0'; ++i, ++examined) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
        else
            value = 0;
    }
    return examined == 0 ? -1 : value;
}

std::uint64_t CMicroEngineControl::AlignValue(std::uint64_t value, std::uint64_t alignment, std::uint32_t flag)
{
    if (alignment == 0)
        return value;
    if (flag == 0)
        return (value + alignment - 1) & ~(alignment - 1);
    return value & ~(alignment - 1);
}

std::uint64_t CMicroEngineControl::GetDeltaAfterAlignment(std::uint64_t value, std::uint64_t alignment,
                                                          std::uint32_t flag)
{
    if (flag == 0)
        return AlignValue(value, alignment, 0) - value;
    if (flag == 1)
        return value - AlignValue(value, alignment, 1);
    CToolLog::Instance().Error << "CMicroEngineControl::GetDeltaAfterAlignment() - Invalid wdFlags." << std::endl;
    return AlignValue(value, alignment, 1);
}
