// Randomized mutation of the description fixtures and of register expressions, for a bounded time:
// every input must end in an answer, never in a crash, a hang or a leak (the sanitizers watch).
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <random>

#include "RegdbTestSupport.h"
#include "regdb/BitVector.h"
#include "regdb/RAIWrapper.h"
#include "regdb/RegisterAccess.h"

using hvx::test::RegdbTest;
using hvx::test::StdoutCapture;

namespace {

// Seconds each fuzz test may run: HALVEX_FUZZ_SECONDS, else a few seconds.
double budgetSeconds()
{
    const char* text = std::getenv("HALVEX_FUZZ_SECONDS");
    double seconds = text != nullptr ? std::atof(text) : 4.0;
    return seconds > 0 ? seconds : 4.0;
}

std::vector<std::string> raiFilesIn(const std::string& dir)
{
    std::vector<std::string> files;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rai") == 0)
                files.push_back(dir + "/" + name);
        }
        ::closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

const char* const kDictionary[] = {
    "SECTION_START",
    "SECTION_END",
    "CHIP_INFO",
    "CHIP_SPACES",
    "CHIP_SPACE",
    "BLOCK_INFO",
    "BLOCK_REGISTERS",
    "CHIP_STREAMS",
    "CHIP_STREAM",
    "CHIP_MEMORIES",
    "CHIP_MEMORY",
    "CHIP_PARAMETERS",
    "KORVELT_BOARD_CFGS",
    "TYPE",
    "BASE",
    "SIZE",
    "SPARSE",
    "FIXED",
    "BLOCK",
    "OFFSET",
    "ALLOCATE",
    "TRAP_RANGE",
    "TRAP_DEFAULT",
    "IRQ",
    "IRQ_DEFAULT",
    "ALPHA",
    "NUM",
    "INDEX",
    "DATA",
    "DEF",
    "FIX",
    "ZERO",
    "SET",
    "R",
    "W",
    "OVERLAP",
    "KB",
    "MB",
    "GB",
    "x",
    "{",
    "}",
    "<",
    ">",
    "(",
    ")",
    ":",
    ";",
    ",",
    "=",
    "\"",
    "\\\"",
    "\\",
    "//",
    "/*",
    "*/",
    "#include \"",
    "#include \"f.rai\"",
    "\n",
    " ",
    "0x",
    "0xFFFFFFFF",
    "4294967296",
    "33",
    "65537",
    "DESCRIPTION = \"d\" ;",
    "RELEASE = \"r\" ;",
};

std::string mutate(std::string text, const std::vector<std::string>& seeds, std::mt19937& rng)
{
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int rounds = 1 + static_cast<int>(pick(8));
    for (int r = 0; r < rounds; ++r) {
        std::size_t at = pick(text.size() + 1);
        switch (pick(7)) {
        case 0:
            if (!text.empty())
                text[pick(text.size())] = static_cast<char>(pick(256));
            break;
        case 1:
            text.insert(at, kDictionary[pick(sizeof kDictionary / sizeof kDictionary[0])]);
            break;
        case 2:
            text.erase(at, pick(64));
            break;
        case 3: {
            std::size_t from = pick(text.size() + 1);
            text.insert(at, text.substr(from, pick(128)));
            break;
        }
        case 4: {
            const std::string& other = seeds[pick(seeds.size())];
            std::size_t from = pick(other.size() + 1);
            text.insert(at, other.substr(from, pick(512)));
            break;
        }
        case 5:
            text.resize(at);
            break;
        default:
            text.insert(at, std::string(1 + pick(4), '"'));
            break;
        }
    }
    return text;
}

// Walks the whole model so that any dangling link is touched.
std::size_t walk(const cCHIP& chip)
{
    std::size_t n = 0;
    for (const cBLOCK* b = chip.getFirstBlock(); b; b = b->getNext())
        for (const cREGISTER* r = b->getFirstRegister(); r; r = r->getNext()) {
            for (const cOFFSET* o = r->getFirstOffset(); o; o = o->getNext())
                n += o->getOffset() & 1;
            for (const cFIELD* f = r->getFirstField(); f; f = f->getNext()) {
                n += f->getSetBits() + f->getZeroBits();
                const cALPHA* a = f->getAlphaTable();
                if (a->aAlpha != nullptr)
                    for (uint32 i = 0; i < a->slotCount(); ++i)
                        n += a->getAlpha(i) != nullptr;
            }
        }
    for (const cADDRSPACE* s = chip.getFirstSpace(); s; s = s->getNext())
        for (const cAR_RANGE* t = s->getFirstTrapRange(); t; t = t->getNext())
            n += t->overlaps(0, 16);
    return n;
}

// A description cut into tokens, each kept with the text around it, so that one token can be changed and
// the rest put back exactly as it was.
struct Token {
    enum Kind { Space, Comment, Text, Number, Name, Mark } kind;
    std::string text;
};

std::vector<Token> tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < text.size()) {
        const std::size_t start = i;
        Token::Kind kind;
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            kind = Token::Space;
        } else if (text.compare(i, 2, "//") == 0) {
            i = std::min(text.find('\n', i), text.size());
            kind = Token::Comment;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t close = text.find("*/", i + 2);
            i = close == std::string::npos ? text.size() : close + 2;
            kind = Token::Comment;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            i = std::min(i + 1, text.size());
            kind = Token::Text;
        } else if (c == '#') {
            i = std::min(text.find('\n', i), text.size()); // a directive stays whole
            kind = Token::Comment;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < text.size() && isNameChar(text[i]))
                ++i;
            kind = Token::Number;
        } else if (isNameChar(c)) {
            while (i < text.size() && isNameChar(text[i]))
                ++i;
            kind = Token::Name;
        } else {
            ++i;
            kind = Token::Mark;
        }
        tokens.push_back({kind, text.substr(start, i - start)});
    }
    return tokens;
}

// A valid description with one member changed: one number, text, name or mark replaced by another of
// its kind (or an edge value), or one statement (up to and with its ";") dropped or doubled. Most results
// still parse, so the reader's accepting paths see the changed values.
std::string mutateMember(const std::string& seed, std::mt19937& rng)
{
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<Token> tokens = tokenize(seed);
    // Values (numbers and texts) are what a description mostly varies in; any member at all is changed
    // now and then, which mostly tests the refusals.
    std::vector<std::size_t> members, values;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Space && tokens[i].kind != Token::Comment)
            members.push_back(i);
        if (tokens[i].kind == Token::Number || tokens[i].kind == Token::Text)
            values.push_back(i);
    }
    if (members.empty())
        return seed;
    if (values.empty())
        values = members;
    auto sameKind = [&](Token::Kind kind) {
        std::vector<std::string> texts;
        for (const Token& t : tokens)
            if (t.kind == kind)
                texts.push_back(t.text);
        return texts;
    };
    static const char* const kNumbers[] = {"0",      "1",      "2",       "7",          "8",          "15",   "16",
                                           "31",     "32",     "33",      "63",         "64",         "0x0",  "0xFF",
                                           "0x1000", "0xFFFF", "0x10000", "0xFFFFFFFF", "4294967296", "65537"};
    static const char* const kTexts[] = {"\"\"", "\"x\"", "\"  \"", "\"NB\"", "\"GFX\"", "\"a \\\"q\\\" b\""};
    Token& target = pick(4) ? tokens[values[pick(values.size())]] : tokens[members[pick(members.size())]];
    switch (pick(5)) {
    case 0:
    case 1: // one member replaced by another of its kind
        switch (target.kind) {
        case Token::Number:
            target.text = pick(2) ? kNumbers[pick(sizeof kNumbers / sizeof *kNumbers)]
                                  : sameKind(Token::Number)[pick(sameKind(Token::Number).size())];
            break;
        case Token::Text:
            target.text = pick(2) ? kTexts[pick(sizeof kTexts / sizeof *kTexts)]
                                  : sameKind(Token::Text)[pick(sameKind(Token::Text).size())];
            break;
        case Token::Name:
            target.text = pick(2) ? kDictionary[pick(sizeof kDictionary / sizeof *kDictionary)]
                                  : sameKind(Token::Name)[pick(sameKind(Token::Name).size())];
            break;
        default:
            target.text = sameKind(Token::Mark)[pick(sameKind(Token::Mark).size())];
            break;
        }
        break;
    case 2: // a number moved by one
        if (target.kind == Token::Number) {
            const unsigned long long value = std::strtoull(target.text.c_str(), nullptr, 0);
            target.text = std::to_string(pick(2) ? value + 1 : value - 1);
        } else {
            target.text.clear();
        }
        break;
    default: { // a statement dropped or doubled
        const std::size_t first = members[pick(members.size())];
        std::size_t last = first;
        while (last + 1 < tokens.size() && tokens[last].text != ";")
            ++last;
        std::string statement;
        for (std::size_t i = first; i <= last; ++i)
            statement += tokens[i].text;
        const bool drop = pick(2) == 0;
        for (std::size_t i = first; i <= last; ++i)
            tokens[i].text.clear();
        tokens[first].text = drop ? std::string() : statement + " " + statement;
        break;
    }
    }
    std::string text;
    for (const Token& t : tokens)
        text += t.text;
    return text;
}

} // namespace

class FuzzTest : public RegdbTest {};

TEST_F(FuzzTest, MutatedDescriptionsNeverCrashTheReader)
{
    std::vector<std::string> files = raiFilesIn(hvx::test::fixturePath("rai"));
    for (const std::string& f : raiFilesIn(hvx::test::fixturePath("rai/errors")))
        files.push_back(f);
    for (const std::string& f : raiFilesIn(hvx::test::sourceDir() + "/sim/rai"))
        files.push_back(f);
    ASSERT_GE(files.size(), 10u);
    std::vector<std::string> seeds;
    for (const std::string& f : files)
        seeds.push_back(hvx::test::readFile(f));

    hvx::test::TempDir dir;
    ::mkdir(dir.file("inc").c_str(), 0755);
    hvx::test::writeFile(dir.file("inc/spaces.rai"), hvx::test::readFile(hvx::test::fixturePath("rai/inc/spaces.rai")));
    const std::string path = dir.file("f.rai");

    // The descriptions the reader accepts as they are: the starting points of the one-member changes.
    std::vector<std::string> valid;
    for (const std::string& seed : seeds) {
        hvx::test::writeFile(path, seed);
        hvx::regdb::test::resetErrorLatch();
        CRAIWrapper wrapper;
        StdoutCapture discard;
        if (wrapper.OpenRAIFile(path))
            valid.push_back(seed);
    }
    ASSERT_GE(valid.size(), 3u);

    std::mt19937 rng(20261217);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds());
    // Even runs change bytes anywhere in any seed; odd runs change one member of a valid description.
    int runs = 0, accepted = 0, memberRuns = 0, memberAccepted = 0;
    while (std::chrono::steady_clock::now() < end) {
        const bool member = runs % 2 == 1;
        std::string input = member ? mutateMember(valid[static_cast<std::size_t>(runs / 2) % valid.size()], rng)
                                   : mutate(seeds[static_cast<std::size_t>(runs / 2) % seeds.size()], seeds, rng);
        memberRuns += member;
        hvx::test::writeFile(path, input);
        hvx::regdb::test::resetErrorLatch();
        CRAIWrapper wrapper;
        {
            StdoutCapture discard;
            if (wrapper.OpenRAIFile(path)) {
                ++accepted;
                memberAccepted += member;
                walk(*wrapper.GetChip());
                std::vector<RegSpaceInfo> spaces;
                wrapper.GetAddressSpaceList(spaces);
                std::vector<std::string> blocks;
                wrapper.GetBlockList(blocks);
                std::vector<std::pair<std::string, std::string>> pairs;
                wrapper.FindRegistersByText("_", pairs);
            } else {
                // A failed parse leaves a partial chip; reading it must be as safe as reading a whole one.
                cCHIP partial;
                parseCHIP(&partial, path.c_str(), kParseAll);
                walk(partial);
            }
        }
        ++runs;
    }
    EXPECT_GT(runs, 50);
    // The accepting paths must see real traffic: a good share of the one-member changes still parse.
    EXPECT_GE(memberAccepted * 4, memberRuns) << memberAccepted << " of " << memberRuns << " accepted";
    RecordProperty("runs", runs);
    RecordProperty("accepted", accepted);
    RecordProperty("member_runs", memberRuns);
    RecordProperty("member_accepted", memberAccepted);
}

TEST_F(FuzzTest, RandomExpressionsNeverCrashTheEvaluator)
{
    class Memory : public CREGRW {
    public:
        explicit Memory(std::int32_t type) : CREGRW(type) {}
        bool Read(std::uint32_t offset, std::uint32_t& value) override
        {
            value = offset * 2654435761u;
            return true;
        }
        bool Write(std::uint32_t, std::uint32_t) override { return true; }
    } cfg(REGRW_CFG), io(REGRW_IO), mm(REGRW_MM);

    CRAIWrapper wrapper;
    {
        StdoutCapture discard;
        ASSERT_TRUE(wrapper.OpenRAIFile(hvx::test::sourceDir() + "/sim/rai/tarsa21.rai"));
    }
    CRegisterAccess access(&wrapper, {&cfg, &io, &mm});
    CToolLog::Instance().SetLevel(0); // millions of failure lines would only fill the disk

    const char* const parts[] = {"GPUF0REG",
                                 "GPUF0PCIE",
                                 "SMCSMUIND",
                                 "SMCIND",
                                 "MMREG",
                                 "SCRATCH",
                                 "PCIE_COMMAND",
                                 "SMU_THM_CTRL",
                                 "THM_ENABLE",
                                 "STATUS",
                                 "VALUE",
                                 "ON",
                                 "enable",
                                 ":",
                                 ".",
                                 "(",
                                 ")",
                                 "[",
                                 "]",
                                 "=",
                                 ";",
                                 "-",
                                 "|",
                                 " ",
                                 "\t",
                                 "0x",
                                 "0x1f",
                                 "7",
                                 "31",
                                 "40",
                                 "-1",
                                 "2147483648",
                                 "99999999999",
                                 "abc0x10",
                                 ""};
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds() / 2);
    int runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::string expression;
        std::size_t n = pick(12);
        for (std::size_t i = 0; i < n; ++i) {
            if (pick(10) == 0)
                expression += static_cast<char>(pick(256));
            else
                expression += parts[pick(sizeof parts / sizeof parts[0])];
        }
        std::uint32_t offset = 0, value = 0, id = 0, low = 0, high = 0;
        std::string name;
        bool read = false;
        access.EvaluateExpression(expression, offset, value, name, read);
        access.RetrieveRegisterDetails(expression, id, offset, low, high);
        access.EvaluateExpressionUsingFieldValue(expression, value, value, name);
        std::vector<std::string> fields, names;
        std::vector<std::uint32_t> values;
        access.DumpRegisterDetails(expression, offset, value, fields, values, names);
        ++runs;
    }
    EXPECT_GT(runs, 100);
}

TEST_F(FuzzTest, RandomLiteralsEitherReadOrThrowTheirMessage)
{
    const char alphabet[] = "0123456789'bhodBHxXzZ_?gG ";
    std::mt19937 rng(11);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds() / 4);
    StdoutCapture discard;
    while (std::chrono::steady_clock::now() < end) {
        std::string literal = std::to_string(pick(300)) + "'";
        for (std::size_t i = 0, n = pick(80); i < n; ++i)
            literal += alphabet[pick(sizeof alphabet - 1)];
        try {
            BitVector v(literal);
            (void)v.getstring_veri(1);
            (void)(v + v).length();
        } catch (const std::string& message) {
            EXPECT_TRUE(message.rfind("ParseBit", 0) == 0) << message;
        }
        BitVector w;
        w.write(literal.c_str());
        (void)w.getstring_veri(0);
    }
}
