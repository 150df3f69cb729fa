// The diagnostic trusted application ("NP TA") of the Tarsa2x GPUs' security processor: load, command
// buffer in frame-buffer memory, register unroll, unload. Works on a secured ASIC only.
#pragma once

#include <cstdint>
#include <string>

#include "controls/TaControl.h"

class CTarsa21GraphicsDevice;
class CTarsa21MicroEngineControl;
class CMcControl;

class CTarsa2xTaControl : public CTaControl {
public:
    static constexpr std::uint32_t IMAGE_SIZE = 0x3100;
    static constexpr std::uint32_t COMMAND_BYTES = 0x5FC;
    static constexpr std::uint32_t COMMAND_BUFFER_SIZE = 4096;
    static constexpr std::uint32_t CMD_REG_UNROLL = 1;
    static constexpr std::uint32_t STATUS_REG_UNROLL_SUCCESS = 255;
    // The settings-registry entry naming the application image, and the name used without one.
    static constexpr const char* IMAGE_SETTING = "TA_DIAG_NP_BIN_QN21";
    static constexpr const char* DEFAULT_IMAGE_FILE = "TA_DIAG_NP_BIN_QN21.bin";

    explicit CTarsa2xTaControl(CTarsa21GraphicsDevice* device);
    // The same over a given micro-engine control (not owned) instead of the device's.
    CTarsa2xTaControl(CTarsa21GraphicsDevice* device, CTarsa21MicroEngineControl* engines);

    bool OSKInvokeCommand(std::uint32_t command) override;
    // Reads the application image (exactly 12,544 bytes) and loads it; false with an Error line naming
    // the file when it is missing or of another size.
    bool LoadOSKNPTa() override;
    // A successful unload clears the loaded state and the session.
    bool UnloadOSKNPTa() override;
    // True only when the application answers REG_UNROLL_SUCCESS.
    bool OSKNPTaRegUnroll() override;
    // "STATUS = <name>": Debug for 0, Error for the rest.
    virtual void LogDiagStatus(std::uint32_t status);
    virtual bool OSKQolt2NPTaInitialize();
    // Logs at most the command buffer's 4096 bytes (1024 lines) from the offset.
    virtual bool DumpFbBuffer(std::uint64_t offset, std::uint32_t length);

    static const char* DiagStatusName(std::uint32_t status);
    // The image file name the next load reads.
    static std::string ImageFileName();

    bool IsSupported() const { return m_bSupported; }
    bool IsLoaded() const { return m_bLoaded; }
    bool IsRegUnrollDone() const { return m_bRegUnrollDone; }
    std::uint32_t GetSessionHandle() const { return m_nSessionHandle; }
    std::uint64_t GetCommandBufferOffset() const { return m_nFbOffset; }

private:
    // Writes the command, invokes it and reads the response's status word; false when a step fails.
    bool RunRegUnroll(std::uint32_t& status);

    CTarsa21MicroEngineControl* m_pMicroEngine = nullptr;
    CMcControl* m_pMcControl = nullptr;
    CTarsa21GraphicsDevice* m_pTarsaDevice;
    std::uint32_t m_nSessionHandle = 0;
    bool m_bSupported = false;
    bool m_bLoaded = false;
    bool m_bRegUnrollDone = false;
    std::uint64_t m_nMcAddress = 0;
    std::uint64_t m_nFbOffset = 0;
    std::uint32_t m_nCommandBufferSize = COMMAND_BUFFER_SIZE;
};
