// The thermal page's sensor catalogue: per device, one candidate quantity for everything its chip family
// and board can have (family or accelerator group, then the Generic group with the board sensors), each
// listed in the known-sensors tree; the candidates that can be read are kept.
#include "thermal/ThermalSensorWidget.h"

#include "access/ASICDetect.h"
#include "api/ELNDG_I2C.h"
#include "thermal/ActivityQuantities.h"
#include "thermal/DeviceQuantities.h"
#include "thermal/I2CTemperature.h"
#include "thermal/ListUIQT.h"
#include "thermal/ThermalPageLibrary.h"

#include <QTreeWidgetItem>

#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kVendor = 0x1002;
constexpr std::uint32_t kDdcVgaLine = 13;

enum AsicType : std::uint32_t {
    Tarsa21 = 149,
    Tarsa22 = 150,
    Tarsa23 = 151,
    Tarsa24 = 152,
    KZ200 = 154,
    Tarsa31 = 189,
    Tarsa33 = 190,
    Tarsa32 = 191,
    Tarsa48 = 192,
    Tarsa44 = 193,
    KZ300A = 194,
    KZ300B = 195,
};

const char* familyHeading(std::uint32_t type)
{
    switch (type) {
    case Tarsa21: return "Tarsa21 series";
    case Tarsa22: return "Tarsa22 series";
    case Tarsa23: return "Tarsa23 series";
    case Tarsa24: return "Tarsa24 series";
    case Tarsa31: return "Tarsa31 series";
    case Tarsa33: return "Tarsa33 series";
    case Tarsa32: return "Tarsa32 series";
    case Tarsa48: return "Tarsa48 series";
    case Tarsa44: return "Tarsa44 series";
    default: return nullptr;
    }
}

bool isAccelerator(std::uint32_t type)
{
    return type == KZ200 || type == KZ300A || type == KZ300B;
}

using Candidates = std::vector<CThermalBase*>;

// The candidates made for one group, with what they share.
struct GroupBuilder {
    CListUIQT* list;
    int index;
    DeviceData* device;
    Candidates candidates;

    void vestRel(std::uint32_t id, const std::string& name)
    {
        candidates.push_back(new CTSVestRel(list, index, device, id, name));
    }
    // L0..L15 then R0..R15 of one TMON.
    void tmon(int tmon, std::uint32_t leftBase, std::uint32_t rightBase)
    {
        for (const char side : {'L', 'R'})
            for (std::uint32_t k = 0; k < 16; ++k) {
                std::string name = "TMON_";
                name += std::to_string(tmon);
                name += "_RDI";
                name += side;
                name += std::to_string(k);
                vestRel((side == 'L' ? leftBase : rightBase) + k, name);
            }
    }
    void mcd(std::uint32_t m)
    {
        for (const char side : {'L', 'R'})
            for (std::uint32_t k = 0; k < 4; ++k) {
                std::string name = "MCD_";
                name += std::to_string(m);
                name += "_TMON_0_RDI";
                name += side;
                name += std::to_string(k);
                vestRel((side == 'L' ? 207 : 211) + 8 * m + k, name);
            }
    }
    void ctsen()
    {
        for (std::uint32_t c = 0; c < 4; ++c)
            for (std::uint32_t k = 0; k < 16; ++k) {
                std::string name = "CTSEN_";
                name += std::to_string(c);
                name += "_RTSEN_";
                name += std::to_string(k);
                vestRel(255 + 16 * c + k, name);
            }
    }
    void chain()
    {
        for (std::uint32_t c = 0; c < 4; ++c)
            for (std::uint32_t k = 0; k < 16; ++k) {
                std::string name = "CHAIN_";
                name += std::to_string(c);
                name += "_CTSEN_RTSEN_";
                name += std::to_string(k);
                vestRel(607 + 32 * c + k, name);
            }
    }
    void asicTemperatures()
    {
        vestRel(46, "ASIC Temperature - MAX");
        vestRel(128, "ASIC Temperature - CTF-raw");
        vestRel(126, "ASIC Temp Gradient M2E");
        vestRel(195, "ASIC Temp Gradient M2M");
    }
    void board(std::int32_t source, std::int32_t channel, const std::string& name)
    {
        candidates.push_back(new CTSExtTemp(list, index, device, source, channel, name));
    }
};

const char* const kCodecQueues[] = {"JPEG Decode Busy",
                                    "Decode Queue Busy",
                                    "Encode General Purpose Queue Busy",
                                    "Encode Low Latency Queue Busy",
                                    "Encode Real Time Queue Busy",
                                    "VEP Queue Busy"};

void buildFamily(GroupBuilder& g, std::uint32_t type, std::uint32_t mq2)
{
    for (std::int32_t q = 0; q < 6; ++q) {
        std::string name = "JIR ";
        name += kCodecQueues[q];
        g.candidates.push_back(new CTSJIRActivity(g.list, g.index, mq2, q, 0, name));
    }
    g.asicTemperatures();
    if (type != Tarsa48 && type != Tarsa44)
        g.board(2, 0, "ASIC Temperature via Tdiode");
    g.vestRel(45, "Tdiode Temperature");
    switch (type) {
    case Tarsa21:
    case Tarsa22:
        g.tmon(0, 62, 78);
        g.vestRel(60, "TMON_0_INT");
        g.tmon(1, 94, 110);
        g.vestRel(61, "TMON_1_INT");
        break;
    case Tarsa23:
    case Tarsa24:
    case Tarsa33:
        g.tmon(0, 62, 78);
        break;
    case Tarsa31:
    case Tarsa32:
        for (std::uint32_t m = 0; m < (type == Tarsa31 ? 6u : 4u); ++m)
            g.mcd(m);
        g.ctsen();
        break;
    default: // Tarsa48, Tarsa44
        g.chain();
        break;
    }
}

void buildAccelerator(GroupBuilder& g, CELNDG_I2C* bus, std::uint32_t type, std::uint32_t mq2)
{
    for (std::uint8_t instance = 0; instance < 2; ++instance)
        for (std::int32_t q = 0; q < 6; ++q) {
            std::string name = "JIR[";
            name += std::to_string(instance);
            name += "] ";
            name += kCodecQueues[q];
            g.candidates.push_back(new CTSJIRActivity(g.list, g.index, mq2, q, instance, name));
        }
    g.asicTemperatures();
    g.candidates.push_back(new CTSLM96163RemoteTemperature(g.list, g.index, bus, kDdcVgaLine, 0x98, 1));
    struct Emc {
        std::uint8_t address;
        const char* name;
    };
    for (const Emc& emc : {Emc{0xD8, "ASIC Temperature via EMC1412 Tdiode 0"},
                           Emc{0x38, "ASIC Temperature via EMC1412 Tdiode 1"},
                           Emc{0xF8, "External Temperature 0 via EMC 1412 "},
                           Emc{0xB8, "External Temperature 1 via EMC 1412 "},
                           Emc{0x78, "External Temperature 1 via EMC 1412 "}})
        g.candidates.push_back(
            new CTSEMC1414RemoteTemperature(g.list, g.index, bus, kDdcVgaLine, emc.address, emc.name, 1, 32));
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::string name = "GDDR6 Temperature ";
        name += std::to_string(k);
        name += " via TMP102";
        g.candidates.push_back(
            new CTSTMP102RemoteTemperature(g.list, g.index, g.device, bus, kDdcVgaLine, 0x90 + 2 * k, name));
    }
    g.vestRel(45, "Tdiode Temperature");
    g.tmon(0, 62, 78);
    g.tmon(1, 94, 110);
    if (type == KZ200)
        g.tmon(2, 130, 146);
    g.vestRel(60, "TMON_0_INT");
    g.vestRel(61, "TMON_1_INT");
    if (type == KZ200)
        g.vestRel(129, "TMON_2_INT");
}

struct BoardRow {
    std::initializer_list<const char*> prefixes;
    std::initializer_list<const char*> names; // channel = position
};

void buildBoard(GroupBuilder& g, std::uint32_t type, const std::string& prefix)
{
    auto rows = [&](std::initializer_list<BoardRow> table) {
        for (const BoardRow& row : table)
            for (const char* p : row.prefixes)
                if (prefix == p) {
                    std::int32_t channel = 0;
                    for (const char* name : row.names)
                        g.board(0, channel++, name);
                    return;
                }
    };
    auto from = [&](std::int32_t channel, std::initializer_list<const char*> names) {
        for (const char* name : names)
            g.board(0, channel++, name);
    };
    switch (type) {
    case Tarsa21:
        g.board(0, 0, "External Temperature 0 via EMC 1412");
        g.board(1, 0, "External Temperature - Temp In");
        if (prefix == "P655" || prefix == "P656")
            from(1, {"External Temperature 1 via EMC 1412", "GDDR6 Temperature 1 via TMP102-A",
                     "GDDR6 Temperature 2 via TMP102-A"});
        else if (prefix == "P657" || prefix == "P659" || prefix == "P653")
            from(1, {"GDDR6 Temperature 1 via MAX31875", "GDDR6 Temperature 2 via MAX31875",
                     "GDDR6 Temperature 3 via MAX31875"});
        break;
    case Tarsa22:
        rows({{{"P678"},
               {"GPU Ext Temperature 0 via EMC 1412", "GPU Ext Temperature 1 via LM96163",
                "GDDR6 Ext Temperature 1 via TMP102-A", "GDDR6 Ext Temperature 2 via TMP102-A"}},
              {{"P670", "P676"},
               {"GPU Ext Temperature 0 via EMC 1412", "GDDR6 Ext Temperature 1 via MAX31875",
                "GDDR6 Ext Temperature 2 via MAX31875", "GDDR6 Ext Temperature 3 via MAX31875"}},
              {{"P675", "P673"},
               {"GPU Ext Temperature 0 via EMC 1412", "GPU Ext Temperature 1 via LM96163",
                "GDDR6 Ext Temperature 1 via MAX31875", "GDDR6 Ext Temperature 2 via MAX31875"}},
              {{"P679"}, {"GPU Ext Temperature 0 via EMC 1412", "GDDR6 Ext Temperature 1 via MAX31875"}}});
        break;
    case Tarsa23:
        rows({{{"P729"},
               {"Ext TMON Temperature 1 via LM96163", "Ext TMON Temperature 2 via TMP431D",
                "Ext TMON Temperature 3 via EMC 1412", "GDDR6 Sensor via MAX31875", "GFX Sensor via MAX31875",
                "SOC Sensor via MAX31875"}},
              {{"P728", "P726"},
               {"Ext TMON Temperature 1 via LM96163", "GDDR6 Sensor via MAX31875", "GFX Sensor via MAX31875",
                "SOC Sensor via MAX31875"}},
              {{"P720"}, {"Ext TMON Temperature 1 via LM96163", "GDDR6 Sensor via MAX31875"}},
              {{"P724", "P722"},
               {"Ext TMON Temperature 1 via EMC 1412", "Ext TMON Temperature 2 via LM96163",
                "GDDR6 Sensor via TMP102-A", "GDDR6 Sensor via TMP102-A"}}});
        break;
    case Tarsa24:
        rows({{{"P743"},
               {"Ext TMON Temperature 0 via EMC 1412", "Ext TMON Temperature 1 via EMC 1412",
                "GDDR6 Sensor 0 via TMP102-A", "GDDR6 Sensor 1 via TMP102-A"}},
              {{"P748"}, {"Ext TMON Temperature 1 via EMC 1412", "GDDR6 Sensor via MAX31875"}}});
        break;
    case Tarsa31:
    case Tarsa32:
        rows({{{"P765"},
               {"Ext TMON Temperature 0 via TMP102-A", "Ext TMON Temperature 0 via TMP102-A",
                "Ext TMON Temperature 0 via MAX31875"}},
              {{"P748"}, {"Ext TMON Temperature 1 via EMC 1412"}}});
        break;
    case Tarsa33:
        g.board(0, 0, "Ext TMON Temperature 0 via MAX31875");
        g.board(0, 1, "Ext TMON Temperature 0 via MAX31875");
        g.board(0, 2, "Ext TMON Temperature 0 via TMP102-A");
        g.board(0, 3, "Ext TMON Temperature 0 via TMP102-A");
        g.board(0, 1, "Ext TMON Temperature 0 via MAX31875");
        break;
    default:
        break;
    }
}

void buildGeneric(GroupBuilder& g, std::uint32_t type, const std::string& prefix)
{
    buildBoard(g, type, prefix);
    const bool accelerator = isAccelerator(type);
    CListUIQT* l = g.list;
    const int i = g.index;
    DeviceData* d = g.device;
    Candidates& c = g.candidates;
    c.push_back(new CTSCurrent(l, i, d, 0, accelerator ? "VDDCR_SOC Current" : "VDDC Current"));
    c.push_back(new CTSVoltage(l, i, d, 0, accelerator ? "VDDCR_SOC" : "VDDC"));
    c.push_back(new CTSVoltage(l, i, d, 6, accelerator ? "Measured VDDCR_SOC" : "Measured VDDC"));
    c.push_back(new CTSCurrent(l, i, d, 4, "VDDGfx Current"));
    c.push_back(new CTSVoltage(l, i, d, 5, "VDDGfx"));
    c.push_back(new CTSVoltage(l, i, d, 7, "Measured VDDGfx"));
    c.push_back(new CTSCurrent(l, i, d, 2, "VDDCI Current"));
    c.push_back(new CTSVoltage(l, i, d, 1, "VDDCI"));
    if (accelerator) {
        c.push_back(new CTSCurrent(l, i, d, 5, "VDDCR_HBM Current"));
        c.push_back(new CTSVoltage(l, i, d, 2, "VDDCR_HBM"));
        c.push_back(new CTSVoltage(l, i, d, 8, "Measured MVDDC Voltage"));
    }
    c.push_back(new CTSVoltage(l, i, d, 4, "VDDNB"));
    c.push_back(new CTSGPUActivity(l, i, d, 2));
    c.push_back(new CTSPWM(l, i, d, 2, "PWM"));
    c.push_back(new CTSFanRPM(l, i, d));
    struct Counter {
        std::int32_t id;
        const char* name;
    };
    for (const Counter& counter :
         {Counter{7, "GFXCLK Counter"}, Counter{12, "UCLK Counter"}, Counter{8, "SOCCLK Counter"},
          Counter{14, "SMCCLK Counter"}, Counter{15, "SMNCLK Counter"}, Counter{13, "OSKCLK Counter"},
          Counter{11, "LCLK Counter"}, Counter{9, "DCEFCLK Counter"}, Counter{10, "DISPLCLK Counter"},
          Counter{0, "DCLK Counter"}, Counter{1, "VCLK Counter"}, Counter{2, "ECCLK Counter"},
          Counter{3, "EVCLK Counter"}, Counter{4, "ECLK Counter"}, Counter{5, "ACLK Counter"},
          Counter{6, "SAMCLK Counter"}, Counter{16, "FCLK Counter"}})
        c.push_back(new CTSMultimediaClock(l, i, d, counter.id, counter.name));
    c.push_back(new CTSNumActiveCUs(l, i, d));
    c.push_back(new CTSSPLLPowerDown(l, i, d));
}

// The board name's first four characters; empty when the name cannot be read.
std::string boardPrefix(DeviceData* device)
{
    char name[8] = {};
    if (ThermalLibrary().GetVBIOSInfo(device, 2, name, sizeof name) != 0)
        return std::string();
    name[sizeof name - 1] = '\0';
    return std::string(name, strnlen(name, 4));
}

} // namespace

void CThermalSensorWidget::KeepCandidates(std::vector<CThermalBase*>& candidates, QTreeWidgetItem* heading)
{
    for (CThermalBase* sensor : candidates) {
        if (heading)
            (new QTreeWidgetItem(heading))->setText(0, QString::fromLatin1(sensor->GetLabel().c_str()));
        if (sensor->Probe()) {
            Keep(sensor);
            sensor->AddRow();
        } else {
            delete sensor;
        }
    }
    candidates.clear();
}

std::uint32_t CThermalSensorWidget::AsicTypeOf(DeviceData* device)
{
    ThermalPageLibrary& library = ThermalLibrary();
    std::uint32_t deviceId = 0, revision = 0;
    library.GetDeviceInfo(device, 1, &deviceId);
    library.GetDeviceInfo(device, 9, &revision);
    return CDVASICDetect(kVendor, deviceId, revision).GetType();
}

void CThermalSensorWidget::AddDeviceSensors(CThermalSensorWidget* page, DeviceData* device, std::uint32_t mq2,
                                            int index, QTreeWidgetItem* parent)
{
    const std::uint32_t type = AsicTypeOf(device);
    if (const char* heading = familyHeading(type)) {
        page->m_I2C.push_back(new CELNDG_I2C(device));
        QTreeWidgetItem* item = nullptr;
        if (parent) {
            item = new QTreeWidgetItem(parent);
            item->setText(0, QString::fromLatin1(heading));
        }
        GroupBuilder g{page->m_pList, index, device, {}};
        buildFamily(g, type, mq2);
        page->KeepCandidates(g.candidates, item);
    }
    if (isAccelerator(type))
        AddAcceleratorSensors(page, device, index, parent, type);
    if (page->m_nSuppressGeneric)
        return;
    QTreeWidgetItem* item = nullptr;
    if (parent) {
        item = new QTreeWidgetItem(parent);
        item->setText(0, QStringLiteral("Generic"));
    }
    GroupBuilder g{page->m_pList, index, device, {}};
    buildGeneric(g, type, boardPrefix(device));
    page->KeepCandidates(g.candidates, item);
}

void CThermalSensorWidget::AddAcceleratorSensors(CThermalSensorWidget* page, DeviceData* device, int index,
                                                 QTreeWidgetItem* parent, std::uint32_t asicType)
{
    std::uint32_t mq2 = 0;
    if (ThermalLibrary().GetMQ2HandleFromDevice(device, &mq2) != 0)
        mq2 = 0;
    auto* bus = new CELNDG_I2C(device);
    page->m_I2C.push_back(bus);
    QTreeWidgetItem* item = nullptr;
    if (parent) {
        item = new QTreeWidgetItem(parent);
        item->setText(0, QStringLiteral("Kz200 series"));
    }
    GroupBuilder g{page->m_pList, index, device, {}};
    buildAccelerator(g, bus, asicType, mq2);
    page->KeepCandidates(g.candidates, item);
}
