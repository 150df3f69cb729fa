// The PCI vendor and class name tables and the lookup that composes a function's description text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One vendor row: id as assigned by the PCI-SIG, a short name (may be empty) and the full name.
struct PCI_VENTABLE {
    std::uint16_t VenId;
    const char* VenShort;
    const char* VenFull;
};

// One class row, keyed by the (base class, sub-class, programming interface) triple.
struct PCI_CLASS_ENTRY {
    std::uint8_t BaseClass;
    std::uint8_t SubClass;
    std::uint8_t ProgIf;
    const char* Desc;
};

extern const PCI_VENTABLE PciVenTable[];
extern const std::size_t PciVenTableSize;
extern const PCI_CLASS_ENTRY pci_class_list[];
extern const std::size_t pci_class_list_size;

namespace vestrel {

// Replaces description by the vendor's long name when the vendor is known, then appends ", " and the
// class text when the class triple is known. Either step leaves the text as it was when nothing matches.
void GetPCIDeviceDescription(std::uint16_t vendorId, std::uint8_t baseClass, std::uint8_t subClass, std::uint8_t progIf,
                             std::string& description);

} // namespace vestrel
