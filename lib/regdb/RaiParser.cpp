// Register-description parser: one recursive-descent reader per section and nested entry.
#include "regdb/RaiParser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "regdb/RaiText.h"

namespace {

using Key = const KeywordEntry*;

unsigned short lineOf(const RaiStream* input)
{
    return static_cast<unsigned short>(input->lineNumber);
}

bool isKey(Key k, std::uint32_t id)
{
    return k != nullptr && k->id == id;
}

bool nullObject(const void* object, const RaiStream* input, const char* reader, const char* kind)
{
    if (object == nullptr) {
        std::printf("  ERROR: %s() %s object is null\n", reader, kind);
        return true;
    }
    if (input == nullptr) {
        std::printf("  ERROR: %s() Line object is null\n", reader);
        return true;
    }
    return false;
}

// "= "text"": the text as read (with the blank the reader adds), or stripped of trailing blanks.
bool readText(RaiStream*& in, bool strip, std::string& value)
{
    if (!expectKey(in, KEY_EQUAL) || !expectKey(in, KEY_QUOTE))
        return false;
    const char* text = popToken(in, kTokenQuoted | kTokenRequired);
    if (text == nullptr)
        return false;
    if (strip) {
        text = stripTrailingSpace(text);
        if (text == nullptr)
            return false;
    }
    value = text;
    return true;
}

bool readNumber(RaiStream*& in, std::uint32_t& value)
{
    if (!expectKey(in, KEY_EQUAL))
        return false;
    const char* token = popToken(in, kTokenRequired);
    if (token == nullptr)
        return false;
    value = getNumber(in, token);
    return true;
}

bool readWord(RaiStream*& in, std::string& value)
{
    if (!expectKey(in, KEY_EQUAL))
        return false;
    const char* token = popToken(in, kTokenRequired);
    if (token == nullptr)
        return false;
    value = token;
    return true;
}

// "= KEYWORD": the keyword row, or null (after a report where the reader must fail).
Key readKeyword(RaiStream*& in)
{
    if (!expectKey(in, KEY_EQUAL))
        return nullptr;
    return findKey(popToken(in, kTokenRequired));
}

bool endStatement(RaiStream*& in)
{
    return expectKey(in, KEY_SEMI) != nullptr;
}

bool unexpected(RaiStream* in, const char* token)
{
    ERRHnd(in, 2, 1024, token);
    return false;
}

// Reads "= text ;" into a cSTRING member.
bool textStatement(RaiStream*& in, cSTRING& member)
{
    std::string value;
    if (!readText(in, true, value))
        return false;
    member = value.c_str();
    return endStatement(in);
}

// After a number: an optional unit KB / MB / GB; gives the shift, or -1 when the input must fail.
int readUnit(RaiStream*& in)
{
    const char* token = popToken(in, kTokenRequired);
    Key k = findKey(token);
    if (k == nullptr)
        return -1;
    if (k->id == KEY_KB)
        return 10;
    if (k->id == KEY_MB)
        return 20;
    if (k->id == KEY_GB)
        return 30;
    pushToken(token, in);
    return 0;
}

bool skipSection(RaiStream*& in)
{
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        if (token == nullptr)
            return false;
        if (isKey(findKey(token), KEY_SECTION_END))
            return true;
    }
}

} // namespace

void arTrace(const char*, ...) {}

bool findFile(const char* szFile)
{
    if (szFile == nullptr) {
        std::puts("  ERROR: findFile() szFile is null");
        return false;
    }
    std::FILE* f = std::fopen(szFile, "r");
    if (f == nullptr) {
        std::printf("ERROR:  Can't find '%s'.\n", szFile);
        return false;
    }
    std::fclose(f);
    return true;
}

bool ar_openChip(cCHIP* chip, const char* szChipFile, int mode)
{
    if (szChipFile == nullptr) {
        arTrace("  ERROR: ar_openChipRai() szChipFile is null\n");
        return false;
    }
    arTrace("FUNCTION:  ar_openChip (0x%lx, '%s')\n\n", reinterpret_cast<unsigned long>(chip), szChipFile);
    if (chip != nullptr)
        chip->setFlag(0x2);
    if (!findFile(szChipFile))
        return false;
    bool ok = parseCHIP(chip, szChipFile, mode);
    if (!ok)
        arTrace("ERROR Opening '%s'!!!\n", szChipFile);
    else
        arTrace("'%s' opened successfully!!!\n", szChipFile);
    return ok;
}

bool parseCHIP(cCHIP* chip, const char* szFile, int mode)
{
    if (chip == nullptr) {
        std::puts("  ERROR: parseCHIP() Chip object is null");
        return false;
    }
    if (szFile == nullptr) {
        std::puts("  ERROR: parseCHIP() No rai file was specified for parsing");
        return false;
    }
    RaiStream* in = openRaiStream(szFile);
    if (in == nullptr) {
        std::printf("  ERROR:  Couldn't open '%s' for reading!!!\n\n", szFile);
        return false;
    }
    chip->setLocation(in);

    unsigned char seenInfo = 0, seenSpaces = 0, seenStreams = 0, seenMemories = 0, seenParameters = 0;
    bool error = false;
    cBLOCK* block = nullptr;
    bool result = false;
    bool done = false;
    while (!done) {
        const char* token = popToken(in, 0);
        if (token == nullptr)
            break;
        Key k = findKey(token);
        if (k == nullptr)
            goto finish;
        if (k->id != KEY_SECTION_START) {
            ERRHnd(in, 2, 1536, token);
            goto finish;
        }
        token = popToken(in, kTokenRequired);
        k = findKey(token);
        if (k == nullptr)
            goto finish;
        chip->setFlag(0x8);
        switch (k->id) {
        case KEY_CHIP_INFO:
            if (checkRedefinition(seenInfo, "CHIP_INFO", lineOf(in)))
                error = true;
            if (!readChipInfo(chip, in))
                goto finish;
            if (mode == kParseChipInfo) {
                result = !error;
                goto finish;
            }
            break;
        case KEY_CHIP_SPACES:
            if (checkRedefinition(seenSpaces, "CHIP_SPACES", lineOf(in)))
                error = true;
            if (!readChipSpaces(chip, in))
                goto finish;
            break;
        case KEY_CHIP_STREAMS:
            if (checkRedefinition(seenStreams, "CHIP_STREAMS", lineOf(in)))
                error = true;
            if (!readChipStreams(chip, in))
                goto finish;
            break;
        case KEY_CHIP_MEMORIES:
            if (checkRedefinition(seenMemories, "CHIP_MEMORIES", lineOf(in)))
                error = true;
            if (!readChipMemories(chip, in))
                goto finish;
            break;
        case KEY_CHIP_PARAMETERS:
            if (checkRedefinition(seenParameters, "CHIP_PARAMETERS", lineOf(in)))
                error = true;
            if (!readChipParameters(chip, in))
                goto finish;
            break;
        case KEY_BLOCK_INFO:
            if (mode == kParseNoBlocks) {
                result = !error;
                goto finish;
            }
            block = chip->getNewBlockObject();
            if (!readBlockInfo(block, in))
                goto finish;
            break;
        case KEY_BLOCK_REGISTERS:
            if (block == nullptr) {
                std::puts("  ERROR: readBlockRegisters() Block object is null");
                goto finish;
            }
            if (!readBlockRegisters(block, in))
                goto finish;
            break;
        default:
            std::printf("\n  WARNING:  Skipping section '%s' (unrecognized)....\n\n", token);
            if (!skipSection(in))
                goto finish;
            break;
        }
    }
    if (!seenInfo) {
        RAI_LINE_ERROR(in, "A CHIP_INFO section is required in this file.\n");
        error = true;
    }
    if (!seenSpaces) {
        RAI_LINE_ERROR(in, "A CHIP_SPACES section is required in this file.\n");
        error = true;
    }
    result = !error;
finish:
    closeRaiChain(in);
    return result;
}

bool readChipInfo(cCHIP* chip, RaiStream*& in)
{
    if (nullObject(chip, in, "readChipInfo", "Chip"))
        return false;
    unsigned char seenName = 0, seenDescription = 0, seenRelease = 0;
    bool error = false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        Key k = findKey(token);
        if (k == nullptr)
            return false;
        std::string text;
        std::uint32_t number = 0;
        switch (k->id) {
        case KEY_SECTION_END:
            if (!seenName)
                chip->setName(" ");
            if (!seenDescription) {
                RAI_LINE_ERROR(in, "No DESCRIPTION has been defined for this ASIC in the CHIP_INFO section.\n");
                error = true;
            }
            if (!seenRelease) {
                RAI_LINE_ERROR(in, "No RELEASE has been defined for this ASIC in the CHIP_INFO section.\n");
                error = true;
            }
            return !error;
        case KEY_CHIP_NAME:
            if (checkRedefinition(seenName, "Chip NAME", lineOf(in)))
                error = true;
            if (!readText(in, true, text))
                return false;
            chip->setName(text.c_str());
            break;
        case KEY_DESCRIPTION:
            if (checkRedefinition(seenDescription, "Chip DESCRIPTION", lineOf(in)))
                error = true;
            if (!readText(in, true, text))
                return false;
            chip->description = text.c_str();
            break;
        case KEY_RELEASE:
            if (checkRedefinition(seenRelease, "Chip RELEASE", lineOf(in)))
                error = true;
            if (!readText(in, false, text))
                return false;
            chip->release = text.c_str();
            break;
        case KEY_ASIC_VENDOR_ID:
            if (!readNumber(in, number))
                return false;
            chip->vendorId = static_cast<uint16>(number & 0xFFFF);
            break;
        case KEY_ASIC_DEVICE_ID:
            if (!readNumber(in, number))
                return false;
            if (cDEVICE_ID* id = chip->getNewDeviceIdObject())
                id->setId(number);
            break;
        default:
            return unexpected(in, token);
        }
        if (!endStatement(in))
            return false;
    }
}

bool readChipSpaces(cCHIP* chip, RaiStream*& in)
{
    if (nullObject(chip, in, "readChipSpaces", "Chip"))
        return false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        Key k = findKey(token);
        if (k == nullptr)
            return false;
        if (k->id == KEY_SECTION_END)
            return true;
        if (k->id != KEY_CHIP_SPACE)
            return unexpected(in, token);
        cADDRSPACE* space = chip->getNewChipSpaceObject();
        if (space == nullptr) {
            std::puts("  ERROR: Chip Space  object is null");
            return false;
        }
        const char* name = popToken(in, kTokenRequired);
        if (name == nullptr)
            return false;
        space->setName(name);
        space->setLocation(in);
        if (!readChipSpace(space, in)) {
            std::puts("readChipSpaces(): Error reading rai file");
            return false;
        }
        if (!space->validate(chip)) {
            std::puts("readChipSpaces(): AddrSpace could not be validated");
            return false;
        }
        if (!endStatement(in))
            return false;
    }
}

namespace {

// The block and register names of an address space's index and data fields: plain "= text ;"
// statements that may be given more than once. Null for any other keyword.
cSTRING cADDRSPACE::*blockAndRegisterName(std::uint32_t id)
{
    static const struct {
        std::uint32_t key;
        cSTRING cADDRSPACE::*member;
    } rows[] = {
        {KEY_INDEX_FLD_BLOCK_NAME, &cADDRSPACE::indexBlockName},
        {KEY_INDEX_FLD_REG_NAME, &cADDRSPACE::indexRegName},
        {KEY_DATA_FLD_BLOCK_NAME, &cADDRSPACE::dataBlockName},
        {KEY_DATA_FLD_REG_NAME, &cADDRSPACE::dataRegName},
        {KEY_DATA_R_FLD_BLOCK_NAME, &cADDRSPACE::dataReadBlockName},
        {KEY_DATA_R_FLD_REG_NAME, &cADDRSPACE::dataReadRegName},
        {KEY_DATA_W_FLD_BLOCK_NAME, &cADDRSPACE::dataWriteBlockName},
        {KEY_DATA_W_FLD_REG_NAME, &cADDRSPACE::dataWriteRegName},
    };
    for (const auto& row : rows)
        if (row.key == id)
            return row.member;
    return nullptr;
}

} // namespace

bool readChipSpace(cADDRSPACE* space, RaiStream*& in)
{
    if (nullObject(space, in, "readChipSpace", "Address Space"))
        return false;
    space->hasBaseCalc = false;
    if (!expectKey(in, KEY_LBRACE))
        return false;
    unsigned char seenType = 0, seenDescription = 0, seenSize = 0, seenBase = 0, seenAllocate = 0, seenIrq = 0,
                  seenIrqDefault = 0, seenTrapDefault = 0, seenDocToken = 0, seenIndexField = 0, seenDataField = 0,
                  seenDataReadField = 0, seenDataWriteField = 0, seenSubType = 0;
    bool seenBaseBlock = false, seenBaseReg = false, seenBaseField = false, seenBaseShift = false, seenTrap = false;
    bool error = false;
    auto redefined = [&](unsigned char& seen, const char* what) {
        if (checkRedefinition(seen, what, lineOf(in)))
            error = true;
    };
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        Key k = findKey(token);
        if (k == nullptr)
            return false;
        if (k->id == KEY_RBRACE)
            break;
        if (cSTRING cADDRSPACE::*member = blockAndRegisterName(k->id)) {
            if (!textStatement(in, space->*member))
                return false;
            continue;
        }
        std::uint32_t number = 0;
        Key value = nullptr;
        bool ended = false; // the statement's ';' was already taken
        switch (k->id) {
        case KEY_TYPE:
            redefined(seenType, "Address Space TYPE");
            value = readKeyword(in);
            if (value == nullptr)
                return false;
            space->spaceType = value->id == KEY_CFG ? 1 : value->id == KEY_IO ? 2 : value->id == KEY_MM ? 3 : 9;
            break;
        case KEY_DESCRIPTION:
            redefined(seenDescription, "Address Space DESCRIPTION");
            if (!textStatement(in, space->description))
                return false;
            ended = true;
            break;
        case KEY_SIZE: {
            redefined(seenSize, "Address Space SIZE");
            if (!readNumber(in, number))
                return false;
            space->size = number;
            int shift = readUnit(in);
            if (shift < 0)
                return false;
            if (shift > 0)
                space->shiftSize(static_cast<uint32>(shift));
            break;
        }
        case KEY_BASE:
            redefined(seenBase, "Address Space BASE");
            value = readKeyword(in);
            if (value == nullptr)
                return false;
            if (value->id == KEY_SPARSE) {
                space->baseKind = 1;
                space->base = 0;
                space->size = 0xFFFFFFFFu;
            } else if (value->id == KEY_FIXED) {
                const char* t = popToken(in, kTokenRequired);
                if (t == nullptr)
                    return false;
                space->baseKind = 2;
                space->base = getNumber(in, t);
            } else if (value->id == KEY_BLOCK) {
                space->baseKind = 3;
            } else if (value->id == KEY_OFFSET) {
                const char* ref = popToken(in, kTokenRequired);
                if (ref == nullptr)
                    return false;
                space->baseRefName = ref;
                const char* t = popToken(in, kTokenRequired);
                if (t == nullptr)
                    return false;
                space->baseKind = 4;
                space->base = getNumber(in, t);
            } else {
                return unexpected(in, value->text);
            }
            break;
        case KEY_ALLOCATE: {
            redefined(seenAllocate, "Address Space ALLOCATE");
            if (!expectKey(in, KEY_EQUAL))
                return false;
            const char* t = popToken(in, kTokenRequired);
            if (t == nullptr)
                return false;
            value = findKey(t);
            if (value != nullptr) {
                switch (value->id) {
                case KEY_BYTE:
                    space->allocate = 1;
                    break;
                case KEY_WORD:
                    space->allocate = 2;
                    break;
                case KEY_DWORD:
                    space->allocate = 4;
                    break;
                case KEY_QWORD:
                    space->allocate = 8;
                    break;
                default:
                    return unexpected(in, t);
                }
                break;
            }
            space->allocate = getNumber(in, t);
            t = popToken(in, kTokenRequired);
            value = findKey(t);
            if (value == nullptr)
                return false;
            if (value->id == KEY_KB)
                space->shiftAllocate(10);
            else if (value->id == KEY_MB)
                space->shiftAllocate(20);
            else if (value->id == KEY_GB)
                space->shiftAllocate(30);
            else if (value->id == KEY_SEMI)
                ended = true;
            else if (value->id != KEY_BYTE)
                return unexpected(in, t);
            break;
        }
        case KEY_IRQ:
            redefined(seenIrq, "Address Space IRQ");
            value = readKeyword(in);
            if (value == nullptr)
                return false;
            if (value->id == KEY_REQUIRED)
                space->setFlag(0x1);
            else if (value->id != KEY_NONE)
                return unexpected(in, value->text);
            break;
        case KEY_IRQ_DEFAULT:
            redefined(seenIrqDefault, "Address Space IRQ_DEFAULT");
            value = readKeyword(in);
            if (value == nullptr)
                return false;
            if (value->id == KEY_ENABLE)
                space->setFlag(0x2);
            else if (value->id == KEY_DISABLE)
                space->setFlag(0x4);
            else
                return unexpected(in, value->text);
            break;
        case KEY_TRAP_RANGE: {
            if (!readNumber(in, number))
                return false;
            cAR_RANGE* range = space->getNewTrapRangeObject();
            if (range == nullptr) {
                std::puts("  ERROR: TrapRange object is null");
                return false;
            }
            range->setLocation(in);
            range->high = number;
            range->low = number;
            seenTrap = true;
            const char* t = popToken(in, kTokenRequired);
            value = findKey(t);
            if (value == nullptr)
                return false;
            if (value->id == KEY_COLON) {
                t = popToken(in, kTokenRequired);
                if (t == nullptr)
                    return false;
                range->low = getNumber(in, t);
            } else if (value->id == KEY_SEMI) {
                ended = true;
            } else {
                return unexpected(in, t);
            }
            break;
        }
        case KEY_TRAP_DEFAULT:
            redefined(seenTrapDefault, "Address Space TRAP_DEFAULT");
            value = readKeyword(in);
            if (value == nullptr)
                return false;
            if (value->id == KEY_ENABLE)
                space->setFlag(0x8);
            else if (value->id == KEY_DISABLE)
                space->setFlag(0x10);
            else
                return unexpected(in, value->text);
            break;
        case KEY_DOC_TOKEN:
            redefined(seenDocToken, "Address Space DOCUMENT_TOKEN");
            if (!textStatement(in, space->docToken))
                return false;
            ended = true;
            break;
        case KEY_BASE_BLOCK_NAME:
            seenBaseBlock = true;
            if (!textStatement(in, space->baseBlockName))
                return false;
            ended = true;
            break;
        case KEY_BASE_REG_NAME:
            seenBaseReg = true;
            if (!textStatement(in, space->baseRegName))
                return false;
            ended = true;
            break;
        case KEY_BASE_FLD_NAME:
            seenBaseField = true;
            if (!textStatement(in, space->baseFieldName))
                return false;
            ended = true;
            break;
        case KEY_BASE_LEFT_SHIFT_BITS:
            seenBaseShift = true;
            if (!readNumber(in, number))
                return false;
            space->baseLeftShiftBits = static_cast<uint8>(number);
            break;
        case KEY_BASE_OFFSET:
            if (!readNumber(in, space->baseOffset))
                return false;
            break;
        case KEY_INDEX_FLD_NAME:
            redefined(seenIndexField, "Address Space: Index Field");
            if (!textStatement(in, space->indexFieldName))
                return false;
            ended = true;
            break;
        case KEY_DATA_FLD_NAME:
            redefined(seenDataField, "Address Space: Data Field");
            if (!textStatement(in, space->dataFieldName))
                return false;
            ended = true;
            break;
        case KEY_DATA_R_FLD_NAME:
            redefined(seenDataReadField, "Address Space: Data Read Field");
            if (!textStatement(in, space->dataReadFieldName))
                return false;
            ended = true;
            break;
        case KEY_DATA_W_FLD_NAME:
            redefined(seenDataWriteField, "Address Space: Data Write Field");
            if (!textStatement(in, space->dataWriteFieldName))
                return false;
            ended = true;
            break;
        case KEY_SUB_TYPE:
            redefined(seenSubType, "Address Space SubType");
            if (!readNumber(in, space->subType))
                return false;
            break;
        default:
            return unexpected(in, token);
        }
        if (!ended && !endStatement(in))
            return false;
    }

    const char* name = space->getName() ? space->getName() : "(null)";
    if (!seenType) {
        RAI_LINE_ERROR(in, "'%s' No TYPE has been defined for this space in the CHIP_SPACES section.\n", name);
        error = true;
    }
    if (!seenDescription && space->spaceType != 9) {
        RAI_LINE_ERROR(in, "'%s' No DESCRIPTION has been defined for this space in the CHIP_SPACES section.\n", name);
        error = true;
    }
    if (!seenBase && space->spaceType != 9) {
        RAI_LINE_ERROR(in, "'%s' No BASE has been defined for this space in the CHIP_SPACES section.\n", name);
        error = true;
    }
    if (space->baseKind == 1 && seenSize) {
        RAI_LINE_ERROR(in, "'%s' SPARSE spaces cannot have a defined SIZE in the CHIP_SPACES section.\n", name);
        error = true;
    } else if (space->baseKind != 1 && !seenSize) {
        RAI_LINE_ERROR(in, "'%s' Non-SPARSE spaces must have a defined SIZE in the CHIP_SPACES section.\n", name);
        error = true;
    }
    int baseParts = seenBaseBlock + seenBaseReg + seenBaseField + seenBaseShift;
    if (baseParts == 4) {
        space->hasBaseCalc = true;
    } else if (baseParts > 0) {
        RAI_LINE_ERROR(in, "You have to specify BASE_BLOCK_NAME, BASE_REG_NAME, and BASE_FLD_NAME  if you have a "
                           "specified BASE_LEFT_SHIFT_BITS for this address space.\n");
        error = true;
    }
    if (seenAllocate && space->baseKind != 3) {
        RAI_ERROR(space, "You can only specify a KORVELT_ALLOCATE parameter for BLOCK apertures.\n");
        error = true;
    }
    if (seenTrap && !seenTrapDefault) {
        RAI_LINE_ERROR(in, "No KORVELT_TRAP_DEFAULT has been defined in this CHIP_SPACE section.\n");
        error = true;
    } else if (seenTrapDefault && !seenTrap) {
        RAI_LINE_ERROR(in, "No KORVELT_TRAP_RANGE has been defined in this CHIP_SPACE section although a "
                           "KORVELT_TRAP_DEFAULT has.\n");
        error = true;
    }
    if (space->spaceType == 1) {
        if (!seenIrq) {
            RAI_LINE_ERROR(in, "No KORVELT_IRQ has been defined in this configuration CHIP_SPACE section.\n");
            error = true;
        }
        if (!seenIrqDefault) {
            RAI_LINE_ERROR(in, "No KORVELT_IRQ_DEFAULT has been defined in this configuration CHIP_SPACE section.\n");
            error = true;
        }
    } else if (seenIrq || seenIrqDefault) {
        RAI_LINE_ERROR(in, "KORVELT_IRQ and KORVELT_IRQ_DEFAULT can only be specified for configuration (CFG) "
                           "spaces.\n");
        error = true;
    }
    return !error;
}

bool readChipStreams(cCHIP* chip, RaiStream*& in)
{
    if (nullObject(chip, in, "readChipStreams", "Chip"))
        return false;
    bool error = false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        Key k = findKey(token);
        if (k == nullptr)
            return false;
        if (k->id == KEY_SECTION_END)
            return !error;
        if (k->id != KEY_CHIP_STREAM)
            return unexpected(in, token);
        cDATA_STREAM* stream = chip->getNewStreamObject();
        if (stream == nullptr) {
            std::puts("  ERROR: readChipStreams() Stream object is null");
            return false;
        }
        const char* name = popToken(in, kTokenRequired);
        if (name == nullptr)
            return false;
        stream->setName(name);
        stream->setLocation(in);
        unsigned char seenDescription = 0, seenDirection = 0, seenType = 0;
        if (!expectKey(in, KEY_LBRACE))
            return false;
        for (;;) {
            token = popToken(in, kTokenRequired);
            k = findKey(token);
            if (k == nullptr)
                return false;
            if (k->id == KEY_RBRACE)
                break;
            Key value = nullptr;
            std::string word;
            switch (k->id) {
            case KEY_DESCRIPTION:
                if (checkRedefinition(seenDescription, "Stream DESCRIPTION", lineOf(in)))
                    error = true;
                if (!textStatement(in, stream->description))
                    return false;
                continue;
            case KEY_DIRECTION: {
                if (checkRedefinition(seenDirection, "Stream DIRECTION", lineOf(in)))
                    error = true;
                if (!expectKey(in, KEY_EQUAL))
                    return false;
                const char* t = popToken(in, kTokenRequired);
                value = findKey(t);
                if (value == nullptr)
                    return false;
                if (value->id == KEY_INPUT)
                    stream->direction = 1;
                else if (value->id == KEY_OUTPUT)
                    stream->direction = 2;
                else if (value->id == KEY_BIDIRECTIONAL)
                    stream->direction = 3;
                else {
                    RAI_LINE_ERROR(in, "'%s' - Illegal stream direction '%s' specified.\n", stream->getName(), t);
                    error = true;
                }
                break;
            }
            case KEY_STREAM_ID:
                if (!readNumber(in, stream->streamId))
                    return false;
                break;
            case KEY_BLOCK_ID:
                if (!readNumber(in, stream->blockId))
                    return false;
                break;
            case KEY_CHIP_ID:
                if (!readNumber(in, stream->chipId))
                    return false;
                break;
            case KEY_TYPE:
                if (checkRedefinition(seenType, "STREAM TYPE", lineOf(in)))
                    error = true;
                if (!readWord(in, word))
                    return false;
                stream->type = word.c_str();
                break;
            default:
                return unexpected(in, token);
            }
            if (!endStatement(in))
                return false;
        }
        if (!endStatement(in))
            return false;
        if (!seenDirection) {
            RAI_LINE_ERROR(in, "'%s' No DIRECTION has been defined for this stream in the BLOCK_STREAM section.\n",
                           stream->getName());
            error = true;
        }
        if (!seenDescription) {
            RAI_LINE_ERROR(in, "'%s' No DESCRIPTION has been defined for this stream in the BLOCK_STREAM section.\n",
                           stream->getName());
            error = true;
        }
    }
}

bool readChipMemories(cCHIP* chip, RaiStream*& in)
{
    if (nullObject(chip, in, "readChipMemories", "Chip"))
        return false;
    bool error = false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        Key k = findKey(token);
        if (k == nullptr)
            return false;
        if (k->id == KEY_SECTION_END) {
            if (error)
                ERRHnd(in, 2, 1538, "CHIP_MEMORIES");
            return !error;
        }
        if (k->id != KEY_CHIP_MEMORY)
            return unexpected(in, token);
        cMEMORY* memory = chip->getNewMemoryObject();
        if (memory == nullptr) {
            std::puts("  ERROR: Memory object is null");
            return false;
        }
        const char* name = popToken(in, kTokenRequired);
        if (name == nullptr)
            return false;
        memory->setName(name);
        memory->setLocation(in);
        unsigned char seenDescription = 0, seenSize = 0, seenId = 0, seenBlockId = 0, seenChipId = 0, seenType = 0,
                      seenFlags = 0, seenAccess = 0;
        auto redefined = [&](unsigned char& seen, const char* what) {
            if (checkRedefinition(seen, what, lineOf(in)))
                error = true;
        };
        if (!expectKey(in, KEY_LBRACE))
            return false;
        for (;;) {
            token = popToken(in, kTokenRequired);
            k = findKey(token);
            if (k == nullptr)
                return false;
            if (k->id == KEY_RBRACE)
                break;
            std::uint32_t number = 0;
            std::string word;
            switch (k->id) {
            case KEY_DESCRIPTION:
                redefined(seenDescription, "Memory DESCRIPTION");
                if (!textStatement(in, memory->description))
                    return false;
                continue;
            case KEY_SIZE: {
                redefined(seenSize, "Memory SIZE");
                if (!readNumber(in, number))
                    return false;
                memory->setSize(number);
                int shift = readUnit(in);
                if (shift < 0)
                    return false;
                if (shift > 0)
                    memory->setSizeShift(static_cast<uint32>(shift));
                const char* t = popToken(in, kTokenRequired);
                Key x = findKey(t);
                if (x == nullptr)
                    return false;
                if (x->id == KEY_X) {
                    memory->setEntryCount(memory->getScaledSize());
                    t = popToken(in, kTokenRequired);
                    if (t == nullptr)
                        return false;
                    memory->setEntryWidth(getNumber(in, t));
                    memory->setSize(memory->entryWidth * ((memory->entryCount + 7) >> 3));
                } else {
                    pushToken(t, in);
                }
                break;
            }
            case KEY_MEMORY_ID:
                redefined(seenId, "MEMORY_ID");
                if (!readNumber(in, memory->memoryId))
                    return false;
                break;
            case KEY_BLOCK_ID:
                redefined(seenBlockId, "BLOCK_ID");
                if (!readNumber(in, memory->blockId))
                    return false;
                break;
            case KEY_CHIP_ID:
                redefined(seenChipId, "CHIP_ID");
                if (!readNumber(in, memory->chipId))
                    return false;
                break;
            case KEY_TYPE:
                redefined(seenType, "MEMORY TYPE");
                if (!readWord(in, word))
                    return false;
                memory->type = word.c_str();
                break;
            case KEY_FLAGS: {
                redefined(seenFlags, "Memory FLAGS");
                redefined(seenAccess, "Memory FLAGS (access)");
                Key value = readKeyword(in);
                if (value == nullptr)
                    return false;
                if (value->id == KEY_RW)
                    memory->setAccess(1);
                else if (value->id == KEY_R)
                    memory->setAccess(2);
                else if (value->id == KEY_W)
                    memory->setAccess(3);
                else
                    return unexpected(in, value->text);
                break;
            }
            default:
                return unexpected(in, token);
            }
            if (!endStatement(in))
                return false;
        }
        if (!endStatement(in))
            return false;
        if (!seenSize) {
            RAI_LINE_ERROR(in, "'%s' No SIZE has been defined for this memory in the BLOCK_MEMORY section.\n",
                           memory->getName());
            error = true;
        }
        if (!seenDescription) {
            RAI_LINE_ERROR(in, "'%s' No DESCRIPTION has been defined for this memory in the BLOCK_MEMORY section.\n",
                           memory->getName());
            error = true;
        }
    }
}

bool readChipParameters(cCHIP* chip, RaiStream*& in)
{
    if (nullObject(chip, in, "readChipParameters", "Chip"))
        return false;
    unsigned char seenList = 0;
    bool error = false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        if (token == nullptr) {
            RAI_LINE_ERROR(in, "popToken returned NULL.\n");
            return false;
        }
        Key k = findKey(token);
        if (k == nullptr) {
            RAI_LINE_ERROR(in, "KORVELT_BOARD_CFGS expected.\n");
            return false;
        }
        if (k->id == KEY_SECTION_END) {
            if (seenList)
                return !error;
            RAI_ERROR(chip, "You must specifiy at least one Korvelt Board Configuration.\n");
            return false;
        }
        if (k->id != KEY_KORVELT_BOARD_CFGS)
            return unexpected(in, token);
        if (checkRedefinition(seenList, "Chip KORVELT_BOARD_CFGS", lineOf(in)))
            error = true;
        if (!expectKey(in, KEY_LBRACE))
            return false;
        const char* id = popToken(in, kTokenRequired);
        for (;;) {
            if (id == nullptr)
                return false;
            cBOARD_CFG* cfg = chip->getNewBoardCfgObject();
            if (cfg == nullptr) {
                std::puts("  ERROR: readChipParameters() BoardCfg object is null");
                return false;
            }
            cfg->configId = id;
            std::string text;
            if (!readText(in, true, text))
                return false;
            cfg->configText = text.c_str();
            if (!endStatement(in))
                return false;
            const char* next = popToken(in, kTokenRequired);
            if (next == nullptr)
                return false;
            if (isKey(findKey(next), KEY_RBRACE)) {
                pushToken(next, in);
                if (!expectKey(in, KEY_RBRACE))
                    return false;
                break;
            }
            id = next;
        }
        if (!endStatement(in))
            return false;
    }
}

bool readBlockInfo(cBLOCK* block, RaiStream*& in)
{
    if (nullObject(block, in, "readBlockInfo", "Block"))
        return false;
    unsigned char seenName = 0, seenDescription = 0;
    bool error = false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        Key k = findKey(token);
        if (k == nullptr)
            return false;
        std::string text;
        switch (k->id) {
        case KEY_SECTION_END:
            if (!seenDescription) {
                RAI_LINE_ERROR(in, "No DESCRIPTION has been defined for this block in the BLOCK_INFO section.\n");
                error = true;
            }
            return !error;
        case KEY_BLOCK_NAME:
            if (checkRedefinition(seenName, "Block NAME", lineOf(in)))
                error = true;
            if (!readText(in, true, text))
                return false;
            block->setName(text.c_str());
            break;
        case KEY_DESCRIPTION:
            if (checkRedefinition(seenDescription, "Block DESCRIPTION", lineOf(in)))
                error = true;
            if (!readText(in, false, text))
                return false;
            block->setDescription(text.c_str());
            break;
        default:
            return unexpected(in, token);
        }
        if (!endStatement(in))
            return false;
    }
}

bool readBlockRegisters(cBLOCK* block, RaiStream*& in)
{
    if (nullObject(block, in, "readBlockRegisters", "Block"))
        return false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        if (token == nullptr)
            return false;
        Key k = findKey(token);
        if (isKey(k, KEY_SECTION_END))
            return true;
        cREGISTER* reg = block->getNewRegisterObject();
        if (reg == nullptr) {
            std::puts(k != nullptr ? "  ERROR: Register object is null"
                                   : "  ERROR: readBlockRegisters() Register object is null");
            return false;
        }
        reg->setName(token);
        reg->setLocation(in);
        if (!readRegisterHead(reg, in) || !readRegisterBody(reg, in))
            return false;
        token = popToken(in, kTokenRequired);
        k = findKey(token);
        if (k == nullptr)
            return false;
        if (k->id == KEY_SECTION_END)
            return true;
    }
}

bool readRegisterHead(cREGISTER* reg, RaiStream*& in)
{
    if (nullObject(reg, in, "readRegisterHead", "Register"))
        return false;
    bool error = false;
    if (!expectKey(in, KEY_LESS))
        return false;
    for (;;) {
        const char* t = popToken(in, kTokenRequired);
        if (t == nullptr)
            return false;
        std::string spaceName = t;
        if (!expectKey(in, KEY_COLON))
            return false;
        for (;;) {
            cOFFSET* offset = reg->getNewOffsetObject();
            if (offset == nullptr) {
                std::puts("  ERROR: readRegisterHead() Offset object is null");
                return false;
            }
            offset->setLocation(in);
            offset->setRegister(reg);
            offset->setDecode(spaceName.c_str());
            t = popToken(in, kTokenRequired);
            if (t == nullptr)
                return false;
            offset->setOffset(getNumber(in, t));
            t = popToken(in, kTokenRequired);
            Key k = findKey(t);
            if (k == nullptr)
                return false;
            if (k->id == KEY_COMMA)
                continue;
            if (k->id == KEY_GREATER)
                break;
            return unexpected(in, t);
        }
        t = popToken(in, kTokenRequired);
        if (t == nullptr)
            return false;
        Key k = findKey(t);
        if (k != nullptr) {
            if (k->id == KEY_LESS)
                continue;
            return unexpected(in, t);
        }
        if (!reg->setWidth(getNumber(in, t)))
            error = true;
        break;
    }
    for (;;) {
        const char* t = popToken(in, kTokenRequired);
        Key k = findKey(t);
        if (k == nullptr)
            return false;
        if (k->id == KEY_LBRACE) {
            pushToken(t, in);
            break;
        }
        if (k->id == KEY_R)
            reg->setAttribute(0x1);
        else if (k->id == KEY_W)
            reg->setAttribute(0x2);
        else if (k->id == KEY_OVERLAP)
            reg->setAttribute(0x4000000);
        else
            return unexpected(in, t);
    }
    return !error;
}

bool readRegisterBody(cREGISTER* reg, RaiStream*& in)
{
    if (nullObject(reg, in, "readRegisterBody", "Register"))
        return false;
    if (!expectKey(in, KEY_LBRACE))
        return false;
    for (;;) {
        const char* token = popToken(in, kTokenRequired);
        if (token == nullptr)
            return false;
        if (isKey(findKey(token), KEY_RBRACE))
            return true;
        cFIELD* field = reg->getNewFieldObject();
        if (field == nullptr) {
            std::puts("  ERROR: readRegisterBody() Field object is null");
            return false;
        }
        field->setName(token);
        field->setLocation(in);
        field->setRegister(reg);
        if (!readField(field, in))
            return false;
    }
}

namespace {

// "( high [: low] )" of a ZERO or SET attribute.
bool readBitRange(RaiStream*& in, std::uint32_t& high, std::uint32_t& low)
{
    if (!expectKey(in, KEY_LPAREN))
        return false;
    const char* t = popToken(in, kTokenRequired);
    if (t == nullptr)
        return false;
    high = getNumber(in, t);
    t = popToken(in, kTokenRequired);
    Key k = findKey(t);
    if (k == nullptr)
        return false;
    if (k->id == KEY_COLON) {
        t = popToken(in, kTokenRequired);
        if (t == nullptr)
            return false;
        low = getNumber(in, t);
    } else {
        pushToken(t, in);
        low = high;
    }
    return expectKey(in, KEY_RPAREN) != nullptr;
}

// The dropped list of a DEF ( word { item [= word] , ... } ).
bool skipDefaultList(RaiStream*& in)
{
    if (popToken(in, kTokenRequired) == nullptr)
        return false;
    if (!expectKey(in, KEY_LBRACE))
        return false;
    for (;;) {
        if (popToken(in, kTokenRequired) == nullptr)
            return false;
        const char* t = popToken(in, kTokenRequired);
        Key k = findKey(t);
        if (k == nullptr)
            return false;
        if (k->id == KEY_EQUAL) {
            if (popToken(in, kTokenRequired) == nullptr)
                return false;
            t = popToken(in, kTokenRequired);
            k = findKey(t);
            if (k == nullptr)
                return false;
        }
        if (k->id == KEY_COMMA)
            continue;
        if (k->id == KEY_RBRACE)
            return true;
        return unexpected(in, t);
    }
}

} // namespace

bool readField(cFIELD* field, RaiStream*& in)
{
    if (nullObject(field, in, "readField", "Field"))
        return false;
    bool error = false;
    const char* t = popToken(in, kTokenRequired);
    if (t == nullptr)
        return false;
    field->setHighBit(getNumber(in, t));
    t = popToken(in, kTokenRequired);
    Key k = findKey(t);
    if (k == nullptr)
        return false;
    if (k->id == KEY_COLON) {
        t = popToken(in, kTokenRequired);
        if (t == nullptr)
            return false;
        field->setLowBit(getNumber(in, t));
        t = popToken(in, kTokenRequired);
        k = findKey(t);
        if (k == nullptr)
            return false;
    } else {
        field->setLowBit(field->getHighBit());
    }
    switch (k->id) {
    case KEY_NUM:
        field->setType(1);
        break;
    case KEY_ALPHA: {
        field->setType(2);
        t = popToken(in, kTokenRequired);
        Key next = findKey(t);
        if (next == nullptr)
            return false;
        if (next->id == KEY_EQUAL) {
            t = popToken(in, kTokenRequired);
            if (t == nullptr)
                return false;
            const char* stripped = stripTrailingSpace(t);
            if (stripped == nullptr)
                return false;
            field->setAlphaMacroName(stripped);
            break;
        }
        pushToken(t, in);
        cALPHA* alpha = field->getAlphaTable();
        if (alpha == nullptr) {
            std::puts("  ERROR: readAlpha() Alpha object is null");
            return false;
        }
        alpha->setLocation(in);
        if (!alpha->setWidth(field->getWidth()))
            error = true;
        if (!readAlphaDefinition(alpha, in))
            error = true;
        break;
    }
    case KEY_INDEX:
    case KEY_DATA: {
        field->setType(k->id == KEY_INDEX ? 3 : 4);
        std::string word;
        if (!readWord(in, word))
            return false;
        field->setIndirectList(word.c_str());
        break;
    }
    default:
        return unexpected(in, t);
    }
    for (;;) {
        t = popToken(in, kTokenRequired);
        k = findKey(t);
        if (k == nullptr)
            return false;
        if (k->id == KEY_SEMI)
            break;
        std::uint32_t high = 0, low = 0;
        switch (k->id) {
        case KEY_R:
            field->setAttribute(0x1);
            break;
        case KEY_W:
            field->setAttribute(0x2);
            break;
        case KEY_FIX: {
            field->setAttribute(0x1 | 0x2000000 | 0x800);
            std::uint32_t v = 0;
            if (!readNumber(in, v))
                return false;
            field->setValue(v);
            break;
        }
        case KEY_DEF: {
            field->setAttribute(0x2000000);
            t = popToken(in, kTokenRequired);
            Key next = findKey(t);
            if (isKey(next, KEY_EQUAL)) {
                t = popToken(in, kTokenRequired);
                if (t == nullptr)
                    return false;
                field->setValue(getNumber(in, t));
            } else if (isKey(next, KEY_LPAREN)) {
                field->setAttribute(0x4000000);
                if (!skipDefaultList(in))
                    return false;
            } else {
                ERRHnd(in, 2, 1059, t != nullptr ? t : "(null)");
                return false;
            }
            break;
        }
        case KEY_ZERO:
            if (!readBitRange(in, high, low))
                return false;
            field->setZeroBitsHigh(high);
            field->setZeroBitsLow(low);
            break;
        case KEY_SET:
            if (!readBitRange(in, high, low))
                return false;
            field->setSetBitsHigh(high);
            field->setSetBitsLow(low);
            break;
        default:
            return unexpected(in, t);
        }
    }
    return !error;
}

bool readAlphaDefinition(cALPHA* alpha, RaiStream*& in)
{
    if (nullObject(alpha, in, "readAlphaDefinition", "Alpha"))
        return false;
    if (!expectKey(in, KEY_LBRACE))
        return false;
    bool error = false;
    std::uint32_t index = 0;
    for (;;) {
        if (!expectKey(in, KEY_QUOTE))
            return false;
        const char* text = popToken(in, kTokenQuoted | kTokenRequired);
        if (text == nullptr)
            return false;
        const char* stripped = stripTrailingSpace(text);
        if (stripped == nullptr)
            return false;
        alpha->setCurrentName(stripped);
        const char* t = popToken(in, kTokenRequired);
        Key k = findKey(t);
        if (k == nullptr)
            return false;
        if (k->id == KEY_EQUAL) {
            t = popToken(in, kTokenRequired);
            if (t == nullptr)
                return false;
            index = getNumber(in, t);
            t = popToken(in, kTokenRequired);
            k = findKey(t);
            if (k == nullptr)
                return false;
        }
        if (k->id != KEY_COMMA && k->id != KEY_RBRACE)
            return unexpected(in, t);
        if (!alpha->setAlpha(index))
            error = true;
        ++index;
        if (k->id == KEY_RBRACE)
            break;
    }
    if (error)
        ERRHnd(in, 2, 1538, "ALPHA_MACROS");
    return !error;
}
