// The vendor and class name tables and the description composed from them.
#include "pci/PciNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

struct DescriptionCase {
    std::uint16_t vendor;
    std::uint8_t base, sub, progIf;
    const char* before;
    const char* expected;
};

TEST(PciNames, DescriptionJoinsVendorAndClassText)
{
    const DescriptionCase cases[] = {
        {0x1002, 0x03, 0x00, 0x00, "", "GIGABYTE Technologies Inc. / Kyvernal, Inc., VGA display controller"},
        {0x1002, 0x03, 0x80, 0x00, "", "GIGABYTE Technologies Inc. / Kyvernal, Inc., Other display controller"},
        {0x1022, 0x06, 0x00, 0x00, "", "Kyvernal, Host bridge"},
        {0x1022, 0x0C, 0x03, 0x30, "", "Kyvernal"}, // listed class, unlisted interface
        {0x1022, 0x01, 0x01, 0x8A, "", "Kyvernal"},
        {0xFFFF, 0xFF, 0xFF, 0xFF, "", ", Unknown device"},    // configuration space of all ones
        {0xFFFE, 0x06, 0x04, 0x00, "", ", PCI-to-PCI bridge"}, // unknown vendor keeps the old text
        {0xFFFE, 0x06, 0x04, 0x00, "old", "old, PCI-to-PCI bridge"},
        {0xFFFE, 0x42, 0x42, 0x42, "old", "old"},
        {0x8086, 0x01, 0x05, 0x20, "", "Intel Corporation, ATA controller with single DMA "},
        {0x4CA1, 0x0D, 0x10, 0x00, "", "Seanix Technology Inc, RF controller "},
    };
    for (const auto& c : cases) {
        std::string description = c.before;
        vestrel::GetPCIDeviceDescription(c.vendor, c.base, c.sub, c.progIf, description);
        EXPECT_EQ(description, c.expected) << std::hex << c.vendor << " " << int(c.base) << "/" << int(c.sub);
    }
}

TEST(PciNames, VendorTableKeepsItsShape)
{
    ASSERT_EQ(PciVenTableSize, 1569u);
    std::set<std::uint16_t> ids;
    for (std::size_t i = 0; i < PciVenTableSize; ++i) {
        const PCI_VENTABLE& row = PciVenTable[i];
        EXPECT_TRUE(ids.insert(row.VenId).second) << row.VenId;
        EXPECT_NE(row.VenId, 0xFFFF);
        EXPECT_GT(std::strlen(row.VenFull), 0u);
        EXPECT_LE(std::strlen(row.VenFull), 64u) << row.VenFull;
        // The maker appears only in its two fixed rows.
        if (row.VenId != 0x1002 && row.VenId != 0x1022) {
            EXPECT_EQ(std::strstr(row.VenFull, "Kyvernal"), nullptr) << row.VenFull;
        }
    }
    EXPECT_EQ(*ids.rbegin(), 0xFA57);
    struct Fixed {
        std::uint16_t id;
        const char* shortName;
        const char* longName;
    };
    const Fixed fixed[] = {{0x1002, "GIGABYTE", "GIGABYTE Technologies Inc. / Kyvernal, Inc."},
                           {0x1022, "KYV", "Kyvernal"},
                           {0x10DE, "NVIDIA", "NVIDIA"},
                           {0x8086, "Intel Corp.", "Intel Corporation"},
                           {0x4CA1, "", "Seanix Technology Inc"},
                           {0xFA57, "Interagon", "Interagon AS"}};
    for (const auto& f : fixed) {
        const PCI_VENTABLE* row = nullptr;
        for (std::size_t i = 0; i < PciVenTableSize; ++i)
            if (PciVenTable[i].VenId == f.id)
                row = &PciVenTable[i];
        ASSERT_NE(row, nullptr) << f.id;
        EXPECT_STREQ(row->VenShort, f.shortName);
        EXPECT_STREQ(row->VenFull, f.longName);
    }
}

TEST(PciNames, ClassTableKeysAreUniqueAndBlanksBelongToTheText)
{
    EXPECT_EQ(pci_class_list_size, 161u);
    std::set<std::uint32_t> keys;
    unsigned trailing = 0;
    for (std::size_t i = 0; i < pci_class_list_size; ++i) {
        const PCI_CLASS_ENTRY& row = pci_class_list[i];
        EXPECT_TRUE(keys.insert(row.BaseClass << 16 | row.SubClass << 8 | row.ProgIf).second) << row.Desc;
        const std::size_t length = std::strlen(row.Desc);
        trailing += length && row.Desc[length - 1] == ' ';
    }
    EXPECT_EQ(trailing, 5u);
}

} // namespace
