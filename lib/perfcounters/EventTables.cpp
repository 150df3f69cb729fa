// Parses the compiled-in event tables once (every data file in turn): "[NAME]" opens a table, every following line is
// "<code><TAB><text>" with the text kept byte for byte.
#include "perfcounters/EventTables.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace hvx::perfcounters {
extern const unsigned char kTxclkEventTables[];
extern const std::size_t kTxclkEventTablesSize;
extern const unsigned char kEndpointEventTables[];
extern const std::size_t kEndpointEventTablesSize;
extern const unsigned char kRootComplexEventTables[];
extern const std::size_t kRootComplexEventTablesSize;
extern const unsigned char kSouthBridgeEventTables[];
extern const std::size_t kSouthBridgeEventTablesSize;
extern const unsigned char kOrbEventTables[];
extern const std::size_t kOrbEventTablesSize;
} // namespace hvx::perfcounters

namespace {

struct Tables {
    std::deque<std::string> texts; // stable storage behind the rows' text pointers
    std::map<std::string, EventTable> byName;
    std::vector<std::string> order;
};

void parse(Tables& t, const unsigned char* data, std::size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    EventTable* current = nullptr;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            t.order.push_back(name);
            current = &t.byName[name];
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (!current || tab == std::string::npos)
            continue;
        t.texts.push_back(line.substr(tab + 1));
        current->push_back({static_cast<std::int32_t>(std::strtol(line.c_str(), nullptr, 10)), t.texts.back().c_str()});
    }
}

const Tables& tables()
{
    static const Tables t = [] {
        Tables r;
        parse(r, hvx::perfcounters::kTxclkEventTables, hvx::perfcounters::kTxclkEventTablesSize);
        parse(r, hvx::perfcounters::kEndpointEventTables, hvx::perfcounters::kEndpointEventTablesSize);
        parse(r, hvx::perfcounters::kRootComplexEventTables, hvx::perfcounters::kRootComplexEventTablesSize);
        parse(r, hvx::perfcounters::kSouthBridgeEventTables, hvx::perfcounters::kSouthBridgeEventTablesSize);
        parse(r, hvx::perfcounters::kOrbEventTables, hvx::perfcounters::kOrbEventTablesSize);
        return r;
    }();
    return t;
}

} // namespace

const EventTable& PerfEventTable(const std::string& name)
{
    static const EventTable empty;
    const Tables& t = tables();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? empty : it->second;
}

int PerfFindEventCode(const EventTable& table, std::int32_t code)
{
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k].Code == code)
            return static_cast<int>(k);
    return -1;
}

std::vector<std::string> PerfEventTableNames()
{
    return tables().order;
}
