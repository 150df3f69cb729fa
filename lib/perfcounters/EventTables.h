// The event tables of the counter groups: rows of a hardware event code and its text, by table name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TxclkEvent {
    std::int32_t Code;
    const char* Text;
};

using EventTable = std::vector<TxclkEvent>;

// The named table, built from the compiled-in data on first use; an empty table for an unknown name.
const EventTable& PerfEventTable(const std::string& name);
// Position of the first row with the code, -1 when none has it.
int PerfFindEventCode(const EventTable& table, std::int32_t code);
// Every table name, in data order (tests).
std::vector<std::string> PerfEventTableNames();
