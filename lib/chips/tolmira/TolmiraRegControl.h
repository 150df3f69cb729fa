// The register control of a Tolmira-family die: SMN registers through the index/data pair (0xE0/0xE4) of
// one of the die's PCI functions, under the die's cross-process SMN lock.
#pragma once

#include "access/RegAccessSeq.h"
#include "controls/RegControl.h"

#include <cstdint>
#include <memory>

class CTolmiraRegControl : public CRegControl {
public:
    // The function that carries the die's SMN pair and the die's lock instance.
    CTolmiraRegControl(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                       std::uint32_t lockInstance = 0);
    ~CTolmiraRegControl() override;
    CTolmiraRegControl(const CTolmiraRegControl&) = delete;
    CTolmiraRegControl& operator=(const CTolmiraRegControl&) = delete;

    // With useLock the access takes and releases the SMN lock; a failed access logs an Error line and
    // answers 0.
    std::uint32_t SMNRegRead32(std::uint32_t address, bool useLock) override;
    void SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool useLock) override;
    // 1: the pair is always there.
    std::uint32_t GetControlInfo() override { return 1; }
    // The SMN sequence (type 1 only).
    bool GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance = 0) override;

    // Holds the SMN lock across several accesses made with useLock false (a read-modify-write, an
    // index/data pair); false when the lock cannot be taken.
    bool LockAccess();
    void UnlockAccess();

private:
    std::unique_ptr<hvx::access::ServicePciFunction> m_pFunction;
    std::unique_ptr<CPCIESMNRegAccess> m_pSequence;
};

// Holds a Tolmira register control's SMN lock for a scope; other controls are left alone.
class CTolmiraSmnLock {
public:
    explicit CTolmiraSmnLock(CRegControl* control);
    ~CTolmiraSmnLock();
    CTolmiraSmnLock(const CTolmiraSmnLock&) = delete;
    CTolmiraSmnLock& operator=(const CTolmiraSmnLock&) = delete;
    // Whether the accesses inside the scope must take the lock themselves.
    bool PerAccessLock() const { return !m_held; }

private:
    CTolmiraRegControl* m_pControl = nullptr;
    bool m_held = false;
};
