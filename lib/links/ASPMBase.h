// The ASPM model: one object per link end with its L0s/L1/L1.1/L1.2 support and enables and, where a
// chip has them, the L0s and L1 inactivity timers with their code-to-time tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vestrel {
class CPCIDevice;
class CPCIECaps;
class CPCIEEL1PMCaps;
} // namespace vestrel

struct ASPMInactivityEntry {
    std::int32_t index = 0;
    std::int32_t value = 0; // nanoseconds; -1: never entered by timer
};

// The two fixed table sets (codes 0..14).
namespace hvx::links {
enum class InactivitySet { A, B };
std::vector<ASPMInactivityEntry> InactivityTable(InactivitySet set, bool l1);
} // namespace hvx::links

class CASPMBase {
public:
    CASPMBase() = default;
    virtual ~CASPMBase() = default;
    CASPMBase(const CASPMBase&) = delete;
    CASPMBase& operator=(const CASPMBase&) = delete;

    virtual bool IsASPML0sSupported() = 0;
    virtual bool IsASPML1Supported() = 0;
    virtual bool IsASPML11Supported() = 0;
    virtual bool IsASPML12Supported() = 0;
    virtual void SetASPML0sEnable(bool enable) = 0;
    virtual void SetASPML1Enable(bool enable) = 0;
    virtual bool SetASPML11Enable(bool enable) = 0;
    virtual bool SetASPML12Enable(bool enable) = 0;
    virtual bool IsASPML1Enabled() = 0;
    virtual bool IsASPML0sEnabled() = 0;
    virtual bool IsASPML11Enabled() = 0;
    virtual bool IsASPML12Enabled() = 0;
    virtual bool GetASPML1InactivityEntry(int index, std::int32_t* value);
    virtual bool GetASPML0sInactivityEntry(int index, std::int32_t* value);
    virtual std::size_t GetASPML0sInactivityEntryCount() { return m_L0sInactivityTable.size(); }
    virtual std::size_t GetASPML1InactivityEntryCount() { return m_L1InactivityTable.size(); }
    virtual bool SetASPML1InactivityTimer(unsigned index) = 0;
    virtual bool SetASPML0sInactivityTimer(unsigned index) = 0;
    virtual bool GetASPML1InactivityTimer(int* index, std::int32_t* value) = 0;
    virtual bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) = 0;
    virtual bool IsInactivityTimerSupported() = 0;
    // Writes the display name, always NUL-terminated within capacity (truncating).
    virtual void GetName(char* buffer, std::size_t capacity) = 0;
    virtual bool GetSubordinateBusNumber(std::uint8_t* bus);
    virtual bool GetSecondaryBusNumber(std::uint8_t* bus);
    virtual bool IsASPMSupported() { return false; }

    std::uint16_t m_nSegment = 0;
    std::uint8_t m_nBus = 0xFF;
    std::uint8_t m_nDevFn = 0xFF;
    std::uint8_t m_nSecBus = 0xFF;
    std::uint8_t m_nSubBus = 0xFF;
    bool m_bPresent = false;
    std::vector<ASPMInactivityEntry> m_L0sInactivityTable;
    std::vector<ASPMInactivityEntry> m_L1InactivityTable;

protected:
    void FillTables(hvx::links::InactivitySet set);
    // The timer pattern on one register: bits 15:12 L1 code, bits 11:8 L0s code.
    using RegRead = std::function<std::uint32_t()>;
    using RegWrite = std::function<void(std::uint32_t)>;
    bool TimerGet(bool l1, const RegRead& read, int* index, std::int32_t* value);
    bool TimerSet(bool l1, unsigned index, const RegRead& read, const RegWrite& write);
};

// Any PCI Express function: support and enables through the standard capabilities; no timers.
class CASPMGeneric : public CASPMBase {
public:
    explicit CASPMGeneric(vestrel::CPCIDevice* device);
    ~CASPMGeneric() override;

    // With no PCI Express capability kept the support and enable queries answer false.
    bool IsASPML0sSupported() override;
    bool IsASPML1Supported() override;
    bool IsASPML11Supported() override;
    bool IsASPML12Supported() override;
    void SetASPML0sEnable(bool enable) override;
    void SetASPML1Enable(bool enable) override;
    bool SetASPML11Enable(bool enable) override;
    bool SetASPML12Enable(bool enable) override;
    bool IsASPML1Enabled() override;
    bool IsASPML0sEnabled() override;
    bool IsASPML11Enabled() override;
    bool IsASPML12Enabled() override;
    bool SetASPML1InactivityTimer(unsigned) override { return false; }
    bool SetASPML0sInactivityTimer(unsigned) override { return false; }
    bool GetASPML1InactivityTimer(int*, std::int32_t*) override { return false; }
    bool GetASPML0sInactivityTimer(int*, std::int32_t*) override { return false; }
    bool IsInactivityTimerSupported() override { return false; }
    void GetName(char* buffer, std::size_t capacity) override;
    bool GetSubordinateBusNumber(std::uint8_t* bus) override;
    bool GetSecondaryBusNumber(std::uint8_t* bus) override;
    bool IsASPMSupported() override { return true; }

    vestrel::CPCIDevice* m_pDevice = nullptr;
    std::vector<std::unique_ptr<vestrel::CPCIECaps>> m_PCIECaps;
    std::unique_ptr<vestrel::CPCIEEL1PMCaps> m_pL1PMCaps;

protected:
    // Drops the kept capabilities and builds the function's own again; answers whether it is present.
    bool RebuildCapability();
    // Adds the function's capability (when present) behind those kept.
    bool AddCapability();
    bool AllCaps(const std::function<bool(vestrel::CPCIECaps&)>& test);
};
