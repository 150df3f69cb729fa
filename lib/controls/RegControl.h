// Register controls: the per-die base the chip families derive from and the per-core MSR control.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class CRegAccessSeq;
namespace hvx::access {
class CpuDevicePort;
}

// Per-die register control. Subclasses keep their sequences in a map keyed by type << 16 | instance.
class CRegControl {
public:
    virtual ~CRegControl() = default;
    // Base: 0.
    virtual std::uint32_t SMNRegRead32(std::uint32_t address, bool useLock);
    // Base: nothing.
    virtual void SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool useLock);
    // Base: 0.
    virtual std::uint32_t GetControlInfo();
    // Base: false and a null sequence.
    virtual bool GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance = 0);

    // Access types of GetRegAccessSeq; chip families add their own spaces above these.
    static constexpr std::uint32_t ACCESS_MMIO = 0;
    static constexpr std::uint32_t ACCESS_SMN = 1;
    static constexpr std::uint32_t ACCESS_GFX = 2;
    static constexpr std::uint32_t ACCESS_MSR = 3;
    static constexpr std::uint32_t ACCESS_DF = 4;

    // Whether the control can reach its SMN space: the argument-less query answers non-zero.
    bool IsReady() { return GetControlInfo() != 0; }
    bool IsSMNAvailable() { return IsReady(); }
    bool IsValid() { return IsReady(); }
    // Other names callers use for the same operations.
    std::uint32_t ReadSMNReg32(std::uint32_t address, bool useLock = true) { return SMNRegRead32(address, useLock); }
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value, bool useLock = true)
    {
        SMNRegWrite32(address, value, useLock);
    }
    bool GetRegAccess(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance = 0)
    {
        return GetRegAccessSeq(type, sequence, instance);
    }
    bool GetAccessSequence(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance = 0)
    {
        return GetRegAccessSeq(type, sequence, instance);
    }
    // The key of a sequence in a subclass's cache: type << 16 | instance.
    static std::uint32_t SequenceKey(std::uint32_t type, std::uint8_t instance) { return type << 16 | instance; }
};

// The register control of one CPU core or thread: hands out its MSR sequence.
class CCpuCoreRegControl : public CRegControl {
public:
    explicit CCpuCoreRegControl(hvx::access::CpuDevicePort* device);
    ~CCpuCoreRegControl() override;
    CCpuCoreRegControl(const CCpuCoreRegControl&) = delete;
    CCpuCoreRegControl& operator=(const CCpuCoreRegControl&) = delete;

    // A core has no SMN: 0xFFFFFFFF.
    std::uint32_t SMNRegRead32(std::uint32_t address, bool useLock) override;
    void SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool useLock) override;
    // Type 3 only (MSR), made on first request and kept; false (and a null output) on a device that is
    // neither a core nor a thread. Passes on the exception of the MSR access when it cannot be made.
    bool GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance = 0) override;

private:
    hvx::access::CpuDevicePort* m_pDevice;
    std::map<std::uint32_t, CRegAccessSeq*> m_sequences;
};
