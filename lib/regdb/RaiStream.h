// Register-description tokenizer: logical lines, tokens, includes, keywords, numbers and error reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class cAR_BASE_OBJECT_CLASS;

// One open input file of a parse; an include file links back to the input that included it.
struct RaiStream {
    std::FILE* handle = nullptr;
    std::string path;
    std::uint32_t lineNumber = 0;
    bool loaded = false;    // a logical line is held in text
    std::vector<char> text; // the separated logical line, NUL-terminated
    std::size_t cursor = 0;
    std::string pushed; // a token put back with pushToken
    bool hasPushed = false;
    RaiStream* including = nullptr; // the input whose directive opened this one

    ~RaiStream();
};

struct KeywordEntry {
    const char* text;
    std::uint32_t id;
    std::uint32_t cls;
};

// Keyword ids the reader acts on.
enum RaiKey : std::uint32_t {
    KEY_LINE_COMMENT = 0,
    KEY_BLOCK_COMMENT = 1,
    KEY_END_COMMENT = 2,
    KEY_LBRACKET = 3,
    KEY_RBRACKET = 4,
    KEY_LBRACE = 5,
    KEY_RBRACE = 6,
    KEY_QUOTE = 7,
    KEY_SEMI = 8,
    KEY_COMMA = 9,
    KEY_EQUAL = 10,
    KEY_COLON = 11,
    KEY_LESS = 13,
    KEY_GREATER = 14,
    KEY_LPAREN = 15,
    KEY_RPAREN = 16,
    KEY_SECTION_START = 22,
    KEY_SECTION_END = 23,
    KEY_DESCRIPTION = 24,
    KEY_DIRECTION = 25,
    KEY_SIZE = 26,
    KEY_INPUT = 27,
    KEY_OUTPUT = 28,
    KEY_BIDIRECTIONAL = 29,
    KEY_STREAM_ID = 31,
    KEY_MEMORY_ID = 32,
    KEY_CHIP_NAME = 33,
    KEY_BLOCK_NAME = 34,
    KEY_BLOCK_ID = 35,
    KEY_CHIP_ID = 36,
    KEY_X = 37,
    KEY_TYPE = 41,
    KEY_REQUIRED = 43,
    KEY_NONE = 44,
    KEY_ENABLE = 45,
    KEY_DISABLE = 46,
    KEY_RELEASE = 58,
    KEY_CFG = 62,
    KEY_MM = 63,
    KEY_IO = 64,
    KEY_CHIP_INFO = 66,
    KEY_CHIP_SPACES = 67,
    KEY_CHIP_STREAMS = 68,
    KEY_CHIP_MEMORIES = 69,
    KEY_CHIP_SPACE = 74,
    KEY_SPARSE = 75,
    KEY_BLOCK = 76,
    KEY_FIXED = 77,
    KEY_OFFSET = 78,
    KEY_ALLOCATE = 80,
    KEY_IRQ = 83,
    KEY_IRQ_DEFAULT = 84,
    KEY_TRAP_RANGE = 85,
    KEY_TRAP_DEFAULT = 86,
    KEY_ASIC_VENDOR_ID = 91,
    KEY_ASIC_DEVICE_ID = 92,
    KEY_DOC_TOKEN = 94,
    KEY_BASE_BLOCK_NAME = 95,
    KEY_BASE_REG_NAME = 96,
    KEY_BASE_FLD_NAME = 97,
    KEY_BASE_LEFT_SHIFT_BITS = 98,
    KEY_BASE_OFFSET = 99,
    KEY_INDEX_FLD_BLOCK_NAME = 100,
    KEY_INDEX_FLD_REG_NAME = 101,
    KEY_INDEX_FLD_NAME = 102,
    KEY_DATA_FLD_BLOCK_NAME = 103,
    KEY_DATA_FLD_REG_NAME = 104,
    KEY_DATA_FLD_NAME = 105,
    KEY_DATA_W_FLD_BLOCK_NAME = 106,
    KEY_DATA_W_FLD_REG_NAME = 107,
    KEY_DATA_W_FLD_NAME = 108,
    KEY_DATA_R_FLD_BLOCK_NAME = 109,
    KEY_DATA_R_FLD_REG_NAME = 110,
    KEY_DATA_R_FLD_NAME = 111,
    KEY_SUB_TYPE = 112,
    KEY_BLOCK_INFO = 124,
    KEY_BLOCK_REGISTERS = 129,
    KEY_CHIP_STREAM = 158,
    KEY_CHIP_MEMORY = 163,
    KEY_R = 169,
    KEY_W = 170,
    KEY_RW = 171,
    KEY_DEF = 172,
    KEY_FIX = 174,
    KEY_ZERO = 175,
    KEY_SET = 176,
    KEY_FLAGS = 177,
    KEY_OVERLAP = 184,
    KEY_BASE = 186,
    KEY_BYTE = 191,
    KEY_WORD = 192,
    KEY_DWORD = 193,
    KEY_QWORD = 194,
    KEY_KB = 195,
    KEY_MB = 196,
    KEY_GB = 197,
    KEY_NUM = 198,
    KEY_ALPHA = 199,
    KEY_INDEX = 200,
    KEY_DATA = 201,
    KEY_KORVELT_BOARD_CFGS = 219,
    KEY_CHIP_PARAMETERS = 220,
};

// The keyword vocabulary, in table order, ended by a row with a null text.
extern const KeywordEntry asicKeys[];

// popToken flags.
constexpr int kTokenQuoted = 1;   // the token runs up to the next double quote
constexpr int kTokenRequired = 2; // the end of all input is an error
constexpr int kTokenComments = 4; // comment markers are handed out as tokens

// Opens a file as a new input (line 0, nothing loaded); null when it cannot be opened.
RaiStream* openRaiStream(const std::string& path);
// Closes an input and every include input still open above it.
void closeRaiChain(RaiStream* current);

const char* popToken(RaiStream*& input, int flags);
void pushToken(const char* token, RaiStream* input);
const KeywordEntry* findKey(const char* token);
const KeywordEntry* expectKey(RaiStream*& input, std::uint32_t id);
std::uint32_t getNumber(const RaiStream* input, const char* token);
bool strToNum(const char* text, std::uint32_t& value);
// Reads a number of the description format, reporting a malformed one; used by the XML loader too.
std::uint32_t ReadDatabaseNumber(const char* text);
void skipComment(const char* token, RaiStream*& input, const KeywordEntry* key);
const char* readLine(RaiStream* input);
RaiStream* openIncludeFile(RaiStream* including, const char* name);
bool hasParentInclude(const RaiStream* input);
RaiStream* popInclude(RaiStream* input);

void ERRHnd(const RaiStream* input, std::uint16_t cls, std::uint16_t code, const char* text1 = nullptr,
            const char* text2 = nullptr, long number1 = 0, long number2 = 0);
void RAI_LINE_ERROR(const RaiStream* input, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AR_ERROR(const cAR_BASE_OBJECT_CLASS* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RAI_ERROR(const cAR_BASE_OBJECT_CLASS* object, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The numbered-error latch is process-wide: after the first report, later ones print one short line.
bool errorLatched();
namespace hvx::regdb::test {
void resetErrorLatch();
}
