// The hardware callbacks the video BIOS interpreter gets for one bring-up device.
#pragma once

#include <cstdint>

class CKMDDev;
class IMMRegAccess;
class CMemAccess;

class CKmdBranoxParserService {
public:
    CKmdBranoxParserService(CKMDDev* device, const std::uint8_t* image) : m_pDevice(device), m_pImage(image) {}
    virtual ~CKmdBranoxParserService() = default;

    virtual bool Initialize();
    virtual void Delay(std::uint32_t microseconds);
    // 0xFFFFFFFF when the read fails.
    virtual std::uint32_t ReadMMReg32(std::uint32_t index);
    virtual std::uint32_t WriteMMReg32(std::uint32_t index, std::uint32_t value);
    virtual std::uint32_t ReadIOReg32(std::uint32_t port);
    virtual void WriteIOReg32(std::uint32_t port, std::uint32_t value);
    virtual const std::uint8_t* GetBiosImage() { return m_pImage; }
    virtual bool ReadFrameBuffer(std::uint64_t address, void* buffer, std::uint32_t count, std::uint16_t unit);
    virtual bool WriteFrameBuffer(std::uint64_t address, const void* buffer, std::uint32_t count, std::uint16_t unit);

private:
    CKMDDev* m_pDevice;
    const std::uint8_t* m_pImage;
    IMMRegAccess* m_pMMIO = nullptr;
    CMemAccess* m_pMemAccess = nullptr;
};
