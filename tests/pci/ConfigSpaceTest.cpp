// The configuration-space description loader and the block model over simulated functions.
#include "pci/ConfigSpace.h"
#include "PciSim.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCIDevice.h"
#include "regdb/Chip.h"

#include <stdexcept>

namespace hvx::test::pci {
namespace {

std::string LoadError(const char* text)
{
    cCHIP chip;
    try {
        LoadConfigSpaceDescription(&chip, text);
    } catch (const std::exception& error) {
        EXPECT_EQ(chip.findBlock("A"), nullptr);
        return error.what();
    }
    return "loaded";
}

TEST(ConfigSpaceDescription, LoaderReadsElementsAttributesAndTexts)
{
    const char* text = R"(<?xml version="1.0"?>
<block name="test">
  <regblock name="A"><register name="R0" offset="0x12" size="16">
      <field name="F0" startBit="0" endBit="3" valueType="alpha" access="RW1C">  several
         indented   lines </field>
      <field name="F1" startBit="4" endBit="15" valueType="num" access="rw"/>
      <field name="F2" startBit="0" endBit="1" valueType="alpha" access="HWINIT">
        <alpha value="0x1" name="one"/><alpha value="2" name="two"/></field>
      <field name="F3" valueType="odd" access="RSVD"/>
    </register>
    <register name="R1" offset="0X12" size="32"/><register name="R2" offset="18" size="8"/><register/>
  </regblock>
  <regblock name="A"/>
  <other/>
</block>)";
    cCHIP chip;
    ASSERT_TRUE(LoadConfigSpaceDescription(&chip, text));
    cBLOCK* block = chip.findBlock("A");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->getDescription() == nullptr || *block->getDescription() == 0);
    ASSERT_NE(block->getNext(), nullptr); // two blocks of one name
    cREGISTER* r0 = block->getFirstRegister();
    ASSERT_NE(r0, nullptr);
    EXPECT_EQ(r0->getFirstOffset()->getOffset(), 18u);
    EXPECT_EQ(r0->getNext()->getFirstOffset()->getOffset(), 18u);
    EXPECT_EQ(r0->getNext()->getNext()->getFirstOffset()->getOffset(), 18u);
    cFIELD* f0 = r0->getFirstField();
    EXPECT_STREQ(f0->getDescription(), "several indented lines");
    EXPECT_EQ(f0->getType(), 2u);
    EXPECT_EQ(f0->getAttributes(), static_cast<std::uint32_t>(CS_ACCESS_RW1C));
    EXPECT_EQ(f0->getAlphaTable()->getWidth(), 4u);
    EXPECT_EQ(f0->getRegister(), r0);
    cFIELD* f1 = f0->getNext();
    EXPECT_EQ(f1->getType(), 1u);
    EXPECT_EQ(f1->getAttributes(), 0u); // keywords are compared with their case
    cFIELD* f2 = f1->getNext();
    EXPECT_STREQ(f2->getAlphaTable()->getAlpha(1), "one");
    EXPECT_STREQ(f2->getAlphaTable()->getAlpha(2), "two");
    EXPECT_EQ(f2->getAttributes(), static_cast<std::uint32_t>(CS_ACCESS_HWINIT));
    cFIELD* f3 = f2->getNext(); // missing attributes read as empty and 0
    EXPECT_EQ(f3->getType(), 0u);
    EXPECT_EQ(f3->getLowBit(), 0u);
}

TEST(ConfigSpaceDescription, LoadFailuresLeaveTheChipAlone)
{
    EXPECT_EQ(LoadError("<root><regblock name=\"A\"/></root>"), "No block defined.");
    EXPECT_EQ(LoadError("<block><regblock name=\"A\"><register name=\"R\" "),
              "XML text: Unable to load. Error reading Attributes.");
    cCHIP chip;
    try {
        LoadConfigSpaceDescriptionFile(&chip, "/nonexistent/pcie.xml");
        FAIL() << "loaded";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind("/nonexistent/pcie.xml: Unable to load. ", 0), 0u) << error.what();
    }
}

TEST(ConfigSpaceDescription, BuiltInDescriptionCoversEveryNamedBlock)
{
    cCHIP chip;
    ASSERT_TRUE(LoadConfigSpaceDescription(&chip, BuiltInConfigSpaceDescription()));
    unsigned blocks = 0, registers = 0;
    for (cBLOCK* block = chip.findBlock("PCIE_HEADER_TYPE_0"); block; block = block->getNext()) {
        ++blocks;
        int kind = 0, id = 0;
        const std::string name = block->getName();
        EXPECT_TRUE(name.rfind("PCIE_HEADER_TYPE_", 0) == 0 || PCIE_ConfigSpace::GetBlockKind(name, kind, id)) << name;
        for (cREGISTER* reg = block->getFirstRegister(); reg; reg = reg->getNext()) {
            ++registers;
            // Every bit of a register belongs to exactly one field.
            std::uint64_t covered = 0;
            for (cFIELD* field = reg->getFirstField(); field; field = field->getNext()) {
                ASSERT_LE(field->getHighBit(), reg->getSize() - 1) << name << "." << reg->getName();
                const std::uint64_t bits =
                    ((std::uint64_t(2) << field->getHighBit()) - 1) & ~((std::uint64_t(1) << field->getLowBit()) - 1);
                EXPECT_EQ(covered & bits, 0u) << name << "." << reg->getName() << "." << field->getName();
                covered |= bits;
                EXPECT_NE(field->getAttributes(), 0u) << field->getName();
            }
            EXPECT_EQ(covered, (std::uint64_t(1) << reg->getSize()) - 1) << name << "." << reg->getName();
        }
    }
    EXPECT_EQ(blocks, 27u);
    EXPECT_EQ(registers, 257u);
    const std::string text = BuiltInConfigSpaceDescription();
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(text, hvx::test::readFile(hvx::test::sourceDir() + "/lib/pci/pcie_cs_definition.xml"));
}

TEST(ConfigSpaceNames, BlockNamesAndKinds)
{
    EXPECT_EQ(PCIE_ConfigSpace::GetBlockName(2, 0x0B), "PCIE_VENDOR_SPECIFIC_ENH_CAP");
    EXPECT_EQ(PCIE_ConfigSpace::GetBlockName(1, 0x11), "Unknown Block");
    EXPECT_EQ(PCIE_ConfigSpace::GetBlockName(0, 7), "PCIE_HEADER");
    int kind = -1, id = -1;
    EXPECT_TRUE(PCIE_ConfigSpace::GetBlockKind("PCIE_SRIOV_ENH_CAP", kind, id));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(id, 0x10);
    EXPECT_TRUE(PCIE_ConfigSpace::GetBlockKind("PCIE_CAP", kind, id));
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(PCIE_ConfigSpace::GetBlockKind("Unknown Block", kind, id));
}

class ConfigSpaceTest : public PciSimTest {
protected:
    void SetUp() override
    {
        PciSimTest::SetUp();
        LoadConfigSpaceDescription(&m_chip, BuiltInConfigSpaceDescription());
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (PCIE_RegBlock* block : m_space.GetBlocks())
            names.push_back(block->m_pDefinition ? block->m_pDefinition->getName()
                                                 : PCIE_ConfigSpace::GetBlockName(block->m_nKind, block->m_nID));
        return names;
    }
    cCHIP m_chip;
    PCIE_ConfigSpace m_space;
};

TEST_F(ConfigSpaceTest, BlocksFollowTheWalksAndTwinCapabilitiesKeepTheirOffsets)
{
    auto& f = Fn(0, 4, 0).ids(0x1234, 0x0050).classCode(0x020000);
    CapList(f, 0x40);
    Cap(f, 0x40, 0x09, 0x50); // two vendor-specific capabilities
    f.set8(0x42, 0x0C);
    Cap(f, 0x50, 0x09, 0x60);
    f.set8(0x52, 0x08);
    Cap(f, 0x60, 0x11, 0x70); // MSI-X: not described
    PcieCap(f, 0x70, 0, 0);
    ExtCap(f, 0x100, 0x0001, 0x140);
    ExtCap(f, 0x140, 0x002F, 0x160); // newer than the tables: a block of its own
    ExtCap(f, 0x160, 0x000E, 0);
    Install();
    vestrel::CPCIDeviceType0 device(0, 0, 4, 0);
    m_space.SetDefinition(&m_chip);
    m_space.SetDevice(&device);
    m_space.LoadBlocks();
    const std::vector<std::string> expected = {
        "PCIE_HEADER_TYPE_0", "PCI_VENDOR_SPECIFIC_CAP",  "PCI_VENDOR_SPECIFIC_CAP", "Unknown Block",
        "PCIE_CAP",           "PCIE_ADV_ERR_RPT_ENH_CAP", "Unknown Block",           "PCIE_ARI_ENH_CAP"};
    EXPECT_EQ(Names(), expected);
    const auto& blocks = m_space.GetBlocks();
    EXPECT_EQ(blocks[1]->GetCapOffset(), 0x40);
    EXPECT_EQ(blocks[2]->GetCapOffset(), 0x50);
    m_space.ReadBlocks();
    m_space.ReadBlocks();
    cFIELD* length = blocks[2]->m_pDefinition->getFirstRegister()->findField("LENGTH");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->getValue(), 8u); // the second structure's own length
    ASSERT_EQ(blocks[3]->m_RawRows.size(), 1u);
    EXPECT_EQ(blocks[3]->m_RawRows[0], (std::vector<std::uint32_t>{0x11, 0x70}));
    ASSERT_EQ(blocks[6]->m_RawRows.size(), 1u);
    EXPECT_EQ(blocks[6]->m_RawRows[0], (std::vector<std::uint32_t>{0x2F, 1, 0x160}));
    EXPECT_EQ(blocks[0]->m_pDefinition->findRegister("VENDOR_ID")->getFirstField()->getValue(), 0x1234u);
}

TEST_F(ConfigSpaceTest, LoadFailuresKeepWhatWasBuilt)
{
    Fn(0, 4, 0).ids(0x1234, 0x0051).set8(0x0E, 0x02); // CardBus header, no list
    auto& low = Fn(0, 5, 0).ids(0x1234, 0x0052);
    CapList(low, 0x3C);
    Install();
    vestrel::CPCIDevice cardbus(0, 0, 4, 0), pointer(0, 0, 5, 0);
    EXPECT_THROW(m_space.LoadBlocks(), std::runtime_error);
    m_space.SetDefinition(&m_chip);
    m_space.SetDevice(&cardbus);
    try {
        m_space.LoadBlocks();
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "PCIE_ConfigSpace::LoadBlocks - capabilities list not present");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"PCIE_HEADER_TYPE_0"});
    m_space.Clear();
    m_space.SetDevice(&pointer);
    try {
        m_space.LoadBlocks();
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "PCIE_ConfigSpace::LoadBlocks - encountered capability block pointer less than 64");
    }
    EXPECT_EQ(m_space.GetBlocks().size(), 1u);
    EXPECT_NE(Log().find("LoadBlock() - CapID pointer = 60 is invalid"), std::string::npos);
}

TEST_F(ConfigSpaceTest, FieldWritesChangeOnlyTheirBitsAndClearNothingElse)
{
    auto& f = Fn(0, 4, 0).ids(0x1234, 0x0053);
    CapList(f, 0x40);
    PcieCap(f, 0x40, 0, 0);
    f.writable(0x04, 2).set16(0x06, 0xF910).w1c(0x07, 1, 0xF9);
    f.writable(0x48, 2).set16(0x4A, 0x000F).w1c(0x4A, 1, 0x0F);
    Install();
    vestrel::CPCIDeviceType0 device(0, 0, 4, 0);
    m_space.SetDefinition(&m_chip);
    m_space.SetDevice(&device);
    m_space.LoadBlocks();
    PCIE_RegBlock* header = m_space.GetBlocks()[0];
    PCIE_RegBlock* pcie = m_space.GetBlocks()[1];
    EXPECT_EQ(header->ReadField(0x6, 0, 15), 0xF910u);
    EXPECT_EQ(header->ReadField(0x0, 0, 31), 0x00531234u);
    header->WriteField(0x4, 1, 1, 0xFF); // wider than the field: only bit 1 changes
    EXPECT_EQ(device.ReadPCIReg32(0x04), 0xF9100002u);
    pcie->WriteField(0x8, 5, 7, 1); // max payload in device control, device status beside it
    EXPECT_EQ(device.ReadPCIReg32(0x48), 0x000F0020u);
    pcie->WriteField(0xA, 1, 1, 1); // clearing one status bit clears that bit alone
    EXPECT_EQ(device.ReadPCIReg32(0x48), 0x000D0020u);
    m_space.RefreshBlocks();
    cREGISTER* control = pcie->m_pDefinition->findRegister("DEVICE_CNTL");
    EXPECT_EQ(control->findField("MAX_PAYLOAD_SIZE")->getValue(), 1u);
}

} // namespace
} // namespace hvx::test::pci
