// Tests of the CPU identification tables, with scripted CPUID answers and a scripted host-bridge SMN pair.
#include "access/CPUIdentification.h"

#include "access/PciAccess.h"
#include "access/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// CPUID answers by leaf; unlisted leaves leave the record alone.
class ScriptedCpuid : public CPUID {
public:
    void SetCPU(const std::int32_t*) override {}
    bool IsAvailable() override { return true; }
    bool Query(std::uint32_t leaf, CPUIDRegs* regs, bool) override
    {
        if (fail)
            return false;
        auto it = leaves.find(leaf);
        if (it != leaves.end())
            *regs = it->second;
        return true;
    }

    static std::uint32_t signature(unsigned family, unsigned model, unsigned stepping)
    {
        const unsigned base = family >= 0xF ? 0xF : family;
        const unsigned extended = family >= 0xF ? family - 0xF : 0;
        return stepping | (model & 0xF) << 4 | base << 8 | ((model >> 4) & 0xF) << 16 | extended << 20;
    }
    void processor(unsigned family, unsigned model, unsigned package = 0)
    {
        leaves[1].EAX = signature(family, model, 2);
        leaves[0x80000001u].EAX = signature(family, model, 2);
        leaves[0x80000001u].EBX = package << 28;
    }

    std::map<std::uint32_t, CPUIDRegs> leaves;
    bool fail = false;
};

// Configuration space of 00:00.0 with the SMN index/data pair at 0xE0/0xE4 in front of a register map.
class HostBridgePci : public PCI {
public:
    bool readDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint32_t* value) override
    {
        return readDWordEx(0, bus, device, function, offset, value);
    }
    bool writeDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                    std::uint32_t value) override
    {
        return writeDWordEx(0, bus, device, function, offset, value);
    }
    bool readDWordEx(std::uint16_t, std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint16_t offset,
                     std::uint32_t* value) override
    {
        if (bus != 0 || device != 0 || function != 0 || fail)
            return false;
        if (offset == 0xE0)
            *value = index;
        else if (offset == 0xE4)
            *value = smn.count(index) ? smn[index] : 0;
        else
            return false;
        return true;
    }
    bool writeDWordEx(std::uint16_t, std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint16_t offset,
                      std::uint32_t value) override
    {
        if (bus != 0 || device != 0 || function != 0 || offset != 0xE0 || fail)
            return false;
        index = value;
        indexWrites.push_back(value);
        return true;
    }
    bool readConfig(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t* v) override
    {
        return readDWord(b, d, f, o, v);
    }
    bool writeConfig(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t v) override
    {
        return writeDWord(b, d, f, o, v);
    }
    bool readByte(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*) override { return false; }
    bool writeByte(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return false; }
    bool readWord(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t*) override { return false; }
    bool writeWord(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t) override { return false; }
    bool readByteEx(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t*) override
    {
        return false;
    }
    bool writeByteEx(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t) override
    {
        return false;
    }
    bool readWordEx(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t*) override
    {
        return false;
    }
    bool writeWordEx(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t) override
    {
        return false;
    }
    bool deviceExists(std::uint8_t, std::uint8_t, std::uint8_t) override { return true; }
    bool deviceExistsEx(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return true; }

    std::uint32_t index = 0x12340000;
    std::map<std::uint32_t, std::uint32_t> smn;
    std::vector<std::uint32_t> indexWrites;
    bool fail = false;
};

class CPUIdentificationTest : public ::testing::Test {
protected:
    void SetUp() override { CResourceManager::m_bDisabled = true; } // the lock itself is tested elsewhere
    void TearDown() override { CResourceManager::m_bDisabled = false; }

    ScriptedCpuid m_cpuid;
    HostBridgePci m_pci;
    CResourceManager m_locks;
    CPUIdentity m_identity{&m_cpuid, &m_pci, &m_locks};
};

TEST_F(CPUIdentificationTest, FamilyModelAndCodeForEveryGroup)
{
    struct Case {
        unsigned family, model;
        CPUModelCode code;
    } cases[] = {
        {0x0F, 0x41, 1},  {0x10, 0x02, 2},  {0x11, 0x03, 3},  {0x12, 0x01, 4},  {0x13, 0x00, -1}, {0x14, 0x02, 5},
        {0x14, 0x10, 8},  {0x15, 0x02, 6},  {0x15, 0x13, 7},  {0x15, 0x30, 9},  {0x15, 0x65, 13}, {0x15, 0x70, 15},
        {0x15, 0x20, -1}, {0x16, 0x00, 10}, {0x16, 0x1F, 11}, {0x16, 0x30, 12}, {0x16, 0x60, 14}, {0x17, 0x01, 16},
        {0x17, 0x18, 19}, {0x17, 0x11, 17}, {0x17, 0x20, 18}, {0x17, 0x31, 20}, {0x17, 0x60, 22}, {0x17, 0x68, 29},
        {0x17, 0x71, 21}, {0x17, 0x90, 27}, {0x17, 0x98, 28}, {0x17, 0xA0, 34}, {0x17, 0x40, -1}, {0x18, 0x00, -1},
        {0x19, 0x01, 23}, {0x19, 0x11, 32}, {0x19, 0xA0, 32}, {0x19, 0x21, 24}, {0x19, 0x30, 30}, {0x19, 0x44, 31},
        {0x19, 0x50, 26}, {0x19, 0x61, 33}, {0x19, 0x75, 35}, {0x19, 0x76, -1}, {0x19, 0x78, 36}, {0x19, 0x7D, -1},
        {0x19, 0x90, 37}, {0x1A, 0x02, 38}, {0x1A, 0x11, 39}, {0x1A, 0x24, 41}, {0x1A, 0x30, -1}, {0x1A, 0x42, 40},
        {0x1A, 0x50, 44}, {0x1A, 0x60, 43}, {0x1A, 0x77, 42}, {0x1A, 0x78, -1}, {0x1B, 0x00, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "family " << c.family << " model " << c.model);
        m_cpuid.processor(c.family, c.model);
        EXPECT_EQ(m_identity.GetFamily(), c.family);
        EXPECT_EQ(m_identity.GetModel(), c.model);
        EXPECT_EQ(m_identity.GetStepping(), 2u);
        EXPECT_EQ(m_identity.GetModelCode(), c.code);
    }
}

TEST_F(CPUIdentificationTest, SmnDecidedCodesAndPackageTypes)
{
    struct Case {
        unsigned family, model, package;
        std::uint32_t address, value;
        CPUModelCode code;
        std::int32_t packageType;
    } cases[] = {
        {0x17, 0x11, 2, 0x5D5C0, 0xC0000000, 18, 1}, {0x17, 0x11, 0, 0x5D5C0, 0x80000000, 17, 4},
        {0x17, 0x31, 4, 0x5D484, 0x40000000, 25, 2}, {0x17, 0x31, 7, 0x5D484, 0x00000000, 20, 3},
        {0x17, 0x01, 1, 0x5D258, 0x40000000, 16, 3}, {0x17, 0x01, 1, 0x5D258, 0x00000000, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.model << " " << c.value);
        m_pci.smn = {{c.address, c.value}};
        m_pci.indexWrites.clear();
        m_cpuid.processor(c.family, c.model, c.package);
        EXPECT_EQ(m_identity.GetModelCode(), c.code);
        EXPECT_EQ(m_identity.GetPackageType(), c.packageType);
        // Every SMN read puts the index the pair held back.
        EXPECT_EQ(m_pci.index, 0x12340000u);
        ASSERT_FALSE(m_pci.indexWrites.empty());
        EXPECT_EQ(m_pci.indexWrites.back(), 0x12340000u);
    }

    // A pair that cannot be reached falls back to the table's answer.
    m_pci.fail = true;
    m_pci.smn = {{0x5D5C0, 0xC0000000}, {0x5D484, 0x40000000}};
    m_cpuid.processor(0x17, 0x11);
    EXPECT_EQ(m_identity.GetModelCode(), 17);
    m_cpuid.processor(0x17, 0x31);
    EXPECT_EQ(m_identity.GetModelCode(), 20);
    CPUIdentity withoutPci(&m_cpuid);
    EXPECT_EQ(withoutPci.GetModelCode(), 20);
}

TEST_F(CPUIdentificationTest, RevisionAndPackageTables)
{
    struct Case {
        unsigned family, model, package;
        std::int32_t revision, packageType;
    } cases[] = {
        {0x0F, 0x41, 0, 5, -1}, // code 1 looks at the extended model alone (4)
        {0x0F, 0x6B, 0, 6, -1},  {0x10, 0x0A, 0, 4, -1},  {0x11, 0x03, 0, 1, -1}, {0x14, 0x03, 0, 3, -1},
        {0x15, 0x11, 0, 1, -1},  {0x17, 0x08, 3, 1, 5},   {0x17, 0x18, 2, 1, 1},  {0x17, 0x71, 2, 1, 1},
        {0x17, 0x61, 0, 1, 6},   {0x17, 0x91, 3, 1, 7},   {0x17, 0x68, 2, 1, 1},  {0x19, 0x01, 4, 1, 2},
        {0x19, 0x21, 2, 1, 1},   {0x19, 0x31, 5, 1, 8},   {0x19, 0x44, 2, 1, 11}, {0x19, 0x11, 8, 1, 13},
        {0x19, 0x60, 1, 0, 16},  {0x19, 0x74, 5, 0, 11},  {0x19, 0x78, 8, 0, 13}, {0x19, 0x90, 9, 0, 17},
        {0x1A, 0x11, 4, 1, 12},  {0x1A, 0x02, 8, 2, 13},  {0x1A, 0x41, 1, 1, 16}, {0x1A, 0x24, 4, 1, 10},
        {0x1A, 0x70, 1, -1, 18}, {0x1A, 0x50, 4, -1, -1}, {0x1A, 0x60, 0, 0, 9},  {0x19, 0x02, 4, -1, 2},
        {0x19, 0x01, 3, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "family " << c.family << " model " << c.model);
        m_cpuid.processor(c.family, c.model, c.package);
        EXPECT_EQ(m_identity.GetRevision(), c.revision);
        EXPECT_EQ(m_identity.GetPackageType(), c.packageType);
    }
}

TEST_F(CPUIdentificationTest, VendorBrandAndSignatureText)
{
    auto vendor = [this](const char* text) {
        CPUIDRegs regs;
        std::memcpy(&regs.EBX, text, 4);
        std::memcpy(&regs.EDX, text + 4, 4);
        std::memcpy(&regs.ECX, text + 8, 4);
        m_cpuid.leaves[0] = regs;
    };
    vendor("AuthenticKYV");
    EXPECT_TRUE(m_identity.IsKyvProcessor());
    EXPECT_FALSE(m_identity.IsIntelProcessor());
    vendor("GenuineIntel");
    EXPECT_TRUE(m_identity.IsIntelProcessor());
    EXPECT_FALSE(m_identity.IsKyvProcessor());

    const char brand[49] = "Simulated 16-Core Processor                     ";
    for (std::uint32_t i = 0; i < 3; ++i)
        std::memcpy(&m_cpuid.leaves[0x80000002u + i], brand + 16 * i, 16);
    char text[64];
    std::memset(text, 'x', sizeof text);
    m_identity.GetBrandString(text, sizeof text);
    EXPECT_STREQ(text, brand);
    m_identity.GetBrandString(nullptr, 64);

    // Extended fields count only for base family 0xF in the text.
    m_cpuid.leaves[0x80000001u].EAX = ScriptedCpuid::signature(0x19, 0x21, 0);
    m_identity.GetSignatureText(text, sizeof text);
    EXPECT_STREQ(text, "0x 19.21.0");
    m_cpuid.leaves[0x80000001u].EAX = 0x00A50612; // base family 6 with extended fields set
    m_identity.GetSignatureText(text, sizeof text);
    EXPECT_STREQ(text, "0x 6.1.2");
}

TEST_F(CPUIdentificationTest, FailedQueriesReadAsAllOnes)
{
    m_cpuid.fail = true;
    EXPECT_EQ(m_identity.GetSignature(), 0xFFFFFFFFu);
    EXPECT_EQ(m_identity.GetFamily(), 0x10Eu);
    EXPECT_EQ(m_identity.GetModelCode(), -1);
    EXPECT_EQ(m_identity.GetRevision(), -1);
    EXPECT_EQ(m_identity.GetPackageType(), -1);
}

} // namespace
