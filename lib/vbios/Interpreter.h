// The command-table interpreter: its per-run state, its limits and its entry points.
#pragma once

#include <cstdint>

#include "vbios/BranoxTypes.h"
#include "vbios/VbiosImage.h"

// One active table: where it starts and ends in the image, where it is, and its work space.
struct BranoxTableFrame {
    std::uint32_t tableStart = 0; // image offset of the command-table header
    std::uint32_t tableEnd = 0;   // image offset one past the table's last byte
    std::uint32_t ip = 0;         // image offset of the next byte to decode
    std::uint32_t* workSpace = nullptr;
    BranoxTableFrame* parent = nullptr;
    std::uint8_t tableIndex = 0;
    std::uint8_t workWords = 0;  // 32-bit words of work space the header declares
    std::uint8_t paramByte = 0;  // header byte 5
};

// State of one run; the interpreter registers are shared by every table of the run.
struct BranoxInterpreterState {
    BranoxExecParams* exec = nullptr;
    BranoxTableFrame* frame = nullptr;
    std::uint32_t sourceValue = 0;
    std::uint32_t destinationValue = 0;
    std::uint32_t resultLow = 0;
    std::uint32_t resultHigh = 0;
    std::uint32_t operandIndex = 0;
    std::uint32_t fbWindow = 0;
    std::uint32_t indirectAccumulator = 0;
    std::uint16_t registerBase = 0;
    std::uint16_t dataTableBase = 0;
    std::uint16_t indirectArgument = 0;
    std::uint32_t indirectScan = 0;       // image offset of the scan position in data table 23
    std::uint32_t indirectCommand = 0;    // image offset of the indirect command being executed
    std::uint32_t currentInstruction = 0; // image offset of the opcode being executed
    std::uint8_t destinationAlignment = 0;
    std::uint8_t sourceAlignment = 0;
    std::uint8_t destinationKind = 0;
    std::uint8_t sourceKind = 0;
    std::uint8_t ioMode = 0;
    std::uint8_t compareResult = 0;
    std::uint8_t calledTable = 0;
    std::int32_t resultCode = 0;
    std::uint8_t shiftCount = 0;
    std::uint8_t indirectProgram = 0;
    // Bounds of the run.
    BranoxImage image;
    std::uint32_t parameterWords = 0;  // 32-bit words of the caller's parameter space
    std::uint32_t parameterOffset = 0; // current parameter pointer, in words from the caller's start
    std::uint32_t depth = 0;
};

// Limits of a run: on reaching one the run stops with 139 (instructions or time) or 140 (nesting).
// Process-wide; tests and the firmware bring-up library may change them.
struct BranoxRunLimits {
    std::uint64_t instructions = 50000000;
    std::uint32_t nesting = 64;
    std::uint64_t microseconds = 30000000; // on the platform clock, delays included
};
BranoxRunLimits GetBranoxRunLimits();
void SetBranoxRunLimits(const BranoxRunLimits& limits);

// Runs the command table of the index on the block and answers the result code (0 on success and for an
// absent table). The block's image size must be set.
std::int32_t RunCommandTable(BranoxExecParams* exec, std::uint8_t index);
std::int32_t ExecuteCommandTable(BranoxExecParams* exec, std::uint8_t index);
// Runs the indirect-access program whose number is in the accumulator; the final accumulator, 0 when
// the program is not found.
std::uint32_t RunIndirectProgram(BranoxInterpreterState& state);
