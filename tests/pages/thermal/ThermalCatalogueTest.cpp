// The thermal page's sensor catalogue: candidates per family and board in order, group headings, I2C
// access objects, the keep step over a scripted detection, and the tree without and with a parent.
#include "ThermalPageFixture.h"

#include "thermal/ThermalBase.h"

#include <QTreeWidget>

namespace hvx::test {
namespace {

std::vector<std::string> childTexts(QTreeWidgetItem* item)
{
    std::vector<std::string> texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

struct CatalogueCase {
    const char* what;
    std::uint32_t deviceId;
    const char* board;
    bool boardFails;
    std::uint32_t asicType;
    const char* heading; // null: no family or accelerator group
    std::size_t groupCount;
    std::vector<std::string> boardSensors; // the Generic group's entries before "VDDC Current"
    std::size_t fixedCount;
};

class ThermalCatalogueTest : public ThermalPageTest {};

TEST_F(ThermalCatalogueTest, CandidatesHeadingsAndBoardSensorsPerFamily)
{
    const std::vector<std::string> max31875 = {
        "External Temperature 0 via EMC 1412 (C)", "External Temperature - Temp In (C)",
        "GDDR6 Temperature 1 via MAX31875 (C)", "GDDR6 Temperature 2 via MAX31875 (C)",
        "GDDR6 Temperature 3 via MAX31875 (C)"};
    const std::vector<std::string> tarsa21Always = {"External Temperature 0 via EMC 1412 (C)",
                                                    "External Temperature - Temp In (C)"};
    const std::vector<std::string> tarsa33 = {
        "Ext TMON Temperature 0 via MAX31875 (C)", "Ext TMON Temperature 0 via MAX31875 (C)",
        "Ext TMON Temperature 0 via TMP102-A (C)", "Ext TMON Temperature 0 via TMP102-A (C)",
        "Ext TMON Temperature 0 via MAX31875 (C)"};
    const CatalogueCase cases[] = {
        {"Tarsa21 on P659", 0x73A0, "P659", false, 149, "Tarsa21 series", 78, max31875, 31},
        {"Tarsa21 on an unlisted board", 0x73A0, "P999", false, 149, "Tarsa21 series", 78, tarsa21Always, 31},
        {"Tarsa21 without a board name", 0x73A0, "P659", true, 149, "Tarsa21 series", 78, tarsa21Always, 31},
        {"Tarsa22 on P678", 0x73C0, "P678", false, 150, "Tarsa22 series", 78,
         {"GPU Ext Temperature 0 via EMC 1412 (C)", "GPU Ext Temperature 1 via LM96163 (C)",
          "GDDR6 Ext Temperature 1 via TMP102-A (C)", "GDDR6 Ext Temperature 2 via TMP102-A (C)"},
         31},
        {"Tarsa23 on P728xyz", 0x73E0, "P728xyz", false, 151, "Tarsa23 series", 44,
         {"Ext TMON Temperature 1 via LM96163 (C)", "GDDR6 Sensor via MAX31875 (C)", "GFX Sensor via MAX31875 (C)",
          "SOC Sensor via MAX31875 (C)"},
         31},
        {"Tarsa24 on P748", 0x7420, "P748", false, 152, "Tarsa24 series", 44,
         {"Ext TMON Temperature 1 via EMC 1412 (C)", "GDDR6 Sensor via MAX31875 (C)"}, 31},
        {"Tarsa31 on P748", 0x7440, "P748", false, 189, "Tarsa31 series", 124,
         {"Ext TMON Temperature 1 via EMC 1412 (C)"}, 31},
        {"Tarsa32 on P765", 0x7460, "P765", false, 191, "Tarsa32 series", 108,
         {"Ext TMON Temperature 0 via TMP102-A (C)", "Ext TMON Temperature 0 via TMP102-A (C)",
          "Ext TMON Temperature 0 via MAX31875 (C)"},
         31},
        {"Tarsa33 on any board", 0x7480, "Q123", false, 190, "Tarsa33 series", 44, tarsa33, 31},
        {"Tarsa48 on P748", 0x7540, "P748", false, 192, "Tarsa48 series", 75, {}, 31},
        {"Tarsa44", 0x7580, "P659", false, 193, "Tarsa44 series", 75, {}, 31},
        {"KZ200", 0x7400, "P659", false, 154, "Kz200 series", 126, {}, 34},
        {"KZ300", 0x74A0, "P659", false, 194, "Kz200 series", 93, {}, 34},
        {"KZ300 by its single id", 0x14F8, "P659", false, 195, "Kz200 series", 93, {}, 34},
        {"an unlisted chip", 0x1234, "P659", false, 0, nullptr, 0, {}, 31},
    };
    for (const CatalogueCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_page.reset();
        m_library.devices = {FakeThermalDevice{}};
        m_library.devices[0].deviceId = c.deviceId;
        m_library.devices[0].board = c.board;
        m_library.devices[0].boardFails = c.boardFails;
        ASSERT_EQ(CThermalSensorWidget::AsicTypeOf(FakeThermalLibrary::handleOf(0)), c.asicType);
        TestThermalPage& p = page();
        p.InitializeGUI();
        QTreeWidget* tree = p.ui().treeWidgetKnownSensors;
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* device = tree->topLevelItem(0);
        EXPECT_EQ(device->text(0).toStdString(), "Graphics Sensors on GFX core 0");
        const std::size_t groups = c.heading ? 2 : 1;
        ASSERT_EQ(static_cast<std::size_t>(device->childCount()), groups);
        if (c.heading) {
            EXPECT_EQ(device->child(0)->text(0).toStdString(), c.heading);
            EXPECT_EQ(static_cast<std::size_t>(device->child(0)->childCount()), c.groupCount);
        }
        QTreeWidgetItem* generic = device->child(static_cast<int>(groups) - 1);
        EXPECT_EQ(generic->text(0).toStdString(), "Generic");
        const std::vector<std::string> names = childTexts(generic);
        ASSERT_EQ(names.size(), c.boardSensors.size() + c.fixedCount);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.boardSensors.size()), c.boardSensors);
        const bool accelerator = c.fixedCount == 34;
        EXPECT_EQ(names[c.boardSensors.size()], accelerator ? "VDDCR_SOC Current (A)" : "VDDC Current (A)");
        EXPECT_EQ(names.back(), "SPLL Power Down status");
        EXPECT_EQ(p.m_I2C.size(), c.heading ? 1u : 0u);
        // Nothing can be read: every candidate is in the tree, none in the table.
        EXPECT_TRUE(p.m_Sensors.empty());
        EXPECT_EQ(p.m_pModel->rowCount(), 0);
    }
}

TEST_F(ThermalCatalogueTest, GroupOrderOfTheFamiliesAndAccelerators)
{
    struct Order {
        std::uint32_t deviceId;
        std::size_t position;
        std::string name;
    };
    // Tarsa48 goes from "Tdiode Temperature" straight to the chains; KZ300 has no TMON 2; the EMC names keep
    // their trailing blank; the JIR[1] sensors follow JIR[0].
    const Order orders[] = {
        {0x7540, 10, "Tdiode Temperature (C)"},
        {0x7540, 11, "CHAIN_0_CTSEN_RTSEN_0 (C)"},
        {0x7540, 74, "CHAIN_3_CTSEN_RTSEN_15 (C)"},
        {0x73A0, 0, "JIR JPEG Decode Busy (%)"},
        {0x73A0, 10, "ASIC Temperature via Tdiode (C)"},
        {0x73A0, 44, "TMON_0_INT (C)"},
        {0x73A0, 77, "TMON_1_INT (C)"},
        {0x7440, 12, "MCD_0_TMON_0_RDIL0 (C)"},
        {0x7440, 59, "MCD_5_TMON_0_RDIR3 (C)"},
        {0x7440, 60, "CTSEN_0_RTSEN_0 (C)"},
        {0x7400, 6, "JIR[1] JPEG Decode Busy (%)"},
        {0x7400, 16, "ASIC Temperature via LM96163 on DDCVGA I2C (C)"},
        {0x7400, 19, "External Temperature 0 via EMC 1412  (C)"},
        {0x7400, 21, "External Temperature 1 via EMC 1412  (C)"},
        {0x7400, 125, "TMON_2_INT (C)"},
        {0x74A0, 92, "TMON_1_INT (C)"},
        {0x74A0, 91, "TMON_0_INT (C)"},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        m_page.reset();
        m_library.devices = {FakeThermalDevice{}};
        m_library.devices[0].deviceId = o.deviceId;
        page().InitializeGUI();
        QTreeWidgetItem* group = page().ui().treeWidgetKnownSensors->topLevelItem(0)->child(0);
        const std::vector<std::string> names = childTexts(group);
        ASSERT_LT(o.position, names.size());
        EXPECT_EQ(names[o.position], o.name);
    }
}

TEST_F(ThermalCatalogueTest, KeepStepTakesTheReadableCandidatesInOrder)
{
    m_library.devices = {FakeThermalDevice{}, FakeThermalDevice{}};
    m_library.devices[1].deviceId = 0x7400; // KZ200
    scriptQuantities({46, 62, 129}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    TestThermalPage& p = page();
    p.InitializeGUI();
    std::vector<std::string> kept;
    for (const CThermalBase* sensor : p.m_Sensors)
        kept.push_back(std::to_string(sensor->GetIndex()) + ":" + sensor->GetLabel());
    ASSERT_GE(kept.size(), 4u);
    EXPECT_EQ(kept[0], "0:ASIC Temperature - MAX (C)");
    EXPECT_EQ(kept[1], "0:TMON_0_RDIL0 (C)");
    EXPECT_EQ(kept[2], "0:VDDC (V)");
    // The second device's temperatures and rails follow the first device's, with its own names.
    const auto kz = std::find(kept.begin(), kept.end(), "1:ASIC Temperature - MAX (C)");
    ASSERT_NE(kz, kept.end());
    EXPECT_EQ(*(kz + 1), "1:TMON_0_RDIL0 (C)");
    EXPECT_EQ(*(kz + 2), "1:TMON_2_INT (C)");
    EXPECT_EQ(*(kz + 3), "1:VDDCR_SOC (V)");
    EXPECT_NE(std::find(kept.begin(), kept.end(), "1:VDDCR_HBM (V)"), kept.end());
    EXPECT_EQ(std::find(kept.begin(), kept.end(), "0:VDDCR_HBM (V)"), kept.end());
    // One table row per kept sensor, GPU index in column 1; the catalogue is the kept list.
    ASSERT_EQ(p.m_pModel->rowCount(), static_cast<int>(kept.size()));
    for (std::size_t r = 0; r < p.m_Sensors.size(); ++r) {
        EXPECT_EQ(p.m_pModel->index(static_cast<int>(r), 0).data().toString().toStdString(),
                  p.m_Sensors[r]->GetLabel());
        EXPECT_EQ(p.m_pModel->index(static_cast<int>(r), 1).data().toString().toStdString(),
                  std::to_string(p.m_Sensors[r]->GetIndex()));
    }
    EXPECT_EQ(p.m_Catalogue, p.m_Sensors);
    EXPECT_EQ(p.m_I2C.size(), 2u);
    EXPECT_EQ(p.ui().treeWidgetKnownSensors->topLevelItemCount(), 2);
}

TEST_F(ThermalCatalogueTest, WithoutParentNoTreeAndBuildingTwiceDoublesEverything)
{
    m_library.devices = {FakeThermalDevice{}};
    scriptQuantities({46}, {});
    TestThermalPage& p = page();
    p.DetectDevices();
    CThermalSensorWidget::AddDeviceSensors(&p, FakeThermalLibrary::handleOf(0), 1, 0, nullptr);
    EXPECT_EQ(p.ui().treeWidgetKnownSensors->topLevelItemCount(), 0);
    ASSERT_EQ(p.m_Sensors.size(), 1u);
    CThermalSensorWidget::AddDeviceSensors(&p, FakeThermalLibrary::handleOf(0), 1, 0, nullptr);
    ASSERT_EQ(p.m_Sensors.size(), 2u);
    EXPECT_NE(p.m_Sensors[0], p.m_Sensors[1]);
    EXPECT_EQ(p.m_Sensors[1]->GetLabel(), "ASIC Temperature - MAX (C)");
    EXPECT_EQ(p.m_I2C.size(), 2u);
    EXPECT_EQ(p.m_pModel->rowCount(), 2);
}

TEST_F(ThermalCatalogueTest, GenericSuppressionDropsTheGenericGroup)
{
    m_library.devices = {FakeThermalDevice{}};
    scriptQuantities({46}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    TestThermalPage& p = page(1);
    p.InitializeGUI();
    QTreeWidgetItem* device = p.ui().treeWidgetKnownSensors->topLevelItem(0);
    ASSERT_EQ(device->childCount(), 1);
    EXPECT_EQ(device->child(0)->text(0).toStdString(), "Tarsa21 series");
    ASSERT_EQ(p.m_Sensors.size(), 1u);
}

} // namespace
} // namespace hvx::test
