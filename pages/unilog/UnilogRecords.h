// The unified log's selection model: the devices found, their groups of logged parameters, the parameter
// rows and their value cells. The records belong to the log's core; tree items are owned by their trees.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Data components, each with its bit.
enum UnilogComponent : std::uint32_t {
    kUnilogPM = 0x1,
    kUnilogBTC = 0x2,
    kUnilogTMON = 0x4,
    kUnilogPMF = 0x8,
    kUnilogCLK = 0x10,
    kUnilogMP2 = 0x20,
};
constexpr std::uint32_t kUnilogComponents[] = {kUnilogPM, kUnilogBTC, kUnilogTMON, kUnilogPMF, kUnilogCLK, kUnilogMP2};
constexpr std::uint32_t kUnilogAllComponents = 0x3F;

// Kind codes of a device record.
constexpr std::int32_t kUnilogKindGraphics = 4;
constexpr std::int32_t kUnilogKindCpu = 2;
constexpr std::int32_t kUnilogKindNorthBridge = 5;
constexpr std::int32_t kUnilogKindSystem = 6;

// One cell of a parameter row: a value cell, a caption cell or a blank filler cell.
struct UnilogVariable {
    QString valueLabel;  // caption of the cell's column, used in the CSV header
    QString secondText;  // caption, initial value text, or the row name in cell 0
    QString toolTip;     // the variable's description
    std::int32_t variableIndex = -1;
    std::int32_t precision = 0;
    bool caption = false;
    bool readOnce = false;
    bool hidden = false;
    std::int32_t column = 0;
    std::uint32_t component = 0;
};

// One row of a tree under a group row.
struct UnilogParameter {
    QString name; // empty for a caption row
    QTreeWidgetItem* row = nullptr;
    bool shown = false;
    std::vector<UnilogVariable> cells; // by column; cell 0 names the row
    QStringList firstTexts;            // the cells' value labels
    QStringList columnTexts;           // the row's texts; during a run the latest formatted values
    bool captionRow = false;
    std::uint32_t component = 0;
};

// A named group of parameters of one device.
struct UnilogGroup {
    QString name;
    QString treeName;
    QString pathKey; // "root/" + device name + "/" + group name
    QTreeWidgetItem* row = nullptr;
    std::vector<UnilogParameter> parameters;
    QStringList parameterNames;
    bool expanded = false;
    bool visible = false;
    bool enabled = false;
    std::uint32_t component = 0; // the component of the variable that created the group
};

// One discovered device (or the system's PMF pseudo-device).
struct UnilogDevice {
    QString name;
    std::int32_t kind = 0;
    QString deviceId;
    QString label;
    std::uint32_t handle = 0;
    QString firmware;
    QString tableVersion;
    QString description;
    QTreeWidgetItem* row = nullptr;
    std::vector<std::unique_ptr<UnilogGroup>> groups;
    std::vector<UnilogGroup*> shownGroups;
    QStringList groupNames;
    bool selected = false;
    std::uint32_t supported = 0; // component bits: the interface is reported (after the start: it is up)
    std::uint32_t shown = 0;     // component bits with at least one shown parameter
    QString startError;

    bool Supports(std::uint32_t component) const { return (supported & component) != 0; }
    void SetSupported(std::uint32_t component, bool on) { supported = on ? (supported | component) : (supported & ~component); }
};

// One variable of one component as its interface describes it.
struct UnilogVariableDescriptor {
    QString treeLabel, groupLabel, parameterLabel, valueLabel, description, memberName;
    QString initialText;
    std::int32_t variableIndex = 0;
    std::int32_t column = 0;
    std::int32_t precision = 0;
    bool readOnce = false;
    bool external = false;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint32_t type = 0;
    std::uint32_t component = 0;
};

// One of the four selection trees.
struct UnilogTree {
    QString name;
    QTreeWidget* widget = nullptr;  // not owned
    std::vector<UnilogDevice*> devices;
    std::int32_t firstWidth = 200;
    std::int32_t otherWidth = 65;
    std::int32_t columnCount = 0;
};
