// The PCI access filter: overrides of chosen bits of configuration values just read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One override: the functions it applies to (bus, device and function compared under masks), the register
// (offset and width in bytes), the value it acts on ((value AND mask) = (src AND mask)) and the bits put in.
struct PCIAccessFilterEntry {
    std::uint16_t index = 0;
    std::uint16_t bn_mask = 0;
    std::uint16_t dn_mask = 0;
    std::uint16_t fn_mask = 0;
    std::uint16_t bn = 0;
    std::uint16_t dn = 0;
    std::uint16_t fn = 0;
    std::uint16_t offset = 0;
    std::uint16_t size = 0;
    std::uint32_t mask = 0;
    std::uint32_t src = 0;
    std::uint32_t dst = 0;
};

class CPCIAccessFilter {
public:
    // Reads "pciflt.cfg" from the working directory; a missing file gives an empty list.
    CPCIAccessFilter();
    ~CPCIAccessFilter();

    // Appends an entry for exactly this bus, device and function.
    void AddFilter(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                   std::uint16_t size, std::uint32_t mask, std::uint32_t src, std::uint32_t dst);
    // Apply the first matching entry to a value just read; true when one matched and the value was changed.
    bool Apply8(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                std::uint8_t* value);
    bool Apply16(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                 std::uint16_t* value);
    bool Apply32(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                 std::uint32_t* value);

    // Empties the whole list.
    void Clear() { m_entries.clear(); }
    const std::vector<PCIAccessFilterEntry>& Entries() const { return m_entries; }

    // Splits at any of the separator characters; separators in a row give no empty token. Logs the tokens.
    static void Tokenize(const std::string& line, std::vector<std::string>& tokens, const std::string& separators);

private:
    // Reads one file's entries; lines as in "pciflt.cfg".
    void Load(const std::string& text);
    const PCIAccessFilterEntry* Find(std::uint16_t bus, std::uint16_t device, std::uint16_t function,
                                     std::uint16_t offset, std::uint16_t size, std::uint32_t value) const;

    std::vector<PCIAccessFilterEntry> m_entries;
};
