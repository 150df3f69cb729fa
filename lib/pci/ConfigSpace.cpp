// The configuration-space block model: block list from the capability walks, field access and refresh.
#include "pci/ConfigSpace.h"

#include "access/ToolLog.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"
#include "regdb/Chip.h"

#include <stdexcept>

namespace {

const std::pair<int, const char*> kCapabilityNames[] = {
    {0x01, "PMI_CAP"}, {0x10, "PCIE_CAP"}, {0x05, "MSI_CAP"}, {0x09, "PCI_VENDOR_SPECIFIC_CAP"}};

const std::pair<int, const char*> kExtendedNames[] = {{0x01, "PCIE_ADV_ERR_RPT_ENH_CAP"},
                                                      {0x02, "PCIE_VC_ENH_CAP"},
                                                      {0x03, "PCIE_DEV_SERIAL_NUM_ENH_CAP"},
                                                      {0x04, "PCIE_PWR_BUDGET_ENH_CAP"},
                                                      {0x0B, "PCIE_VENDOR_SPECIFIC_ENH_CAP"},
                                                      {0x15, "PCIE_BAR_ENH_CAP"},
                                                      {0x19, "PCIE_SECONDARY_ENH_CAP"},
                                                      {0x0D, "PCIE_ACS_ENH_CAP"},
                                                      {0x0F, "PCIE_ATS_ENH_CAP"},
                                                      {0x13, "PCIE_PAGE_REQ_ENH_CAP"},
                                                      {0x1B, "PCIE_PASID_ENH_CAP"},
                                                      {0x16, "PCIE_DPA_ENH_CAP"},
                                                      {0x0E, "PCIE_ARI_ENH_CAP"},
                                                      {0x10, "PCIE_SRIOV_ENH_CAP"},
                                                      {0x12, "PCIE_MC_ENH_CAP"},
                                                      {0x18, "PCIE_LTR_ENH_CAP"},
                                                      {0x17, "PCIE_TPH_REQR_ENH_CAP"},
                                                      {0x25, "PCIE_DLF_ENH_CAP"},
                                                      {0x26, "PCIE_PHY_16GT_ENH_CAP"},
                                                      {0x27, "PCIE_MARGINING_ENH_CAP"},
                                                      {0x24, "PCIE_VF_RESIZE_BAR_ENH_CAP"}};

std::uint32_t FieldMask(std::uint32_t start, std::uint32_t end)
{
    const std::uint32_t width = end - start + 1;
    return (width >= 32 || end < start) ? 0xFFFFFFFFu : (1u << width) - 1;
}

} // namespace

PCIE_RegBlock::PCIE_RegBlock(int kind, int id, vestrel::CPCIDevice* device, cBLOCK* definition, std::uint16_t capOffset)
    : m_nID(id), m_nKind(kind), m_pDevice(device), m_pDefinition(definition)
{
    const auto capId = static_cast<std::uint16_t>(id & 0xFFFF);
    if (kind == 1)
        m_pCaps = new vestrel::CPCICaps(device, capId, false);
    else if (kind == 2)
        m_pCaps = new vestrel::CPCIEECaps(device, capId, 0);
    if (m_pCaps && capOffset) {
        m_pCaps->m_nOffset = capOffset;
        m_pCaps->m_bFound = true;
    }
}

PCIE_RegBlock::~PCIE_RegBlock()
{
    delete m_pCaps;
}

std::uint16_t PCIE_RegBlock::GetCapOffset() const
{
    return m_pCaps ? m_pCaps->m_nOffset : 0;
}

std::uint32_t PCIE_RegBlock::ReadReg32(std::uint32_t offset)
{
    if (m_nKind == 0)
        return m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(offset));
    return m_pCaps ? m_pCaps->ReadCapReg32(static_cast<std::uint16_t>(offset)) : 0;
}

void PCIE_RegBlock::WriteReg32(std::uint32_t offset, std::uint32_t value)
{
    if (m_nKind == 0)
        m_pDevice->WritePCIReg32(static_cast<std::uint16_t>(offset), value);
    else if (m_pCaps)
        m_pCaps->WriteCapReg32(static_cast<std::uint16_t>(offset), value);
}

std::uint32_t PCIE_RegBlock::ReadField(std::uint32_t offset, std::uint32_t start, std::uint32_t end)
{
    const std::uint32_t shift = start + 8 * (offset % 4);
    if (shift >= 32)
        return 0;
    return (ReadReg32(offset & ~3u) >> shift) & FieldMask(start, end);
}

std::uint32_t PCIE_RegBlock::WriteOneToClearMask(std::uint32_t alignedOffset)
{
    std::uint32_t mask = 0;
    if (!m_pDefinition)
        return mask;
    for (cREGISTER* reg = m_pDefinition->getFirstRegister(); reg; reg = reg->getNext()) {
        const cOFFSET* at = reg->getFirstOffset();
        if (!at || at->getOffset() < alignedOffset || at->getOffset() >= alignedOffset + 4)
            continue;
        const std::uint32_t base = 8 * (at->getOffset() - alignedOffset);
        for (cFIELD* field = reg->getFirstField(); field; field = field->getNext()) {
            const std::uint32_t access = field->getAttributes();
            if (access != CS_ACCESS_RW1C && access != CS_ACCESS_RW1CS)
                continue;
            for (std::uint32_t bit = field->getLowBit(); bit <= field->getHighBit() && base + bit < 32; ++bit)
                mask |= 1u << (base + bit);
        }
    }
    return mask;
}

void PCIE_RegBlock::WriteField(std::uint32_t offset, std::uint32_t start, std::uint32_t end, std::uint32_t value)
{
    const std::uint32_t aligned = offset & ~3u;
    const std::uint32_t shift = start + 8 * (offset % 4);
    if (shift >= 32)
        return;
    const std::uint32_t mask = FieldMask(start, end) << shift;
    // Write-1-to-clear bits that read as set would be cleared by writing them back: they go out as 0,
    // except those of the field being written, whose value the caller chose.
    const std::uint32_t keep = WriteOneToClearMask(aligned) & ~mask;
    std::uint32_t dword = ReadReg32(aligned);
    dword = (dword & ~mask & ~keep) | ((value << shift) & mask);
    WriteReg32(aligned, dword);
}

void PCIE_RegBlock::RefreshFields()
{
    if (!m_pDefinition)
        return;
    // Each aligned dword is read once per refresh and every field in it is taken from that value: a
    // configuration read can cost tens of microseconds, and reads have no side effects to repeat.
    std::uint32_t cachedOffset = 0xFFFFFFFFu, cached = 0;
    for (cREGISTER* reg = m_pDefinition->getFirstRegister(); reg; reg = reg->getNext()) {
        const cOFFSET* at = reg->getFirstOffset();
        const std::uint32_t offset = at ? at->getOffset() : 0;
        if ((offset & ~3u) != cachedOffset) {
            cachedOffset = offset & ~3u;
            cached = ReadReg32(cachedOffset);
        }
        for (cFIELD* field = reg->getFirstField(); field; field = field->getNext()) {
            const std::uint32_t shift = field->getLowBit() + 8 * (offset % 4);
            field->setValue(shift >= 32 ? 0 : (cached >> shift) & FieldMask(field->getLowBit(), field->getHighBit()));
        }
    }
}

void PCIE_RegBlock::ReadBlock()
{
    if (m_pDefinition) {
        RefreshFields();
        return;
    }
    // One row per read: the rows describe the block as it is now, not every read made so far.
    m_RawRows.clear();
    const std::uint32_t header = ReadReg32(0);
    if (m_nKind == 1)
        m_RawRows.push_back({header & 0xFF, (header >> 8) & 0xFF});
    else if (m_nKind == 2)
        m_RawRows.push_back({header & 0xFFFF, (header >> 16) & 0xF, header >> 20});
}

PCIE_ConfigSpace::~PCIE_ConfigSpace()
{
    Clear();
}

void PCIE_ConfigSpace::Clear()
{
    for (PCIE_RegBlock* block : m_Blocks)
        delete block;
    m_Blocks.clear();
}

void PCIE_ConfigSpace::Append(int kind, int id, const std::string& name, std::uint16_t offset)
{
    cBLOCK* definition = m_pChip->findBlock(name.c_str());
    m_Blocks.push_back(new PCIE_RegBlock(kind, id, m_pDevice, definition, offset));
}

void PCIE_ConfigSpace::LoadBlocks()
{
    if (!m_pDevice)
        throw std::runtime_error("PCIE_ConfigSpace::LoadBlocks - No device specified.");
    if (!m_pChip)
        throw std::runtime_error("PCIE_ConfigSpace::LoadBlocks - No config space definitino specified.");
    CToolLog& log = CToolLog::Instance();

    const std::uint8_t headerType = m_pDevice->GetHeaderType();
    Append(0, 0, headerType == 1 ? "PCIE_HEADER_TYPE_1" : "PCIE_HEADER_TYPE_0", 0);
    if (!((m_pDevice->ReadPCIReg32(0x04) >> 20) & 1))
        throw std::runtime_error("PCIE_ConfigSpace::LoadBlocks - capabilities list not present");

    // The two low bits of list pointers are reserved and masked, as the capability objects do.
    std::uint32_t pointer = m_pDevice->ReadPCIReg32(0x34) & 0xFC;
    std::uint32_t id = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(pointer)) & 0xFF;
    const auto invalid = [&](std::uint32_t p) {
        log.Warning << "LoadBlock() - CapID pointer = " << std::dec << p << " is invalid" << std::endl;
        throw std::runtime_error("PCIE_ConfigSpace::LoadBlocks - encountered capability block pointer less than 64");
    };
    if (pointer < 0x40)
        invalid(pointer);
    for (int visited = 0; id != 0 && visited < 47; ++visited) {
        log.Debug << "Found pcie cap CAPS_ID = 0x" << std::hex << id << ", Cap Ptr = 0x" << pointer << std::endl;
        Append(1, static_cast<int>(id), GetBlockName(1, static_cast<int>(id)), static_cast<std::uint16_t>(pointer));
        if (pointer < 0x40)
            invalid(pointer);
        const std::uint32_t next = (m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(pointer)) >> 8) & 0xFC;
        const std::uint32_t nextId = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(next)) & 0xFF;
        if (next == pointer) {
            log.Error << "PCIE_ConfigSpace::LoadBlocks - CAP PTR does not change, something is wrong!" << std::endl;
            break;
        }
        if (next == 0 || nextId == 0)
            break;
        pointer = next;
        id = nextId;
    }

    // Extended capabilities: every id but 0 (nothing there) and FFFFh (nothing answers) is a block, so
    // capabilities newer than the name tables are shown as unknown blocks rather than hiding the rest.
    std::uint32_t offset = 0x100;
    std::uint32_t header = m_pDevice->ReadPCIReg32(0x100);
    for (int visited = 0; visited < 959; ++visited) {
        const std::uint32_t extId = header & 0xFFFF;
        if (extId == 0 || extId == 0xFFFF)
            return;
        Append(2, static_cast<int>(extId), GetBlockName(2, static_cast<int>(extId)),
               static_cast<std::uint16_t>(offset));
        const std::uint32_t next = header >> 20;
        if (next == 0)
            return;
        if (next == offset) {
            log.Error << " caps_ptr STUCK, unexpected condition, exiting loop" << std::endl;
            return;
        }
        offset = next;
        header = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(offset));
    }
}

void PCIE_ConfigSpace::ReadBlocks()
{
    for (PCIE_RegBlock* block : m_Blocks)
        block->ReadBlock();
}

void PCIE_ConfigSpace::RefreshBlocks()
{
    for (PCIE_RegBlock* block : m_Blocks)
        block->RefreshFields();
}

std::string PCIE_ConfigSpace::GetBlockName(int kind, int id)
{
    if (kind == 0)
        return "PCIE_HEADER";
    if (kind == 1) {
        for (const auto& [capId, name] : kCapabilityNames)
            if (capId == id)
                return name;
    } else if (kind == 2) {
        for (const auto& [capId, name] : kExtendedNames)
            if (capId == id)
                return name;
    }
    return "Unknown Block";
}

bool PCIE_ConfigSpace::GetBlockKind(const std::string& name, int& kind, int& id)
{
    if (name == "PCIE_HEADER") {
        kind = 0;
        id = 0;
        return true;
    }
    for (const auto& [capId, text] : kCapabilityNames) {
        if (name == text) {
            kind = 1;
            id = capId;
            return true;
        }
    }
    for (const auto& [capId, text] : kExtendedNames) {
        if (name == text) {
            kind = 2;
            id = capId;
            return true;
        }
    }
    return false;
}
