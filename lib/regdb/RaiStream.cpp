// Register-description tokenizer: logical lines, operator separation, tokens, includes and reports.
#include "regdb/RaiStream.h"

#include <array>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "regdb/Chip.h"
#include "regdb/RaiText.h"

namespace {

constexpr std::size_t kLineArea = 262144; // one physical line piece: 262,143 characters and a NUL
constexpr int kMaxIncludeDepth = 64;      // a file that includes itself ends here instead of exhausting the machine

bool fError = false;

const char kKeyOps[] = "()~!*/%+-<>=&^|;:,#{}[].\"";
const char* const kDblOps[] = {"//", "/*", "*/", "<=", ">=", "==", "!=", "&&", "||", "<<", ">>", "++", "--"};

bool isOperator(char c)
{
    static const auto table = [] {
        std::array<bool, 256> t{};
        for (const char* p = kKeyOps; *p != '\0'; ++p)
            t[static_cast<unsigned char>(*p)] = true;
        return t;
    }();
    return table[static_cast<unsigned char>(c)];
}

bool isDelimiter(char c, int flags)
{
    if (flags & kTokenQuoted)
        return c == '"';
    return c == ' ' || c == '\t' || c == '\n';
}

// First-match index over the keyword table; lookups keep the table's first-row-wins rule.
const std::unordered_map<std::string_view, const KeywordEntry*>& keywordIndex()
{
    static const auto index = [] {
        std::unordered_map<std::string_view, const KeywordEntry*> map;
        for (const KeywordEntry* k = asicKeys; k->text != nullptr; ++k)
            map.emplace(k->text, k);
        return map;
    }();
    return index;
}

int includeDepth(const RaiStream* input)
{
    int depth = 0;
    for (; input != nullptr && input->including != nullptr; input = input->including)
        ++depth;
    return depth;
}

// Writes the separated form of one logical line into the input's text; false when a quote is unclosed.
bool separateOperators(RaiStream* input, const std::string& line)
{
    std::vector<char>& out = input->text;
    out.clear();
    out.reserve(line.size() * 3 + 2);
    bool comment = false;
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = line[i];
        if (!isOperator(c)) {
            out.push_back(c);
            continue;
        }
        out.push_back(' ');
        out.push_back(c);
        if (c == '"' && !comment) {
            out.push_back(' ');
            ++i;
            while (i < n && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < n) {
                    char e = line[i + 1];
                    if (e == 'n')
                        out.push_back('\n');
                    else if (e == 't')
                        out.push_back('\t');
                    else if (e == '\\')
                        out.push_back('\\');
                    else if (e == '"')
                        out.push_back('\x16');
                    else {
                        out.push_back('\\');
                        out.push_back(e);
                    }
                    i += 2;
                } else {
                    out.push_back(line[i++]);
                }
            }
            if (i >= n) {
                ERRHnd(input, 1, 772);
                out.clear();
                return false;
            }
            out.push_back(' ');
            out.push_back('"');
        }
        if (i + 1 < n && isOperator(line[i + 1])) {
            char pair[3] = {line[i], line[i + 1], '\0'};
            for (const char* op : kDblOps) {
                if (std::strcmp(op, pair) == 0) {
                    out.push_back(line[i + 1]);
                    ++i;
                    if (std::strcmp(op, "//") == 0 || std::strcmp(op, "/*") == 0)
                        comment = true;
                    if (std::strcmp(op, "*/") == 0)
                        comment = false;
                    break;
                }
            }
        }
        out.push_back(' ');
    }
    out.push_back('\0');
    return true;
}

enum class LineResult { Loaded, Refused, End };

// Reads one physical line piece; false at the end of the file.
bool readPhysical(RaiStream* input, std::string& into)
{
    static char area[kLineArea];
    if (input->handle == nullptr || std::fgets(area, sizeof area, input->handle) == nullptr)
        return false;
    into.assign(area, std::strlen(area));
    return true;
}

std::size_t countQuotes(const std::string& text)
{
    std::size_t count = 0;
    for (char c : text)
        if (c == '"')
            ++count;
    return count;
}

LineResult loadLine(RaiStream* input)
{
    static std::string logical;
    static std::string more;
    input->loaded = false;
    input->text.clear();
    if (input->handle == nullptr || std::feof(input->handle))
        return LineResult::End;
    ++input->lineNumber;
    if (!readPhysical(input, logical))
        return LineResult::End;
    std::uint32_t startLine = input->lineNumber;
    std::size_t quotes = countQuotes(logical);
    while (quotes % 2 != 0) {
        if (std::feof(input->handle))
            return LineResult::End;
        ++input->lineNumber;
        if (!readPhysical(input, more))
            return LineResult::End;
        if (logical.size() + more.size() > kLineArea - 1) {
            // An unclosed quote would otherwise swallow the rest of the file; the input ends here.
            std::printf("ERROR:  Quote-delimited string exceeds maximum buffer width.  Check for missing quote "
                        "starting at line %u!!!\n\n",
                        startLine);
            std::fclose(input->handle);
            input->handle = nullptr;
            return LineResult::End;
        }
        if (!logical.empty())
            logical.back() = ' ';
        logical += more;
        quotes += countQuotes(more);
    }
    if (!separateOperators(input, logical))
        return LineResult::Refused;
    input->cursor = 0;
    input->loaded = true;
    return LineResult::Loaded;
}

// Loads the next line of the current input, leaving finished include files on the way; false at the end.
bool loadNext(RaiStream*& input)
{
    for (;;) {
        LineResult r = loadLine(input);
        if (r == LineResult::Loaded)
            return true;
        if (r == LineResult::Refused)
            continue;
        if (!hasParentInclude(input))
            return false;
        input = popInclude(input);
    }
}

// The next token of the loaded line, or null when the line has none left.
const char* nextInLine(RaiStream* input, int flags)
{
    char* text = input->text.data();
    std::size_t i = input->cursor;
    while (text[i] != '\0' && isDelimiter(text[i], flags))
        ++i;
    if (text[i] == '\0') {
        input->cursor = i;
        return nullptr;
    }
    std::size_t start = i;
    while (text[i] != '\0' && !isDelimiter(text[i], flags))
        ++i;
    if (text[i] != '\0') {
        text[i] = '\0';
        ++i;
    }
    input->cursor = i;
    return text + start;
}

// The next token with comments skipped, '#' handed out as it is; null at the end of all input.
const char* popTokenPlain(RaiStream*& input)
{
    for (;;) {
        if (input->hasPushed) {
            input->hasPushed = false;
            return input->pushed.c_str();
        }
        const char* token = nullptr;
        for (;;) {
            if (!input->loaded && !loadNext(input))
                return nullptr;
            token = nextInLine(input, 0);
            if (token != nullptr)
                break;
            input->loaded = false;
        }
        const KeywordEntry* key = findKey(token);
        if (key == nullptr || key->cls != 4)
            return token;
        skipComment(token, input, key);
    }
}

void vreport(const char* format, va_list args)
{
    std::vprintf(format, args);
}

} // namespace

RaiStream::~RaiStream()
{
    if (handle != nullptr)
        std::fclose(handle);
}

RaiStream* openRaiStream(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return nullptr;
    RaiStream* input = new RaiStream;
    input->handle = f;
    input->path = path;
    return input;
}

void closeRaiChain(RaiStream* current)
{
    while (current != nullptr) {
        RaiStream* up = current->including;
        delete current;
        current = up;
    }
}

const char* readLine(RaiStream* input)
{
    if (input == nullptr)
        return nullptr;
    return loadLine(input) == LineResult::Loaded ? input->text.data() : nullptr;
}

const KeywordEntry* findKey(const char* token)
{
    if (token == nullptr)
        return nullptr;
    const auto& index = keywordIndex();
    auto it = index.find(std::string_view(token));
    return it == index.end() ? nullptr : it->second;
}

const char* popToken(RaiStream*& input, int flags)
{
    if (input == nullptr)
        return nullptr;
    // Comments, dropped '#' and include directives loop here rather than recursing, so that long runs of
    // them cannot exhaust the stack.
    for (;;) {
        const char* token = nullptr;
        if (input->hasPushed) {
            input->hasPushed = false;
            return input->pushed.c_str();
        }
        for (;;) {
            if (!input->loaded && !loadNext(input)) {
                if (flags & kTokenRequired)
                    ERRHnd(input, 1, 257);
                return nullptr;
            }
            token = nextInLine(input, flags);
            if (token != nullptr)
                break;
            input->loaded = false;
        }
        if (flags & kTokenComments)
            return token;
        const KeywordEntry* key = findKey(token);
        if (key != nullptr && key->cls == 4) {
            skipComment(token, input, key);
            continue;
        }
        if (std::strcmp(token, "#") != 0)
            return token;
        // '#': the next token is taken; unless it is the word include, it stands for both.
        const char* word = nullptr;
        for (;;) {
            word = popTokenPlain(input);
            if (word == nullptr) {
                ERRHnd(input, 1, 257);
                return nullptr;
            }
            if (std::strcmp(word, "#") != 0)
                break;
        }
        if (std::strcmp(word, "include") != 0)
            return word;
        if (expectKey(input, KEY_QUOTE) == nullptr)
            return nullptr;
        const char* name = popToken(input, kTokenQuoted | kTokenRequired);
        if (name == nullptr)
            return nullptr;
        std::string nameCopy = name;
        input = openIncludeFile(input, nameCopy.c_str());
    }
}

void pushToken(const char* token, RaiStream* input)
{
    if (input == nullptr)
        return;
    if (token == nullptr) {
        input->loaded = false;
        input->hasPushed = false;
        input->text.clear();
        return;
    }
    input->pushed = token;
    input->hasPushed = true;
}

void skipComment(const char* token, RaiStream*& input, const KeywordEntry* key)
{
    (void)token;
    if (key == nullptr)
        return;
    if (key->id == KEY_LINE_COMMENT) {
        input->loaded = false;
        input->text.clear();
    } else if (key->id == KEY_BLOCK_COMMENT) {
        for (;;) {
            const char* t = popToken(input, kTokenRequired | kTokenComments);
            if (t == nullptr || std::strcmp(t, "*/") == 0)
                return;
        }
    }
}

const KeywordEntry* expectKey(RaiStream*& input, std::uint32_t id)
{
    const KeywordEntry* expected = nullptr;
    for (const KeywordEntry* k = asicKeys; k->text != nullptr; ++k)
        if (k->id == id) {
            expected = k;
            break;
        }
    const char* token = popToken(input, kTokenRequired);
    const KeywordEntry* found = findKey(token);
    if (found != nullptr && found->id == id)
        return found;
    ERRHnd(input, 1, 779, expected != nullptr ? expected->text : "?");
    return nullptr;
}

bool strToNum(const char* text, std::uint32_t& value)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n')
        ++p;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    std::uint64_t v = 0;
    bool any = false;
    for (;; ++p) {
        unsigned d;
        char c = *p;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        v = v * base + d;
        if (v > 0xFFFFFFFFull)
            return false;
        any = true;
    }
    if (!any)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

std::uint32_t getNumber(const RaiStream* input, const char* token)
{
    std::uint32_t value = 0;
    if (strToNum(token, value))
        return value;
    ERRHnd(input, 1, 780, token != nullptr ? token : "(null)");
    return 0;
}

std::uint32_t ReadDatabaseNumber(const char* text)
{
    return getNumber(nullptr, text);
}

RaiStream* openIncludeFile(RaiStream* including, const char* name)
{
    const char* dir = filePath(including->path.c_str());
    if (dir == nullptr)
        return including;
    std::string directory = dir;
    const char* stripped = stripTrailingSpace(name);
    if (stripped == nullptr)
        return including;
    std::string full = directory + stripped;
    std::FILE* f = nullptr;
    if (full.size() <= 1023 && includeDepth(including) < kMaxIncludeDepth)
        f = std::fopen(full.c_str(), "r");
    if (f == nullptr) {
        std::printf("  ERROR:  Couldn't open include file '%s' for reading!!!\n\n", full.c_str());
        return including;
    }
    std::printf("   Reading include file <%s>....\n", full.c_str());
    RaiStream* input = new RaiStream;
    input->handle = f;
    input->path = full;
    input->including = including;
    return input;
}

bool hasParentInclude(const RaiStream* input)
{
    return input != nullptr && input->including != nullptr;
}

RaiStream* popInclude(RaiStream* input)
{
    RaiStream* parent = input->including;
    delete input;
    parent->loaded = false; // the rest of the directive's line is not read
    parent->text.clear();
    return parent;
}

void ERRHnd(const RaiStream* input, std::uint16_t cls, std::uint16_t code, const char* text1, const char* text2,
            long number1, long number2)
{
    if (fError) {
        std::printf("\nERRHnd() FATAL ERROR\n");
        return;
    }
    fError = true;
    struct Row {
        std::uint16_t cls, code, texts, numbers;
        const char* format;
    };
    static const Row rows[] = {
        {1, 257, 0, 0, "Unexpected END of FILE"},
        {1, 772, 0, 0, "'\"' missing closing quote"},
        {1, 779, 1, 0, "'%s' expected"},
        {1, 780, 1, 0, "'%s' number expected"},
        {2, 1024, 1, 0, "'%s' illegal/unexpected keyword."},
        {2, 1536, 1, 0, "'%s' Expected section start token 'SECTION_START'."},
        {2, 1538, 1, 0, "Error parsing section '%s'."},
        {2, 1059, 1, 0, "'%s' after DEF: '=' or '(' expected."},
        {0, 0, 0, 0, nullptr},
    };
    if (cls != 1 && cls != 2) {
        std::printf("Fatal Error:  (%i) Unknown error class\n\n", cls);
        return;
    }
    const Row* row = rows;
    while (row->cls != 0 && !(row->cls == cls && row->code == code))
        ++row;
    if (row->cls == 0) {
        std::printf("Fatal Error:  (%i:%i) Unknown error code\n\n", cls, code);
        return;
    }
    const char* word = "error";
    const char* category = cls == 1 ? "Syntax" : "Asic";
    char letter = cls == 1 ? 's' : 'a';
    if (input == nullptr)
        std::printf("%s %c%i: %s: ", word, letter, code, category);
    else if (input->handle != nullptr)
        std::printf("%s(%i): %s %c%i: %s: ", input->path.c_str(), static_cast<int>(input->lineNumber), word, letter,
                    code, category);
    else
        std::printf("%s(): %s %c%i: %s: ", input->path.c_str(), word, letter, code, category);
    std::string message;
    char buffer[8192];
    const char* t1 = text1 != nullptr ? text1 : "(null)";
    const char* t2 = text2 != nullptr ? text2 : "(null)";
    std::string format = row->format;
    // Arguments in the order the row names them: texts first, then numbers.
    if (row->texts == 0 && row->numbers == 0)
        message = format;
    else if (row->texts == 1 && row->numbers == 0)
        std::snprintf(buffer, sizeof buffer, format.c_str(), t1), message = buffer;
    else if (row->texts == 2 && row->numbers == 0)
        std::snprintf(buffer, sizeof buffer, format.c_str(), t1, t2), message = buffer;
    else
        std::snprintf(buffer, sizeof buffer, format.c_str(), number1, number2), message = buffer;
    std::printf("%s\n\n", message.c_str());
}

bool errorLatched()
{
    return fError;
}

void hvx::regdb::test::resetErrorLatch()
{
    fError = false;
}

void RAI_LINE_ERROR(const RaiStream* input, const char* format, ...)
{
    if (input != nullptr)
        std::printf("  %s (%u): error -> ", input->path.c_str(), input->lineNumber);
    else
        std::printf("  general error -> ");
    va_list args;
    va_start(args, format);
    vreport(format, args);
    va_end(args);
}

namespace {
void objectError(const char* who, const cAR_BASE_OBJECT_CLASS* object, const char* format, va_list args)
{
    if (object == nullptr || !object->hasName()) {
        std::printf("  ERROR: %s() object has no name\n", who);
        return;
    }
    if (object->hasFile())
        std::printf("  %s (%u): error -> '%s' ", object->getFile(), object->getLine(), object->getName());
    else
        std::printf("  error -> '%s' ", object->getName());
    vreport(format, args);
}
} // namespace

void AR_ERROR(const cAR_BASE_OBJECT_CLASS* object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    objectError("AR_ERROR", object, format, args);
    va_end(args);
}

void RAI_ERROR(const cAR_BASE_OBJECT_CLASS* object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    objectError("RAI_ERROR", object, format, args);
    va_end(args);
}
