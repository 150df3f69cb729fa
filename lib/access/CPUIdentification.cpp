// CPU identification: family, model, generation code, revision and package type from CPUID and SMN.
#include "access/CPUIdentification.h"

#include "access/PciAccess.h"
#include "access/ResourceManager.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

constexpr std::uint8_t kSmnIndex = 0xE0;
constexpr std::uint8_t kSmnData = 0xE4;

struct Range {
    std::uint32_t family;
    std::uint8_t first;
    std::uint8_t last;
    CPUModelCode code;
};

// Model ranges of each family; the three ranges whose code depends on an SMN register are handled apart.
constexpr Range kModelCodes[] = {
    {0x14, 0x00, 0x0F, 5},  {0x14, 0x10, 0x1F, 8},  {0x15, 0x00, 0x0F, 6},  {0x15, 0x10, 0x1F, 7},
    {0x15, 0x30, 0x3F, 9},  {0x15, 0x60, 0x6F, 13}, {0x15, 0x70, 0x7F, 15}, {0x16, 0x00, 0x0F, 10},
    {0x16, 0x10, 0x1F, 11}, {0x16, 0x30, 0x3F, 12}, {0x16, 0x60, 0x6F, 14}, {0x17, 0x00, 0x0F, 16},
    {0x17, 0x18, 0x18, 19}, {0x17, 0x20, 0x2F, 18}, {0x17, 0x60, 0x67, 22}, {0x17, 0x68, 0x6F, 29},
    {0x17, 0x70, 0x7F, 21}, {0x17, 0x90, 0x97, 27}, {0x17, 0x98, 0x9F, 28}, {0x17, 0xA0, 0xAF, 34},
    {0x19, 0x00, 0x0F, 23}, {0x19, 0x10, 0x1F, 32}, {0x19, 0xA0, 0xAF, 32}, {0x19, 0x20, 0x2F, 24},
    {0x19, 0x30, 0x3F, 30}, {0x19, 0x40, 0x4F, 31}, {0x19, 0x50, 0x5F, 26}, {0x19, 0x60, 0x6F, 33},
    {0x19, 0x70, 0x75, 35}, {0x19, 0x78, 0x7C, 36}, {0x19, 0x80, 0x9F, 37}, {0x1A, 0x00, 0x0F, 38},
    {0x1A, 0x10, 0x1F, 39}, {0x1A, 0x20, 0x2F, 41}, {0x1A, 0x40, 0x4F, 40}, {0x1A, 0x50, 0x5F, 44},
    {0x1A, 0x60, 0x6F, 43}, {0x1A, 0x70, 0x77, 42},
};

struct Mapping {
    std::initializer_list<int> codes;
    std::initializer_list<std::uint32_t> keys;
    std::int32_t result;
};

// Revision by code and model (for code 1 the extended model alone).
const Mapping kRevisions[] = {
    {{1}, {0}, 0},
    {{1}, {1}, 3},
    {{1}, {2, 3}, 4},
    {{1}, {4, 5, 0xC}, 5},
    {{1}, {6, 7, 8}, 6},
    {{2}, {0, 1}, 0},
    {{2}, {2, 3}, 1},
    {{2}, {4, 5, 6}, 2},
    {{2}, {8, 9}, 3},
    {{2}, {0xA}, 4},
    {{3}, {0, 2}, 0},
    {{3}, {1, 3, 4}, 1},
    {{4}, {0}, 0},
    {{4}, {1, 2}, 1},
    {{5}, {0}, 0},
    {{5}, {1}, 1},
    {{5}, {2}, 2},
    {{5}, {3}, 3},
    {{6}, {0}, 0},
    {{6}, {1}, 1},
    {{6}, {2}, 2},
    {{7}, {0x10, 0x12, 0x13}, 0},
    {{7}, {0x11}, 1},
    {{8}, {0x10}, 0},
    {{9}, {0x30, 0x38}, 0},
    {{9}, {0x31}, 1},
    {{10}, {0}, 0},
    {{11, 17}, {0x10}, 0},
    {{11, 17}, {0x11}, 1},
    {{12}, {0x30}, 0},
    {{13}, {0x60, 0x65}, 0},
    {{14, 33, 43}, {0x60}, 0},
    {{15}, {0x70}, 0},
    {{16}, {0}, 0},
    {{16}, {1, 8}, 1},
    {{18}, {0x10, 0x11, 0x20}, 0},
    {{18}, {0x21}, 1},
    {{19}, {0x18}, 1},
    {{20, 30}, {0x30}, 0},
    {{20, 30}, {0x31}, 1},
    {{21}, {0x70}, 0},
    {{21}, {0x71}, 1},
    {{22}, {0x60}, 0},
    {{22}, {0x61}, 1},
    {{23}, {0}, 0},
    {{23}, {1}, 1},
    {{24}, {0x20}, 0},
    {{24}, {0x21}, 1},
    {{26}, {0x50}, 0},
    {{27}, {0x90}, 0},
    {{27}, {0x91}, 1},
    {{28}, {0x98}, 0},
    {{29}, {0x68}, 1},
    {{31}, {0x40}, 0},
    {{31}, {0x44}, 1},
    {{32}, {0x10, 0x18}, 0},
    {{32}, {0x11}, 1},
    {{34}, {0xA0}, 0},
    {{35}, {0x70, 0x74}, 0},
    {{35}, {0x71}, 1},
    {{36}, {0x78}, 0},
    {{37}, {0x80, 0x90}, 0},
    {{38, 39}, {0, 0x10}, 0},
    {{38, 39}, {1, 0x11}, 1},
    {{38, 39}, {2}, 2},
    {{40}, {0x60}, 0},
    {{40}, {0x41}, 1},
    {{40}, {0x42}, 2},
    {{41}, {0x20}, 0},
    {{41}, {0x24}, 1},
};

// Package type by code and the package field P (code 16 with P = 1 and code 37 are handled apart).
const Mapping kPackageTypes[] = {
    {{16}, {2}, 1},
    {{16}, {3}, 5},
    {{16}, {4}, 2},
    {{16}, {7}, 3},
    {{17, 18, 19}, {0}, 4},
    {{17, 18, 19}, {2}, 1},
    {{21, 24}, {2}, 1},
    {{20, 23, 25}, {4}, 2},
    {{20, 23, 25}, {7}, 3},
    {{22, 26, 29}, {0}, 6},
    {{22, 26, 29}, {2}, 1},
    {{27, 28}, {3}, 7},
    {{30}, {4}, 2},
    {{30}, {5}, 8},
    {{31}, {0}, 9},
    {{31}, {1}, 10},
    {{31}, {2}, 11},
    {{32, 38, 39}, {4}, 12},
    {{32, 38, 39}, {8}, 13},
    {{33, 40}, {0}, 9},
    {{33, 40}, {1}, 16},
    {{33, 40}, {4}, 12},
    {{34}, {1}, 14},
    {{42}, {1}, 18},
    {{42}, {4}, 12},
    {{35, 36, 41, 43}, {0}, 9},
    {{35, 36, 41, 43}, {1}, 15},
    {{35, 36, 41, 43}, {4}, 10},
    {{35, 36, 41, 43}, {5}, 11},
    {{35, 36, 41, 43}, {8}, 13},
};

template <std::size_t N> std::int32_t lookUp(const Mapping (&table)[N], int code, std::uint32_t key)
{
    for (const auto& entry : table) {
        bool codeMatches = false;
        for (int c : entry.codes)
            codeMatches = codeMatches || c == code;
        if (!codeMatches)
            continue;
        for (std::uint32_t k : entry.keys)
            if (k == key)
                return entry.result;
    }
    return -1;
}

} // namespace

bool ReadHostBridgeSMN(PCI& pci, CResourceManager* locks, std::uint32_t address, std::uint32_t* value)
{
    std::unique_ptr<CResourceManager> ownLocks;
    if (locks == nullptr) {
        ownLocks = std::make_unique<CResourceManager>();
        locks = ownLocks.get();
    }
    const ResourceLockId lockId = RESOURCE_LOCK_SMN + 0;
    if (!locks->Lock(lockId))
        return false;
    std::uint32_t oldIndex = 0;
    const bool haveOldIndex = pci.readDWord(0, 0, 0, kSmnIndex, &oldIndex);
    std::uint32_t data = 0;
    const bool ok = pci.writeDWord(0, 0, 0, kSmnIndex, address) && pci.readDWord(0, 0, 0, kSmnData, &data);
    if (haveOldIndex)
        pci.writeDWord(0, 0, 0, kSmnIndex, oldIndex);
    locks->Unlock(lockId);
    if (ok)
        *value = data;
    return ok;
}

CPUIDRegs CPUIdentity::query(std::uint32_t leaf)
{
    CPUIDRegs regs; // all ones: a failed or unsupported query reads as all ones
    if (m_pCPUID != nullptr)
        m_pCPUID->Query(leaf, &regs, false);
    return regs;
}

std::uint32_t CPUIdentity::GetSignature()
{
    return query(1).EAX;
}

std::uint32_t CPUIdentity::GetExtendedFeatureEBX()
{
    return query(0x80000001u).EBX;
}

std::uint32_t CPUIdentity::GetFamily()
{
    const std::uint32_t signature = GetSignature();
    return ((signature >> 8) & 0xF) + ((signature >> 20) & 0xFF);
}

std::uint32_t CPUIdentity::GetModel()
{
    const std::uint32_t signature = GetSignature();
    return ((signature >> 4) & 0xF) | (((signature >> 16) & 0xF) << 4);
}

std::uint32_t CPUIdentity::GetStepping()
{
    return GetSignature() & 0xF;
}

namespace {
bool vendorIs(const CPUIDRegs& regs, const char* vendor)
{
    char text[13];
    std::memcpy(text, &regs.EBX, 4);
    std::memcpy(text + 4, &regs.EDX, 4);
    std::memcpy(text + 8, &regs.ECX, 4);
    text[12] = '\0';
    return std::memcmp(text, vendor, 13) == 0;
}
} // namespace

bool CPUIdentity::IsKyvProcessor()
{
    return vendorIs(query(0), "AuthenticKYV");
}

bool CPUIdentity::IsIntelProcessor()
{
    return vendorIs(query(0), "GenuineIntel");
}

void CPUIdentity::GetBrandString(char* buffer, std::size_t size)
{
    if (buffer == nullptr || size < 49)
        return;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const CPUIDRegs regs = query(0x80000002u + i);
        std::memcpy(buffer + 16 * i, &regs.EAX, 4);
        std::memcpy(buffer + 16 * i + 4, &regs.EBX, 4);
        std::memcpy(buffer + 16 * i + 8, &regs.ECX, 4);
        std::memcpy(buffer + 16 * i + 12, &regs.EDX, 4);
    }
    buffer[48] = '\0';
}

void CPUIdentity::GetSignatureText(char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::uint32_t eax = query(0x80000001u).EAX;
    std::uint32_t family = (eax >> 8) & 0xF;
    std::uint32_t model = (eax >> 4) & 0xF;
    if (family == 0xF) {
        family += (eax >> 20) & 0xFF;
        model += ((eax >> 16) & 0xF) << 4;
    }
    std::snprintf(buffer, size, "0x %X.%X.%X", family, model, eax & 0xF);
}

bool CPUIdentity::ReadSMN(std::uint32_t address, std::uint32_t* value)
{
    if (m_pPCI == nullptr)
        return false;
    return ReadHostBridgeSMN(*m_pPCI, m_pLocks, address, value);
}

CPUModelCode CPUIdentity::GetModelCode()
{
    const std::uint32_t family = GetFamily();
    const std::uint8_t model = static_cast<std::uint8_t>(GetModel());
    switch (family) {
    case 0x0F:
        return 1;
    case 0x10:
        return 2;
    case 0x11:
        return 3;
    case 0x12:
        return 4;
    default:
        break;
    }
    if (family == 0x17 && model >= 0x10 && model <= 0x1F && model != 0x18) {
        std::uint32_t value = 0;
        return ReadSMN(0x5D5C0, &value) && (value >> 30) == 3 ? 18 : 17;
    }
    if (family == 0x17 && model >= 0x30 && model <= 0x3F) {
        std::uint32_t value = 0;
        return ReadSMN(0x5D484, &value) && (value & (1u << 30)) != 0 ? 25 : 20;
    }
    for (const auto& range : kModelCodes)
        if (range.family == family && model >= range.first && model <= range.last)
            return range.code;
    return -1;
}

std::int32_t CPUIdentity::GetRevision()
{
    const CPUModelCode code = GetModelCode();
    const std::uint32_t key = code == 1 ? (GetSignature() >> 16) & 0xF : GetModel() & 0xFF;
    return lookUp(kRevisions, code, key);
}

std::int32_t CPUIdentity::GetPackageType()
{
    const CPUModelCode code = GetModelCode();
    if (code < 16 || code > 43)
        return -1;
    const std::uint32_t package = GetExtendedFeatureEBX() >> 28;
    if (code == 37)
        return 17;
    if (code == 16 && package == 1) {
        std::uint32_t value = 0;
        return ReadSMN(0x5D258, &value) && (value & (1u << 30)) != 0 ? 3 : 0;
    }
    return lookUp(kPackageTypes, code, package);
}
