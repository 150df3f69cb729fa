// The micro-engine control base: firmware (ucode) loading into a GPU's micro engines, built-in images and
// their version texts.
#pragma once

#include <cstddef>
#include <cstdint>

class CGraphicsDevice;

// A built-in firmware image as the base reads it: a first field, then the NUL-terminated version text.
struct MicroEngineImage {
    const void* data = nullptr;
    const char* version = nullptr;
};

class CMicroEngineControl {
public:
    // One bit per firmware image.
    using ME_CONTROL_UCODE_ID = std::uint64_t;
    static constexpr std::size_t IMAGE_SLOTS = 20;

    explicit CMicroEngineControl(CGraphicsDevice* device);
    virtual ~CMicroEngineControl();
    CMicroEngineControl(const CMicroEngineControl&) = delete;
    CMicroEngineControl& operator=(const CMicroEngineControl&) = delete;

    virtual bool RestartSMC();
    virtual bool LoadFirmwareImage(const char* fileName);
    virtual bool LoadMEUcodesImage(const char* fileName);
    virtual bool LoadOSKSoSDrv(const char* fileName);
    virtual bool LoadIFWI(const char* fileName);
    virtual bool LoadMicrocodes(ME_CONTROL_UCODE_ID mask, bool selective, bool third) = 0;
    virtual bool LoadMicrocodes(ME_CONTROL_UCODE_ID mask, bool selective) = 0;
    virtual bool LoadMicroEngineUcodesZFB() = 0;
    virtual bool LoadSRIOVUcodes();
    virtual bool GetMicroEngineStatus(char* buffer, std::uint32_t length) = 0;
    // Writes 0 to a given output; false.
    virtual bool GetUcodeLoadAddress(ME_CONTROL_UCODE_ID id, std::uint64_t* address);
    virtual bool LoadTrustedApplication(const char* fileName);
    virtual bool UnloadTrustedApplication();
    virtual bool InvokeTrustedApplicationCommand(std::uint32_t command, void* buffer, std::uint32_t length);
    virtual bool AreAllMicroEnginesRunning();
    virtual bool IsMicroEngineRunning(ME_CONTROL_UCODE_ID id);
    // The forms with arguments call the plain forms.
    virtual bool AreAllMicroEnginesRunning(std::uint32_t instance);
    virtual bool IsMicroEngineRunning(ME_CONTROL_UCODE_ID id, std::uint32_t instance);
    // The version of a built-in image (-1 first); false without an image or version.
    virtual bool IsWhatVersionMicroCode(ME_CONTROL_UCODE_ID id, std::int32_t* version);
    virtual bool IsSecureFlashSupported();
    virtual bool SecureFlash(const char* argument);
    virtual bool FamilyQueryA();
    virtual bool FamilyQueryB();
    virtual bool LoadMEUcodeBuffer(ME_CONTROL_UCODE_ID id, const void* buffer, std::uint32_t size);
    virtual bool FamilyOperationA();
    virtual bool FamilyOperationB();
    virtual bool SetLoaderOption(std::uint32_t option);
    // The family's trusted-application and engine operations.
    virtual bool LoadRapTa(const char* fileName);
    virtual bool InvokeRapCmd(std::uint32_t command, void* buffer, std::uint32_t length);
    virtual bool SetQoltSpeed(std::uint32_t speed);
    virtual bool SetULDOVoltage(std::uint32_t millivolts);
    virtual bool FamilyQueryC();
    virtual bool FamilyQueryD();
    // The built-in image of the id; null for ids without a slot.
    virtual const MicroEngineImage* GetUcodeImage(ME_CONTROL_UCODE_ID id);

    // Other names callers use for the same operations.
    bool GetUcodeStatus(char* buffer, std::uint32_t length) { return GetMicroEngineStatus(buffer, length); }
    bool OskLoadTrustedApplication(const char* fileName) { return LoadTrustedApplication(fileName); }
    bool OskUnloadTrustedApplication() { return UnloadTrustedApplication(); }
    bool OskInvokeTrustedApplicationCommand(std::uint32_t command, void* buffer, std::uint32_t length)
    {
        return InvokeTrustedApplicationCommand(command, buffer, length);
    }

    // Length of a NUL-terminated text, -1 for null.
    static std::int32_t GetVersionTextLength(const char* text);
    // The last run of decimal digits in at most length characters; -1 for null or no character examined.
    static std::int32_t ParseVersionNumber(const char* text, std::int32_t length);
    // Flag 0 rounds up to the power-of-two alignment, any other flag down; alignment 0 keeps the value.
    static std::uint64_t AlignValue(std::uint64_t value, std::uint64_t alignment, std::uint32_t flag);
    // Flag 0: aligned up minus value; 1: value minus aligned down; else an Error line and the value rounded down.
    static std::uint64_t GetDeltaAfterAlignment(std::uint64_t value, std::uint64_t alignment, std::uint32_t flag);

    // The member order of the built-in image slots.
    static const ME_CONTROL_UCODE_ID kImageIds[IMAGE_SLOTS];
    // Families register built-in images here (none does yet).
    void RegisterImage(ME_CONTROL_UCODE_ID id, const MicroEngineImage* image);
    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    const MicroEngineImage* m_Images[IMAGE_SLOTS];
    CGraphicsDevice* m_pDevice;
    std::uint32_t m_nSignedUcodeLoadingSupport = 0;
    std::uint32_t m_nUcodeLoadingSupport = 0;
};
