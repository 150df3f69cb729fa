// The Vessar and Wyndral lane tables.
#include "chips/tolmira/VSRLaneTables.h"

#include <cstring>

namespace tolmira {

namespace {

const VirtLinkDef kVessar[kVessarRows] = {
    {0, "PCIE_PCS0_PA0_PHY0_LN0", 0x11A00000, 0, "E16"},
    {1, "PCIE_PCS0_PA0_PHY0_LN1", 0x11A00000, 1, "E16"},
    {2, "PCIE_PCS0_PA0_PHY0_LN2", 0x11A00000, 2, "E16"},
    {3, "PCIE_PCS0_PA0_PHY0_LN3", 0x11A00000, 3, "E16"},
    {4, "PCIE_PCS0_PA1_PHY1_LN0", 0x11A20000, 0, "E16"},
    {5, "PCIE_PCS0_PA1_PHY1_LN1", 0x11A20000, 1, "E16"},
    {6, "PCIE_PCS0_PA1_PHY1_LN2", 0x11A20000, 2, "E16"},
    {7, "PCIE_PCS0_PA1_PHY1_LN3", 0x11A20000, 3, "E16"},
    {8, "PCIE_PCS0_PA2_PHY0_LN0", 0x11A40000, 0, "E16"},
    {9, "PCIE_PCS0_PA2_PHY0_LN1", 0x11A40000, 1, "E16"},
    {10, "PCIE_PCS0_PA3_PHY1_LN0", 0x11A60000, 0, "E16"},
    {11, "PCIE_PCS0_PA3_PHY1_LN1", 0x11A60000, 1, "E16"},
    {12, "PCIE_PCS1_PB0_PHY0_LN0", 0x11B00000, 0, "E16"},
    {13, "PCIE_PCS1_PB0_PHY0_LN1", 0x11B00000, 1, "E16"},
    {14, "PCIE_PCS1_PB0_PHY0_LN2", 0x11B00000, 2, "E16"},
    {15, "PCIE_PCS1_PB0_PHY0_LN3", 0x11B00000, 3, "E16"},
    {16, "PCIE_PCS1_PB1_PHY1_LN0", 0x11B20000, 0, "E16"},
    {17, "PCIE_PCS1_PB1_PHY1_LN1", 0x11B20000, 1, "E16"},
    {18, "PCIE_PCS1_PB1_PHY1_LN2", 0x11B20000, 2, "E16"},
    {19, "PCIE_PCS1_PB1_PHY1_LN3", 0x11B20000, 3, "E16"},
    {20, "SATA_PCS2_PA3_PHY1_LN0", 0x11C00000, 0, "E16"},
    {21, "SATA_PCS2_PA3_PHY1_LN1", 0x11C00000, 1, "E16"},
    {22, "XGBE_PCS3_PA2_PHY0_LN0", 0x11D00000, 0, "E16"},
    {23, "XGBE_PCS4_PA2_PHY0_LN1", 0x11E00000, 1, "E16"},
    {24, "USBSSP_CNTR1_PORT0_LN0", 0x16F20000, 0, "C10"},
    {25, "USBCDP_CNTR0_PORT0_LN1", 0x16D20000, 1, "C10"},
    {26, "USBCDP_CNTR0_PORT1_LN1", 0x16D20000, 1, "C10"},
    {27, "USBCDP_CNTR1_PORT0_LN1", 0x16F20000, 1, "C10"},
    {28, "USBCDP_CNTR0_PORT0_LN2", 0x16D20000, 2, "C10"},
    {29, "USBCDP_CNTR0_PORT1_LN2", 0x16D20000, 2, "C10"},
    {30, "USBCDP_CNTR1_PORT0_LN2", 0x16F20000, 2, "C10"},
    {31, "USB4_PHY0_PORT3_LN0", 0x19900000, 0, "C20"},
    {32, "USB4_PHY0_PORT3_LN1", 0x19900000, 1, "C20"},
    {33, "USB4_PHY1_PORT7_LN0", 0x19A00000, 0, "C20"},
    {34, "USB4_PHY1_PORT7_LN1", 0x19A00000, 1, "C20"},
    {35, "LAST", 0xFFFFFFFF, 0xFF, "LAST"},
};

const VirtLinkDef kWyndral[kWyndralRows] = {
    {0, "PCIE_PCS0_PA0_PHY0_LN0", 0x11B00000, 0, "E16"},
    {1, "PCIE_PCS0_PA0_PHY0_LN1", 0x11B00000, 1, "E16"},
    {2, "PCIE_PCS0_PA0_PHY0_LN2", 0x11B00000, 2, "E16"},
    {3, "PCIE_PCS0_PA0_PHY0_LN3", 0x11B00000, 3, "E16"},
    {4, "PCIE_PCS0_PA1_PHY1_LN0", 0x11B20000, 0, "E16"},
    {5, "PCIE_PCS0_PA1_PHY1_LN1", 0x11B20000, 1, "E16"},
    {6, "USBSSP_CNTR1_PORT0_LN0", 0x16F20000, 0, "C10"},
    {7, "USBCDP_CNTR0_PORT0_LN1", 0x16D20000, 1, "C10"},
    {8, "USBCDP_CNTR0_PORT1_LN1", 0x16D20000, 1, "C10"},
    {9, "USBCDP_CNTR1_PORT0_LN1", 0x16F20000, 1, "C10"},
    {10, "USBCDP_CNTR0_PORT0_LN2", 0x16D20000, 2, "C10"},
    {11, "USBCDP_CNTR0_PORT1_LN2", 0x16D20000, 2, "C10"},
    {12, "USBCDP_CNTR1_PORT0_LN2", 0x16F20000, 2, "C10"},
    {13, "LAST", 0xFFFFFFFF, 0xFF, "LAST"},
};

} // namespace

const VirtLinkDef* VessarLaneTable()
{
    return kVessar;
}

const VirtLinkDef* WyndralLaneTable()
{
    return kWyndral;
}

bool IsType(const VirtLinkDef& row, const char* type)
{
    return std::strcmp(row.phy_type, type) == 0;
}

std::uint32_t TypeCode(const VirtLinkDef& row)
{
    return IsType(row, "C10") ? kPhyC10 : IsType(row, "C20") ? kPhyC20 : kPhyE16;
}

} // namespace tolmira
