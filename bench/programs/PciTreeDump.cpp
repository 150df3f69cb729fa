// pci_tree_dump: the whole PCI tree of this machine with every capability and extended capability and
// every described field, printed as a tree dump, read through sysfs read-only. The benchmarks run it as
// a whole process against `lspci -vvv`.
#include "../../tests/pci/ReadOnlySysfsPlatform.h"

#include "access/ToolLog.h"
#include "pci/ConfigSnapshot.h"
#include "pci/ConfigSpace.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "regdb/Chip.h"

#include <cstdio>
#include <exception>
#include <string>

int main()
{
    CToolLog::SetTargetPath("/tmp/halvex-pci-tree-dump-");
    CToolLog::Instance().SetLevel(0);
    hvx::platform::Platform::install(std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>());
    cCHIP chip;
    LoadConfigSpaceDescription(&chip, BuiltInConfigSpaceDescription());

    std::string out;
    char line[256];
    // The whole tree is one enumeration pass: each function's space is read once.
    vestrel::CConfigSnapshotPass pass;
    for (vestrel::CPCIDevice* device : vestrel::CPCIDeviceManager::Instance().GetDeviceList()) {
        std::snprintf(line, sizeof line, "%04x:%02x:%02x.%x %04x:%04x %s\n", device->m_nSegment, device->m_nBus,
                      device->m_nDevice, device->m_nFunction, device->GetVendorID(), device->GetDeviceID(),
                      device->m_sDescription.c_str());
        out += line;
        PCIE_ConfigSpace space;
        space.SetDefinition(&chip);
        space.SetDevice(device);
        try {
            space.LoadBlocks();
        } catch (const std::exception&) {
        }
        space.ReadBlocks();
        for (PCIE_RegBlock* block : space.GetBlocks()) {
            std::snprintf(line, sizeof line, "\t%s @%03x\n",
                          PCIE_ConfigSpace::GetBlockName(block->m_nKind, block->m_nID).c_str(), block->GetCapOffset());
            out += line;
            if (!block->m_pDefinition)
                continue;
            for (cREGISTER* reg = block->m_pDefinition->getFirstRegister(); reg; reg = reg->getNext()) {
                for (cFIELD* field = reg->getFirstField(); field; field = field->getNext()) {
                    std::snprintf(line, sizeof line, "\t\t%s.%s=%x\n", reg->getName(), field->getName(),
                                  field->getValue());
                    out += line;
                }
            }
        }
        vestrel::CPCIECaps pcie(device);
        if (pcie.m_bFound) {
            std::snprintf(line, sizeof line, "\tLnkSta %04x\n", pcie.GetLinkStatus());
            out += line;
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fprintf(stderr, "%zu functions, %zu block reads\n",
                 vestrel::CPCIDeviceManager::Instance().GetDeviceList().size(), pass.BlockReads());
    return 0;
}
