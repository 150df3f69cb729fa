// Randomized mutation of the description fixtures and of register expressions, for a bounded time:
// every input must end in an answer, never in a crash, a hang or a leak (the sanitizers watch).
#include <sys/stat.h>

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

    std::mt19937 rng(20261217);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds());
    int runs = 0, accepted = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::string input = mutate(seeds[static_cast<std::size_t>(runs) % seeds.size()], seeds, rng);
        hvx::test::writeFile(path, input);
        hvx::regdb::test::resetErrorLatch();
        CRAIWrapper wrapper;
        {
            StdoutCapture discard;
            if (wrapper.OpenRAIFile(path)) {
                ++accepted;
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
    RecordProperty("runs", runs);
    RecordProperty("accepted", accepted);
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
