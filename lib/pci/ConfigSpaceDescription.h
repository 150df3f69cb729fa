// The XML description of configuration-space blocks: its loader into the register database's object
// model, and the built-in description "pcie_cs_definition.xml".
#pragma once

#include <cstdint>
#include <string>

class cCHIP;

// Access codes given to the fields of a description. Read-only and read-write take the register
// database's own R and RW codes; the PCI Express attributes lie above every keyword code.
enum ConfigSpaceAccess : std::uint32_t {
    CS_ACCESS_NONE = 0,
    CS_ACCESS_RO = 0xA9,
    CS_ACCESS_RW = 0xAB,
    CS_ACCESS_HWINIT = 0xDD,
    CS_ACCESS_RW1C = 0xDE,
    CS_ACCESS_ROS = 0xDF,
    CS_ACCESS_RWS = 0xE0,
    CS_ACCESS_RW1CS = 0xE1,
    CS_ACCESS_RSVD = 0xE2,
};

// The code of an access keyword (compared exactly); 0 for any other text.
std::uint32_t ConfigSpaceAccessCode(const std::string& keyword);

// Loads the blocks of a NUL-terminated XML text into the chip. Returns true. Throws std::runtime_error
// with "<what>: Unable to load. <reason>" when the text is not well-formed XML, and "No block defined."
// when it has no root `block` element; the chip is unchanged then.
bool LoadConfigSpaceDescription(cCHIP* chip, const char* text);
// The same from a file; "<path>: Unable to load. <reason>" when the file cannot be loaded.
bool LoadConfigSpaceDescriptionFile(cCHIP* chip, const char* path);

// The built-in description, UTF-8 with CRLF line ends; its name as a resource is
// "pcie_cs_definition.xml".
const char* BuiltInConfigSpaceDescription();
extern const char* const kConfigSpaceDescriptionName;

// The reader under the name the register viewer uses: LoadConfigSpaceDescription.
struct PCIE_CSDefinitionReader {
    static bool Parse(cCHIP* chip, const char* text) { return LoadConfigSpaceDescription(chip, text); }
};
