// Frame-buffer access of a bring-up device: direct through the memory aperture, through the
// MM_INDEX/MM_DATA register window beyond it, or host memory in native memory mode.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <map>
#include <memory>

class CKMDDev;
class MMRegAccess;

class IMemAccess {
public:
    virtual ~IMemAccess() = default;
    virtual bool SetUp(std::uint64_t apertureSize, std::uint32_t hdpBaseHi, std::uint32_t hdpBase,
                       std::uint32_t role9) = 0;
    virtual bool ReadFb(std::uint64_t offset, void* destination, std::uint32_t count, std::uint16_t size) = 0;
    virtual bool WriteFb(std::uint64_t offset, const void* source, std::uint32_t count, std::uint16_t size) = 0;
    virtual bool ClearFb(std::uint64_t offset, std::uint32_t count, std::uint16_t size) = 0;
    virtual bool ReadMc(std::uint64_t address, void* destination, std::uint32_t count, std::uint16_t size) = 0;
    virtual bool WriteMc(std::uint64_t address, const void* source, std::uint32_t count, std::uint16_t size) = 0;
    virtual bool McToFbOffset(std::uint64_t address, std::uint64_t& offset) = 0;
    virtual bool FbOffsetToMc(std::uint64_t offset, std::uint64_t& address) = 0;
};

class CMemAccess : public IMemAccess {
public:
    CMemAccess(CKMDDev* device, std::uint32_t mmIndexHi, std::uint32_t mmIndex, std::uint32_t mmData,
               bool forceWindow = false);
    ~CMemAccess() override;
    CMemAccess(const CMemAccess&) = delete;
    CMemAccess& operator=(const CMemAccess&) = delete;

    bool SetUp(std::uint64_t apertureSize, std::uint32_t hdpBaseHi, std::uint32_t hdpBase,
               std::uint32_t role9) override;
    bool ReadFb(std::uint64_t offset, void* destination, std::uint32_t count, std::uint16_t size) override;
    bool WriteFb(std::uint64_t offset, const void* source, std::uint32_t count, std::uint16_t size) override;
    bool ClearFb(std::uint64_t offset, std::uint32_t count, std::uint16_t size) override;
    bool ReadMc(std::uint64_t address, void* destination, std::uint32_t count, std::uint16_t size) override;
    bool WriteMc(std::uint64_t address, const void* source, std::uint32_t count, std::uint16_t size) override;
    // False unless the address lies strictly above the frame-buffer base.
    bool McToFbOffset(std::uint64_t address, std::uint64_t& offset) override;
    bool FbOffsetToMc(std::uint64_t offset, std::uint64_t& address) override;

    // One word through the register window; a read the MMIO access refuses gives 0x00FFFFFF.
    std::uint32_t MMIndexRead(std::uint64_t offset, bool lock);
    void MMIndexWrite(std::uint64_t offset, std::uint32_t value, bool lock);
    // Native memory mode: a mapping of host memory, kept per start address (a longer request at the same
    // start maps again over the larger range).
    hvx::platform::Mapping* MapMemory(std::uint64_t physicalAddress, std::uint32_t length, std::size_t& offset);
    std::uint64_t GetFbBase() const { return m_nFbBase; }
    void SetForceWindow(bool force) { m_bForceWindow = force; }

private:
    enum class Op { Read, Write, Clear };
    bool transfer(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, std::uint16_t size);
    bool direct(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, std::uint16_t size);
    bool window(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, std::uint16_t size);
    bool native(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count);
    // Writes MM_INDEX (bit 31 set) and MM_INDEX_HI for one word.
    void selectWord(std::uint64_t offset);

    struct NativeMapping {
        std::unique_ptr<hvx::platform::Mapping> mapping;
        std::uint64_t mappedLength = 0;
        std::size_t offset = 0;
        std::uint32_t length = 0;
    };

    CKMDDev* m_pDevice;
    std::uint32_t m_nMMIndexHi;
    std::uint32_t m_nMMIndex;
    std::uint32_t m_nMMData;
    bool m_bForceWindow;
    std::uint64_t m_nApertureSize = 0;
    std::uint64_t m_nFbBase = 0;
    std::uint32_t m_nHdpBaseHi = 0;
    std::uint32_t m_nHdpBase = 0;
    std::uint32_t m_nRole9 = 0;
    MMRegAccess* m_pMMIO = nullptr;
    std::map<std::uint64_t, NativeMapping> m_native;
    bool m_bWindowHeld = false; // a window transfer holds lock 1024 + index
    bool m_bHighKnown = false;
    std::uint32_t m_nLastHigh = 0;
};
