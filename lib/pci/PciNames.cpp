// The compiled-in PCI name tables and the description lookup over them.
#include "pci/PciNames.h"

// The class table is filled first, then the vendor table (both are constant-initialised).
const PCI_CLASS_ENTRY pci_class_list[] = {
#include "pci/PciClassTable.inc"
};
const std::size_t pci_class_list_size = sizeof(pci_class_list) / sizeof(pci_class_list[0]);

const PCI_VENTABLE PciVenTable[] = {
#include "pci/PciVendorTable.inc"
};
const std::size_t PciVenTableSize = sizeof(PciVenTable) / sizeof(PciVenTable[0]);

namespace vestrel {

void GetPCIDeviceDescription(std::uint16_t vendorId, std::uint8_t baseClass, std::uint8_t subClass, std::uint8_t progIf,
                             std::string& description)
{
    for (std::size_t i = 0; i < PciVenTableSize; ++i) {
        if (PciVenTable[i].VenId == vendorId) {
            description = PciVenTable[i].VenFull;
            break;
        }
    }
    for (std::size_t i = 0; i < pci_class_list_size; ++i) {
        const PCI_CLASS_ENTRY& row = pci_class_list[i];
        if (row.BaseClass == baseClass && row.SubClass == subClass && row.ProgIf == progIf) {
            description = description + ", " + row.Desc;
            break;
        }
    }
}

} // namespace vestrel
