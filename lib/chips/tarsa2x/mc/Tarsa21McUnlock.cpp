// The Tarsa21 memory controller's register unlock: a trusted application in the security processor lifts
// the protection of the memory controller's registers on a secured GPU.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstddef>
#include <ostream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "device/Device.h"

namespace hvx::mc {
// Built in from the image named at build time (the repository's stand-in by default).
extern const unsigned char kTarsa21UnlockImage[];
extern const std::size_t kTarsa21UnlockImageSize;
} // namespace hvx::mc

namespace {
constexpr std::uint32_t kProbeBefore = 0x15290, kProbeAfter = 0x15286;
constexpr std::uint32_t kLocked = 0xFFFFFFFFu;
constexpr std::uint32_t kCommandBufferBytes = 4096;
constexpr std::uint32_t kRecordWords = 383; // 1,532 bytes
constexpr std::uint32_t kUnlockCommand = 1;
} // namespace

const std::uint8_t* CTarsa21McControl::UnlockImage(std::uint32_t* size)
{
    if (size != nullptr)
        *size = static_cast<std::uint32_t>(hvx::mc::kTarsa21UnlockImageSize);
    return hvx::mc::kTarsa21UnlockImage;
}

CTarsa21MicroEngineControl* CTarsa21McControl::TrustedApplicationHost()
{
    return m_pGraphicsDevice == nullptr
               ? nullptr
               : dynamic_cast<CTarsa21MicroEngineControl*>(m_pGraphicsDevice->GetMicroEngineControl());
}

bool CTarsa21McControl::UnlockRegisters()
{
    auto& log = CToolLog::Instance();
    if (m_pGraphicsDevice->MMRegRead32(kProbeBefore) != kLocked) {
        log.Debug << "CTarsa21McControl::UnlockRegisters - ASIC already unlocked" << std::endl;
        return true;
    }
    CTarsa21MicroEngineControl* engines = TrustedApplicationHost();
    std::uint32_t size = 0;
    const std::uint8_t* image = UnlockImage(&size);
    std::uint64_t mcAddress = 0;
    std::uint32_t session = 5;
    if (engines == nullptr ||
        !engines->LoadTrustedApplicationWithAlloc(image, size, &mcAddress, kCommandBufferBytes, &session)) {
        log.Debug << "CTarsa21McControl::UnlockRegisters - Trusted Application load failed" << std::endl;
        return false;
    }
    std::uint64_t offset = 0;
    if (!ConvertMcAddressToFrameBufferOffset(mcAddress, &offset)) {
        // Without the command record in place the command would act on whatever the buffer holds.
        log.Error << "CTarsa21McControl::UnlockRegisters - the command buffer at 0x" << std::hex << mcAddress
                  << std::dec << " lies outside the frame buffer" << std::endl;
    } else {
        // The record goes through the memory controller's own frame-buffer window, which reaches every
        // offset whatever part of the frame buffer the host aperture maps.
        for (std::uint32_t i = 0; i < kRecordWords; ++i)
            MEM_Write(offset + 4 * i, i == 0 ? kUnlockCommand : 0);
        if (!engines->InvokeTrustedApplicationCommand(session, kUnlockCommand)) {
            log.Debug << "CTarsa21McControl::UnlockRegisters - TA command invocation failed" << std::endl;
        } else if (const std::uint32_t status = MEM_Read(offset + 8); status != 0) {
            // Word 2 of the record read back: the trusted application's status.
            log.Debug << "CTarsa21McControl::UnlockRegisters - TA command invocation status : 0x" << std::hex << status
                      << std::dec << std::endl;
        }
    }
    engines->UnloadTrustedApplication(session);
    return m_pGraphicsDevice->MMRegRead32(kProbeAfter) != kLocked;
}
