// The unified log's data-interface start, variable descriptions and their placement into groups, rows
// and cells; the console configuration and the tree records.
#include "UnilogCore.h"

#include "LogSetup.h"
#include "UnilogFormat.h"
#include "UnilogLibrary.h"
#include "access/ToolLog.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kTextSize = 1024;

int componentSlot(std::uint32_t component)
{
    switch (component) {
    case kUnilogPM: return 0;
    case kUnilogBTC: return 1;
    case kUnilogTMON: return 2;
    case kUnilogPMF: return 3;
    case kUnilogCLK: return 4;
    case kUnilogMP2: return 5;
    default: return -1;
    }
}

QString bufferText(const char* buffer)
{
    return QString::fromLocal8Bit(buffer, static_cast<int>(strnlen(buffer, kTextSize)));
}

UnilogVariable blankCell()
{
    UnilogVariable v;
    v.readOnce = true;
    v.hidden = true;
    return v;
}

// Puts a cell (and its two texts) at column k of a row: fills with blanks up to k, appends, or replaces
// or inserts at k.
void putCell(UnilogParameter& row, int k, const UnilogVariable& cell, const QString& first, const QString& second,
             bool replace)
{
    const int n = static_cast<int>(row.cells.size());
    auto padTexts = [&](QStringList& list, int upTo) {
        while (list.size() < upTo)
            list.append(QString());
    };
    if (n <= k) {
        while (static_cast<int>(row.cells.size()) < k)
            row.cells.push_back(blankCell());
        row.cells.push_back(cell);
        padTexts(row.firstTexts, k);
        padTexts(row.columnTexts, k);
        if (row.firstTexts.size() == k)
            row.firstTexts.append(first);
        else
            row.firstTexts[k] = first;
        if (row.columnTexts.size() == k)
            row.columnTexts.append(second);
        else
            row.columnTexts[k] = second;
        return;
    }
    padTexts(row.firstTexts, n);
    padTexts(row.columnTexts, n);
    if (replace) {
        row.cells[static_cast<std::size_t>(k)] = cell;
        row.firstTexts[k] = first;
        row.columnTexts[k] = second;
    } else {
        row.cells.insert(row.cells.begin() + k, cell);
        row.firstTexts.insert(k, first);
        row.columnTexts.insert(k, second);
    }
}

} // namespace

bool UnilogCore::StartComponents(UnilogDevice& device, std::uint32_t counts[6])
{
    UnilogLibrary& lib = *m_library;
    char text[kTextSize];
    const std::uint32_t h = device.handle;
    auto take = [&](std::uint32_t component) {
        std::uint32_t size = 0, count = 0;
        if (lib.GetVariablesCount(component, h, &size, &count) == 0)
            counts[componentSlot(component)] = count;
    };
    auto append = [&] { device.startError += bufferText(text) + QLatin1Char('\n'); };
    const QByteArray pmPath = m_externPm ? m_externPmPath.left(1023).toLocal8Bit() : QByteArray();
    for (std::uint32_t component : {kUnilogPM, kUnilogMP2}) {
        if (!device.Supports(component))
            continue;
        std::memset(text, 0, sizeof text);
        const char* path = component == kUnilogPM && m_externPm ? pmPath.constData() : nullptr;
        if (lib.InitializeInterface(component, h, path, text) == 0) {
            take(component);
            continue;
        }
        device.SetSupported(component, false);
        const QString what = component == kUnilogPM ? QStringLiteral("PM") : QStringLiteral("MP2");
        std::uint32_t flags = 0;
        text[kTextSize - 1] = 0;
        if (lib.PerformDiagnostics(component, h, path, &flags, text) != 0) {
            device.startError = QStringLiteral("ERROR [0x") + unilog::ToHex(flags, false) +
                                QStringLiteral("] detected while trying to start ") + what +
                                QStringLiteral(" data for ") + device.name + QLatin1Char('\n') + bufferText(text) +
                                QLatin1Char('\n');
        } else {
            device.startError = (component == kUnilogPM
                                     ? QStringLiteral("ERROR[0xFFFFFFFF]: SMU Data interface failed to initialize for ")
                                     : QStringLiteral("ERROR[0xFFFFFFFF]: MP2 Data interface failed to initialize for ")) +
                                device.name + QLatin1Char('\n');
        }
        text[kTextSize - 1] = 0;
        append();
        // Printed in a console run (never a box there, so an unattended run goes on).
        Message(QStringLiteral("Unilog"), bufferText(text));
    }
    if (device.Supports(kUnilogBTC) && !m_restricted) {
        std::int32_t supported = 0;
        const QString second = QStringLiteral("Make sure SMU PMFW is loaded and running by the drivers or by the tool.\n");
        if (lib.QueryInterfaceSupport(kUnilogBTC, h, &supported) != 0) {
            device.SetSupported(kUnilogBTC, false);
            device.startError = QStringLiteral("ERROR[0x00010000]: BTC data is not supported on ") + device.name +
                                QStringLiteral(" device.\n") + second;
        } else if (supported) {
            if (lib.InitializeInterface(kUnilogBTC, h, nullptr, nullptr) != 0) {
                device.SetSupported(kUnilogBTC, false);
                device.startError = QStringLiteral("ERROR[0x00010000]: BTC data interface failed to initialize for ") +
                                    device.name + QStringLiteral(" device.\n") + second;
            } else {
                take(kUnilogBTC);
            }
        } else {
            device.SetSupported(kUnilogBTC, false);
            device.startError = QStringLiteral("ERROR[0x00020000]: BTC data is not supported on secured ") +
                                device.name + QStringLiteral(" device.\n") +
                                QStringLiteral("Unlock the device first and restart the tool to collect BTC data.\n");
        }
    }
    if (device.Supports(kUnilogTMON)) {
        std::memset(text, 0, sizeof text);
        if (lib.InitializeInterface(kUnilogTMON, h, nullptr, text) != 0) {
            device.SetSupported(kUnilogTMON, false);
            text[kTextSize - 1] = 0;
            append();
        }
        take(kUnilogTMON);
    }
    if (device.Supports(kUnilogCLK) && (!m_restricted || lib.IsClockDataAllowed(h))) {
        std::memset(text, 0, sizeof text);
        if (lib.InitializeInterface(kUnilogCLK, h, nullptr, text) != 0) {
            device.SetSupported(kUnilogCLK, false);
            text[kTextSize - 1] = 0;
            append();
        }
        take(kUnilogCLK);
    }
    if (device.Supports(kUnilogPMF)) {
        std::memset(text, 0, sizeof text);
        const QByteArray pmfPath = m_externPmf ? m_externPmfPath.left(1023).toLocal8Bit() : QByteArray();
        if (lib.InitializeInterface(kUnilogPMF, 0, m_externPmf ? pmfPath.constData() : nullptr, text) != 0) {
            device.SetSupported(kUnilogPMF, false);
            text[kTextSize - 1] = 0;
            append();
        }
        take(kUnilogPMF);
    }
    return true;
}

bool UnilogCore::ReadVariableDescriptor(std::uint32_t component, std::uint32_t handle, std::int32_t index,
                                        UnilogVariableDescriptor& d)
{
    UnilogLibrary& lib = *m_library;
    d.component = component;
    d.variableIndex = index;
    const bool btc = component == kUnilogBTC;
    if (btc && m_restricted)
        return false;
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    auto name = [&](std::uint32_t item, QString& out) {
        char text[1025] = {};
        std::int32_t capacity = 1024;
        if (lib.GetVariableNameInfo(component, handle, i, item, &capacity, text) != 0)
            return false;
        out = unilog::Trim(QString::fromLocal8Bit(text, static_cast<int>(strnlen(text, 1024))));
        return true;
    };
    auto type = [&](std::uint32_t item, std::uint32_t& out) {
        return lib.GetVariableTypeInfo(component, handle, i, item, &out) == 0;
    };
    std::uint32_t column = 0, offset = 0, external = 0, readOnce = 0, code = 0, size = 0, precision = 0;
    if (btc) {
        QString ignored;
        if (!name(1, ignored) || !name(3, d.groupLabel) || !name(4, d.parameterLabel) || !name(5, d.valueLabel) ||
            !name(6, d.memberName) || !name(7, d.description))
            return false;
        d.treeLabel = QStringLiteral("Chip");
        if (!type(3, column) || !type(1, offset) || !type(8, external) || !type(7, readOnce) || !type(4, code) ||
            !type(5, size) || !type(6, precision))
            return false;
        external = 0;
        readOnce = 0;
    } else {
        if (!name(1, d.treeLabel) || !name(2, d.groupLabel) || !name(3, d.parameterLabel) || !name(4, d.valueLabel) ||
            !name(5, d.memberName) || !name(6, d.description))
            return false;
        if (!type(2, column) || !type(1, offset) || !type(3, external) || !type(4, readOnce) || !type(5, code) ||
            !type(6, size) || !type(7, precision))
            return false;
    }
    d.column = static_cast<std::int32_t>(column);
    d.offset = offset;
    d.external = external != 0;
    d.readOnce = readOnce != 0;
    d.type = code;
    d.size = size;
    d.precision = static_cast<std::int32_t>(precision);
    // A column beyond any sensible table width is no variable to place.
    if (column > 4096 || precision > 64)
        return false;
    return unilog::InitialText(code, d.precision, &d.initialText);
}

bool UnilogCore::PlaceVariable(UnilogDevice& device, const UnilogVariableDescriptor& d)
{
    const std::int32_t treeIndex = IndexOfName(m_treeNames, d.treeLabel);
    if (treeIndex < 0)
        return false;
    std::int32_t g = IndexOfName(device.groupNames, d.groupLabel);
    if (g < 0) {
        auto group = std::make_unique<UnilogGroup>();
        group->name = d.groupLabel;
        group->pathKey = QStringLiteral("root/") + device.name + QLatin1Char('/') + d.groupLabel;
        group->treeName = d.treeLabel;
        group->component = d.component;
        device.groups.push_back(std::move(group));
        device.groupNames.append(d.groupLabel);
        g = static_cast<std::int32_t>(device.groups.size() - 1);
    }
    UnilogGroup& group = *device.groups[static_cast<std::size_t>(g)];
    const int k = d.column + 1;
    UnilogVariable value;
    value.valueLabel = d.valueLabel;
    value.secondText = d.initialText;
    value.toolTip = d.description;
    value.variableIndex = d.variableIndex;
    value.precision = d.precision;
    value.readOnce = d.readOnce;
    value.column = k;
    value.component = d.component;
    auto firstRowHolds = [&] {
        return !group.parameters.empty() && group.parameters.front().columnTexts.contains(d.valueLabel);
    };
    const std::int32_t r = IndexOfName(group.parameterNames, d.parameterLabel);
    if (r < 0) {
        if (!d.valueLabel.isEmpty() && (group.parameters.empty() || !firstRowHolds())) {
            UnilogParameter caption;
            caption.captionRow = true;
            caption.component = d.component;
            UnilogVariable c0;
            c0.caption = true;
            c0.readOnce = true;
            c0.component = d.component;
            UnilogVariable c1 = c0;
            c1.secondText = d.valueLabel;
            c1.column = k;
            caption.cells = {c0, c1};
            caption.firstTexts = QStringList{QString(), QString()};
            caption.columnTexts = QStringList{QString(), d.valueLabel};
            group.parameters.push_back(std::move(caption));
            group.parameterNames.append(QString());
        }
        UnilogParameter row;
        row.name = d.parameterLabel;
        row.component = d.component;
        UnilogVariable c0;
        c0.valueLabel = d.parameterLabel;
        c0.secondText = d.parameterLabel;
        c0.readOnce = true;
        c0.component = d.component;
        row.cells.push_back(c0);
        row.firstTexts.append(d.parameterLabel);
        row.columnTexts.append(d.parameterLabel);
        putCell(row, k, value, d.valueLabel, d.initialText, false);
        group.parameters.push_back(std::move(row));
        group.parameterNames.append(d.parameterLabel);
    } else {
        if (!firstRowHolds() && !group.parameters.empty()) {
            UnilogParameter& first = group.parameters.front();
            UnilogVariable caption;
            caption.valueLabel = d.valueLabel;
            caption.secondText = d.valueLabel;
            caption.caption = true;
            caption.readOnce = true;
            caption.column = k;
            caption.component = d.component;
            const bool replace = k < static_cast<int>(first.cells.size()) && !first.cells[static_cast<std::size_t>(k)].hidden;
            putCell(first, k, caption, d.valueLabel, d.valueLabel, replace);
        }
        UnilogParameter& row = group.parameters[static_cast<std::size_t>(r)];
        const bool replace = k < static_cast<int>(row.cells.size()) && row.cells[static_cast<std::size_t>(k)].hidden;
        putCell(row, k, value, d.valueLabel, d.initialText, replace);
    }
    UnilogTree& tree = m_trees[static_cast<std::size_t>(treeIndex)];
    for (const UnilogParameter& p : group.parameters)
        tree.columnCount = std::max(tree.columnCount, static_cast<std::int32_t>(p.cells.size()));
    return true;
}

bool UnilogCore::InitializeDataInterfaces(const QString& setupFileName)
{
    if (m_setupDialog)
        return true;
    if (m_trees.empty())
        CreateTreeRecords();
    m_setupDialog = std::make_unique<CLogSetup>(nullptr, Qt::WindowFlags(), QStringLiteral("Unilog Setup"),
                                                PathOf(QStringLiteral("unilogdlg.dat")), setupFileName);
    m_setupDialog->CreateModel();
    std::uint32_t largest = 0;
    UnilogLibrary& lib = *m_library;
    for (const auto& devicePointer : m_devices) {
        UnilogDevice& device = *devicePointer;
        device.startError.clear();
        std::uint32_t counts[6] = {};
        StartComponents(device, counts);
        for (std::uint32_t component : kUnilogComponents) {
            const std::uint32_t count = counts[componentSlot(component)];
            for (std::uint32_t index = 0; index < count && index < 0x7FFFFFFFu; ++index) {
                UnilogVariableDescriptor d;
                if (!ReadVariableDescriptor(component, device.handle, static_cast<std::int32_t>(index), d))
                    continue;
                if (m_restricted && !d.external)
                    continue;
                if (!PlaceVariable(device, d)) {
                    // One odd variable does not take the page down: it is left out with a warning.
                    CToolLog::Instance().Warning << "Unilog: " << device.name.toStdString() << " group "
                                                 << d.groupLabel.toStdString() << ": tree label \""
                                                 << d.treeLabel.toStdString()
                                                 << "\" is none of the page's trees; variable skipped." << std::endl;
                }
            }
        }
        for (const auto& group : device.groups) {
            m_setupDialog->AddLogItem(group->name, QStringList{device.name});
            m_selectedKeys.append(group->pathKey);
        }
        for (std::uint32_t component : kUnilogComponents) {
            if (!device.Supports(component))
                continue;
            if (component == kUnilogBTC && m_restricted)
                continue;
            if (component == kUnilogCLK && m_restricted && !lib.IsClockDataAllowed(device.handle))
                continue;
            std::uint32_t size = 0;
            const std::uint32_t item = component == kUnilogBTC ? 9 : 8;
            if (lib.GetVariableTypeInfo(component, device.handle, 0, item, &size) == 0)
                largest = std::max(largest, size);
        }
    }
    try {
        m_valueBuffer.assign(static_cast<std::size_t>(largest) + 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_setupDialog->SetAllCheckStates(2);
    m_setupDialog->GetSelectedItems(&m_selectedKeys);
    return true;
}

bool UnilogCore::LoadSetup()
{
    if (!m_console && m_host)
        return m_host->LoadSetupGui();
    m_trees.clear();
    m_treeNames.clear();
    CreateTreeRecords();
    if (!InitializeDataInterfaces(QString()))
        return false;
    m_configured = true;
    return true;
}

void UnilogCore::CreateTreeRecords()
{
    struct Row {
        const char* name;
        int other;
        int restrictedOther;
    };
    static const Row rows[4] = {{"Thermal Entities", 65, 85}, {"Voltage Domains", 65, 65}, {"Frequency", 85, 85},
                                {"Chip", 95, 115}};
    for (int i = 0; i < 4; ++i) {
        UnilogTree tree;
        tree.name = QString::fromLatin1(rows[i].name);
        tree.widget = m_treeWidgets[static_cast<std::size_t>(i)];
        tree.firstWidth = 200;
        tree.otherWidth = m_restricted ? rows[i].restrictedOther : rows[i].other;
        m_trees.push_back(tree);
        m_treeNames.append(tree.name);
    }
}
