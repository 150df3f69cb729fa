// Where the bring-up library meets the video BIOS interpreter: the parameter block tagged 0xBEADCAFE
// that carries the library's provider (parser service) and the image, and the interpreter's entry.
// The interpreter registers its BranoxRunCommandTable here; until then command tables cannot run.
#pragma once

#include <cstdint>

class CKmdBranoxParserService;

constexpr std::uint32_t kBranoxProviderTag = 0xBEADCAFE;

struct BranoxParamBlock {
    void* parameterSpace = nullptr;
    CKmdBranoxParserService* parserService = nullptr;
    const std::uint8_t* image = nullptr;
    std::uint32_t tag = 0;
};

// Runs command table `tableIndex` of the master command list; 0 on success, else the interpreter's code.
using BranoxRunCommandTableFn = std::uint32_t (*)(BranoxParamBlock* block, std::uint32_t tableIndex);

// Null unregisters. Thread-safe.
void SetBranoxRunCommandTable(BranoxRunCommandTableFn run);
BranoxRunCommandTableFn GetBranoxRunCommandTable();
