// Page tables of test pages.
#include "support/TestPages.h"

#include <algorithm>

namespace hvx::test {

std::vector<PageEntry> TestPageTable(const std::vector<int>& unsupported)
{
    std::vector<PageEntry> table = HalvexPages();
    for (PageEntry& entry : table) {
        const bool supported = std::find(unsupported.begin(), unsupported.end(), entry.number) == unsupported.end();
        const QString name = QString::fromLatin1(entry.name);
        const int toolId = entry.toolId;
        entry.create = [name, toolId, supported]() -> HVXWidget* { return new TestPage(name, toolId, supported); };
    }
    return table;
}

std::vector<PageEntry> SmallPageTable(const std::vector<std::pair<std::string, int>>& pages)
{
    std::vector<PageEntry> table;
    int number = 0;
    for (const auto& [name, toolId] : pages) {
        const QString text = QString::fromStdString(name);
        const int id = toolId;
        table.push_back({++number, "TestPage", "", id, [text, id]() -> HVXWidget* { return new TestPage(text, id); }});
    }
    return table;
}

} // namespace hvx::test
