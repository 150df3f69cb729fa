// CPU identification: family, model, generation code, revision and package type from CPUID and SMN.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/PortIO.h"

class PCI;
class CResourceManager;

// The processor generation: -1 when not listed, 1 to 15 before family 0x17, 16 to 19 the first family-0x17
// generations, 20 to 44 the later ones.
using CPUModelCode = std::int32_t;

// Reads one SMN register through the host bridge's index/data pair (configuration registers 0xE0 and 0xE4
// of 00:00.0) under the SMN lock of node 0, and writes the old index back. With no lock manager given a
// private one is used (the lock names are system-wide, so it excludes the same users). False when the lock
// or an access fails; the value is then untouched.
bool ReadHostBridgeSMN(PCI& pci, CResourceManager* locks, std::uint32_t address, std::uint32_t* value);

class CPUIdentity {
public:
    // cpuid is the caller's; whatever CPU it is pinned to is the one identified. The PCI object and the
    // lock manager serve the SMN reads of three generations; without a PCI object those reads fail and
    // the tables' fall-back answers apply.
    explicit CPUIdentity(CPUID* cpuid, PCI* pci = nullptr, CResourceManager* locks = nullptr)
        : m_pCPUID(cpuid), m_pPCI(pci), m_pLocks(locks)
    {
    }

    std::uint32_t GetSignature();
    std::uint32_t GetExtendedFeatureEBX();
    std::uint32_t GetFamily();
    std::uint32_t GetModel();
    std::uint32_t GetStepping();
    bool IsKyvProcessor();
    bool IsIntelProcessor();
    // The 48-character brand string, NUL-terminated; needs 49 bytes. Nothing for a null buffer or a
    // smaller size.
    void GetBrandString(char* buffer, std::size_t size);
    // "0x F.M.S" of leaf 0x80000001, truncated to the buffer's size.
    void GetSignatureText(char* buffer, std::size_t size);
    bool ReadSMN(std::uint32_t address, std::uint32_t* value);

    CPUModelCode GetModelCode();
    std::int32_t GetRevision();
    std::int32_t GetPackageType();

private:
    CPUIDRegs query(std::uint32_t leaf);

    CPUID* m_pCPUID;
    PCI* m_pPCI;
    CResourceManager* m_pLocks;
};
