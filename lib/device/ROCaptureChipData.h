// The constant data of one chip's ring-oscillator capture: scan literals, position tables, widths.
// The records live in lib/device/rodata/, written by lib/device/rodata/gen_ro_data.py.
#pragma once

#include <cstdint>

struct ROScanLiteral {
    unsigned width;
    const char* text; // a sized hexadecimal literal of exactly that width
};

struct ROChipData {
    const char* className;   // the class name the messages carry
    const char* listFile;    // the RO instance list
    bool kz200GateCounts;    // the KZ200 column of the gate-count table
    // Step 2 after instruction 8'h03; no scan: the chip leaves the step out.
    const ROScanLiteral* step2;
    unsigned step2Count;
    // Step 4 after instruction 8'h13: the path-opening scans, short and long.
    const ROScanLiteral* step4;
    unsigned step4Count;
    // Selection (step 5).
    unsigned selectionWidth;
    const char* resetPattern;
    const char* basePattern;
    const char* firstTemplate;
    const char* secondTemplate;
    const std::uint32_t* selectors; // configuration field positions P, type field at P - 4, highest first
    unsigned selectorCount;
    // Enables and counts (step 6).
    unsigned routeWidth;
    const char* route1;
    const char* route2;
    const char* route3;
    unsigned controlWidth;
    const char* controlTemplate; // every enable bit set
    const std::uint32_t* enableBits;
    unsigned enableCount;
    unsigned countWidth;
    const char* countTemplate; // every count field at its default
    const std::uint32_t* countFields; // 8-bit fields at N+7..N
    unsigned countFieldCount;
    bool fullArm; // step 6.4 scans R1 and the control template before R3
    // Read-out.
    unsigned captureWidth;
    const char* captureLiteral;
    unsigned restoreWidth; // 0: no restore scan
    const char* restoreLiteral;
    const std::uint32_t* counters; // 29-bit counters at C+28..C, highest first
    unsigned counterCount;
};

extern const ROChipData kROChipTarsa21;
extern const ROChipData kROChipTarsa22;
extern const ROChipData kROChipTarsa23;
extern const ROChipData kROChipTarsa24;
extern const ROChipData kROChipKZ200;
