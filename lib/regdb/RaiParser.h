// Register-description parser: reads a .rai file and its includes into a chip object.
#pragma once

#include "regdb/Chip.h"
#include "regdb/RaiStream.h"

// Modes of parseCHIP: stop after the chip information, stop at the first block, or read everything.
constexpr int kParseChipInfo = 1;
constexpr int kParseNoBlocks = 2;
constexpr int kParseAll = 3;

bool ar_openChip(cCHIP* chip, const char* szChipFile, int mode);
bool findFile(const char* szFile);
void arTrace(const char* format, ...);

bool parseCHIP(cCHIP* chip, const char* szFile, int mode);
bool readChipInfo(cCHIP* chip, RaiStream*& input);
bool readChipSpaces(cCHIP* chip, RaiStream*& input);
bool readChipSpace(cADDRSPACE* space, RaiStream*& input);
bool readChipStreams(cCHIP* chip, RaiStream*& input);
bool readChipMemories(cCHIP* chip, RaiStream*& input);
bool readChipParameters(cCHIP* chip, RaiStream*& input);
bool readBlockInfo(cBLOCK* block, RaiStream*& input);
bool readBlockRegisters(cBLOCK* block, RaiStream*& input);
bool readRegisterHead(cREGISTER* reg, RaiStream*& input);
bool readRegisterBody(cREGISTER* reg, RaiStream*& input);
bool readField(cFIELD* field, RaiStream*& input);
bool readAlphaDefinition(cALPHA* alpha, RaiStream*& input);
