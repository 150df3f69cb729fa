// The per-chip ring-oscillator capture: the chips' data records, the scan sequence against the simulated
// TAP and ring-oscillator array, the vector caches, the five-column list reader, decode and logs.
#include "device/ROCaptureChips.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "controls/Jtag.h"
#include "device/ROCaptureFixture.h"
#include "platform/sim/models/ChipsetModels.h"
#include "platform/sim/models/RingOscillatorArray.h"

extern char** environ;

namespace hvx::test {
namespace {

using hvx::platform::sim::JtagTap;
using hvx::platform::sim::RingOscillatorArray;
using hvx::platform::sim::RingOscillatorSpec;

// A sized hexadecimal literal as bits, bit 0 first (our own reading, independent of BitVector).
std::vector<bool> bitsOf(const std::string& literal, unsigned* width)
{
    const std::size_t tick = literal.find('\'');
    *width = static_cast<unsigned>(std::stoul(literal.substr(0, tick)));
    const std::string digits = literal.substr(tick + 2);
    std::vector<bool> bits(*width, false);
    unsigned bit = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        const int v = std::isdigit(static_cast<unsigned char>(*it)) ? *it - '0' : std::tolower(*it) - 'a' + 10;
        for (int i = 0; i < 4; ++i, ++bit)
            if ((v >> i) & 1) {
                EXPECT_LT(bit, *width) << literal.substr(0, 20);
                if (bit < *width)
                    bits[bit] = true;
            }
    }
    return bits;
}

std::vector<bool> bitsOf(const char* literal, unsigned expectedWidth)
{
    unsigned width = 0;
    std::vector<bool> bits = bitsOf(std::string(literal), &width);
    EXPECT_EQ(width, expectedWidth) << std::string(literal).substr(0, 20);
    return bits;
}

// Bits (bit 0 first) as a sized hexadecimal literal.
std::string literalOf(const std::vector<bool>& bits)
{
    std::string literal = std::to_string(bits.size());
    literal += "'h";
    for (std::size_t digit = (bits.size() + 3) / 4; digit-- > 0;) {
        unsigned v = 0;
        for (unsigned i = 0; i < 4; ++i)
            if (digit * 4 + i < bits.size() && bits[digit * 4 + i])
                v |= 1u << i;
        literal += "0123456789abcdef"[v];
    }
    return literal;
}

std::set<unsigned> differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    std::set<unsigned> out;
    for (unsigned i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            out.insert(i);
    return out;
}

unsigned fieldOf(const std::vector<bool>& bits, unsigned lsb, unsigned width)
{
    unsigned v = 0;
    for (unsigned i = 0; i < width; ++i)
        if (bits[lsb + i])
            v |= 1u << i;
    return v;
}

struct ChipRow {
    const char* kind;
    const ROChipData* data;
    unsigned step2;
    unsigned selection, selectors, firstSel, lastSel;
    bool thirdTemplate;
    unsigned baseType;
    unsigned route, r3Extra;
    unsigned control, enables, firstEnable, lastEnable;
    unsigned count, fields, firstField, lastField, defaultCount;
    bool fullArm;
    unsigned capture, restore, counters, firstCounter, lastCounter;
};

const std::vector<ChipRow>& chips()
{
    static const std::vector<ChipRow> rows = {
        {"tarsa21", &kROChipTarsa21, 11, 3906, 304, 3848, 8, false, 0, 1144, 1, 1464, 66, 1410, 6, 1992, 66, 1931, 7,
         64, true, 10239, 1186, 302, 10157, 5},
        {"tarsa22", &kROChipTarsa22, 0, 2588, 201, 2548, 8, true, 0, 837, 1, 976, 47, 940, 6, 1352, 46, 1309, 7, 64,
         true, 6758, 1186, 199, 6694, 5},
        {"tarsa23", &kROChipTarsa23, 0, 2131, 170, 2094, 4, false, 13, 673, 1, 767, 39, 715, 0, 1079, 39, 1020, 1, 64,
         true, 5650, 715, 168, 5579, 1},
        {"tarsa24", &kROChipTarsa24, 0, 1781, 124, 1749, 11, false, 0, 937, 0, 776, 44, 748, 7, 1128, 44, 1093, 8, 16,
         true, 4385, 0, 124, 4329, 8},
        {"kz200", &kROChipKZ200, 1, 5849, 529, 5815, 4, false, 13, 838, 0, 1617, 49, 1587, 0, 2009, 49, 1972, 1, 64,
         false, 16958, 0, 529, 16900, 1},
    };
    return rows;
}

// ---- The data records.

TEST(ROChipData, EveryChipKeepsItsWidthsCountsAndBitRelations)
{
    for (const ChipRow& c : chips()) {
        SCOPED_TRACE(c.kind);
        const ROChipData& d = *c.data;
        EXPECT_EQ(d.step2Count, c.step2);
        for (unsigned i = 0; i < d.step2Count; ++i)
            bitsOf(d.step2[i].text, d.step2[i].width);
        for (unsigned i = 0; i < d.step4Count; ++i)
            bitsOf(d.step4[i].text, d.step4[i].width);
        ASSERT_EQ(d.selectionWidth, c.selection);
        ASSERT_EQ(d.selectorCount, c.selectors);
        ASSERT_EQ(d.enableCount, c.enables);
        ASSERT_EQ(d.countFieldCount, c.fields);
        ASSERT_EQ(d.counterCount, c.counters);
        EXPECT_EQ(d.fullArm, c.fullArm);
        EXPECT_EQ(d.restoreWidth, c.restore);
        EXPECT_EQ(d.selectors[0], c.firstSel);
        EXPECT_EQ(d.selectors[d.selectorCount - 1], c.lastSel);
        EXPECT_EQ(d.enableBits[0], c.firstEnable);
        EXPECT_EQ(d.enableBits[d.enableCount - 1], c.lastEnable);
        EXPECT_EQ(d.countFields[0], c.firstField);
        EXPECT_EQ(d.countFields[d.countFieldCount - 1], c.lastField);
        EXPECT_EQ(d.counters[0], c.firstCounter);
        EXPECT_EQ(d.counters[d.counterCount - 1], c.lastCounter);
        // Descending tables; counters 29 bits wide and at least 30 apart; fields inside their vectors.
        for (unsigned i = 1; i < d.selectorCount; ++i)
            EXPECT_GE(d.selectors[i - 1], d.selectors[i] + 7);
        for (unsigned i = 1; i < d.counterCount; ++i)
            EXPECT_GE(d.counters[i - 1], d.counters[i] + 30);
        for (unsigned i = 1; i < d.countFieldCount; ++i)
            EXPECT_GE(d.countFields[i - 1], d.countFields[i] + 8);
        EXPECT_GE(d.selectors[d.selectorCount - 1], 4u);
        EXPECT_LT(d.selectors[0] + 2, d.selectionWidth);
        EXPECT_LT(d.countFields[0] + 7, d.countWidth);
        EXPECT_LT(d.counters[0] + 28, d.captureWidth);
        EXPECT_LT(d.enableBits[0], d.controlWidth);

        const auto reset = bitsOf(d.resetPattern, d.selectionWidth);
        const auto base = bitsOf(d.basePattern, d.selectionWidth);
        const auto first = bitsOf(d.firstTemplate, d.selectionWidth);
        const auto second = bitsOf(d.secondTemplate, d.selectionWidth);
        std::set<unsigned> fieldBits, resetBits;
        for (unsigned i = 0; i < d.selectorCount; ++i) {
            const unsigned p = d.selectors[i];
            for (unsigned b = p - 4; b <= p + 1; ++b)
                fieldBits.insert(b);
            resetBits.insert(p + 2);
            EXPECT_EQ(fieldOf(base, p, 2), 0u);
            EXPECT_EQ(fieldOf(base, p - 4, 4), c.baseType);
        }
        EXPECT_EQ(differing(reset, base), resetBits);
        const auto armBits = differing(first, second);
        EXPECT_EQ(armBits.size(), c.enables); // one bit per measurement block
        for (unsigned bit : armBits)
            EXPECT_EQ(fieldBits.count(bit), 0u);
        const auto thirdBits = differing(base, first);
        EXPECT_EQ(thirdBits.empty(), !c.thirdTemplate);
        for (unsigned bit : thirdBits)
            EXPECT_EQ(fieldBits.count(bit), 0u);

        const auto r1 = bitsOf(d.route1, d.routeWidth);
        EXPECT_EQ(d.routeWidth, c.route);
        EXPECT_EQ(differing(r1, bitsOf(d.route2, d.routeWidth)).size(), c.enables);
        EXPECT_EQ(differing(r1, bitsOf(d.route3, d.routeWidth)).size(), 2 * c.enables + c.r3Extra);
        EXPECT_EQ(d.controlWidth, c.control);
        const auto control = bitsOf(d.controlTemplate, d.controlWidth);
        for (unsigned i = 0; i < d.enableCount; ++i)
            EXPECT_TRUE(control[d.enableBits[i]]);
        EXPECT_EQ(d.countWidth, c.count);
        const auto count = bitsOf(d.countTemplate, d.countWidth);
        for (unsigned i = 0; i < d.countFieldCount; ++i)
            EXPECT_EQ(fieldOf(count, d.countFields[i], 8), c.defaultCount);
        EXPECT_EQ(d.captureWidth, c.capture);
        bitsOf(d.captureLiteral, d.captureWidth);
        if (d.restoreWidth)
            bitsOf(d.restoreLiteral, d.restoreWidth);
    }
    const std::vector<std::uint32_t> head(kROChipTarsa21.counters, kROChipTarsa21.counters + 5);
    EXPECT_EQ(head, (std::vector<std::uint32_t>{10157, 10121, 10089, 10057, 10019}));
    EXPECT_EQ(std::string(kROChipKZ200.step2[0].text), "6'h01");
}

// The committed data files are what the generator writes now.
TEST(ROChipData, GeneratedFilesAreCurrent)
{
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    TempDir out;
    const std::string script = sourceDir() + "/lib/device/rodata/gen_ro_data.py";
    std::vector<std::string> args = {"/usr/bin/python3", script, out.path()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), out.path()).string();
        SCOPED_TRACE(relative);
        EXPECT_EQ(readFile(entry.path().string()), readFile(sourceDir() + "/" + relative));
        ++files;
    }
    EXPECT_EQ(files, 12u);
}

// A machine description's array: refused with one line naming what is wrong, accepted within its bounds.
TEST(RingOscillatorDescription, BoundsAreCheckedBeforeTheArrayIsAttached)
{
    std::string tooMany = R"({"space": "gpu", "frequencies": [)";
    for (int k = 0; k < 303; ++k) {
        tooMany += k ? "," : "";
        tooMany += "1";
    }
    tooMany += "]}";
    const struct {
        std::string json;
        const char* error; // null: accepted
    } rows[] = {
        {R"({"space": "gpu", "kind": "tarsa23", "frequencies": [1500, 1510.5]})", nullptr},
        {R"({"space": "gpu", "frequency": 1500, "spread": 50})", nullptr},
        {R"({"space": "nowhere"})", "ringOscillators: no register space nowhere"},
        {R"({"space": "gpu", "kind": "tarsa9"})", "ringOscillators: kind is one of"},
        {R"({"space": "gpu", "base": 268435456})", "ringOscillators: base above 0xFFFFFFF"},
        {tooMany, "ringOscillators: frequencies is a list of at most one value per counter"},
        {R"({"space": "gpu", "frequencies": [-1]})", "ringOscillators: a frequency lies in 0..100000 MHz"},
        {R"({"space": "gpu", "frequency": 100001})", "ringOscillators: frequency 0..100000 MHz"},
        {R"({"space": "gpu", "frequency": 10, "spread": 1001})", "ringOscillators: frequency 0..100000 MHz"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json.substr(0, 60));
        hvx::platform::sim::MachineBuilder b;
        b.mmio(0xE0000000, 0x10000, "gpu");
        std::string error;
        try {
            hvx::platform::sim::loadRingOscillators(row.json, b);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (row.error == nullptr)
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
    }
}

// ---- Controls on the simulated array.

class ROChips : public ROCaptureFixture {
protected:
    void configure(hvx::platform::sim::MachineBuilder&) override
    {
        RingOscillatorSpec spec;
        spec.kind = m_kind;
        spec.frequencies.assign(ringLayout().counterCount, 10.0); // 10 MHz everywhere
        for (std::size_t k = 0; k < spec.frequencies.size(); ++k)
            spec.frequencies[k] += static_cast<double>(k % 7) * 5.0;
        m_array = RingOscillatorArray::attach(*m_regs, 0x1600, spec);
    }
    void SetUp() override
    {
        ROCaptureFixture::SetUp();
        CROCaptureControl::m_sROConfigDirectory = sourceDir() + "/data/ro_config";
    }
    const hvx::platform::sim::RingOscillatorLayout& ringLayout()
    {
        return *hvx::platform::sim::ringOscillatorLayout(m_kind);
    }
    std::string m_kind = "tarsa21";
    std::shared_ptr<RingOscillatorArray> m_array;
    ROTestDevice m_device;
};

std::unique_ptr<CROCaptureControl> makeControl(const std::string& kind, CGraphicsDevice* device)
{
    if (kind == "tarsa21")
        return std::make_unique<CTarsa21ROCaptureControl>(device);
    if (kind == "tarsa22")
        return std::make_unique<CTarsa22ROCaptureControl>(device);
    if (kind == "tarsa23")
        return std::make_unique<CTarsa23ROCaptureControl>(device);
    if (kind == "tarsa24")
        return std::make_unique<CTarsa24ROCaptureControl>(device);
    return std::make_unique<CKZ200ROCaptureControl>(device);
}

class ROChipScans : public ROChips, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        m_kind = chips()[static_cast<std::size_t>(GetParam())].kind;
        ROChips::SetUp();
    }
};

TEST_P(ROChipScans, SequenceProgramsEverySelectorAndBlockThenCaptures)
{
    const ChipRow& c = chips()[static_cast<std::size_t>(GetParam())];
    const ROChipData& d = *c.data;
    auto control = makeControl(m_kind, &m_device);
    ASSERT_TRUE(control->Initialize());
    ASSERT_TRUE(control->SetROSInstanceConfig(7, 2));
    m_array->tap().clearScans();
    ASSERT_TRUE(control->ProgramROSType(7, 2, 40));

    // The expected trace: instruction updates and data scans with their widths.
    std::vector<std::pair<int, unsigned>> expected; // (instruction, width); instruction -1 for a data scan
    auto ir = [&](unsigned code) { expected.emplace_back(int(code), 8u); };
    auto dr = [&](unsigned width) { expected.emplace_back(-1, width); };
    if (d.step2Count) {
        ir(0x03);
        for (unsigned i = 0; i < d.step2Count; ++i)
            dr(d.step2[i].width);
    }
    ir(0x01);
    dr(1);
    ir(0x13);
    for (unsigned i = 0; i < d.step4Count; ++i)
        dr(d.step4[i].width);
    for (int i = 0; i < 4; ++i)
        dr(d.selectionWidth);
    dr(d.routeWidth);
    dr(d.controlWidth);
    dr(d.routeWidth);
    dr(d.countWidth);
    if (d.fullArm) {
        dr(d.routeWidth);
        dr(d.controlWidth);
    }
    dr(d.routeWidth);
    std::vector<std::pair<int, unsigned>> seen;
    for (const JtagTap::Scan& s : m_array->tap().scans())
        seen.emplace_back(s.ir ? int(s.instruction) : -1, s.width);
    // The TAP reset comes first and shows no scan.
    EXPECT_EQ(seen, expected);

    // The array decoded the programmed type, configuration and enable count everywhere and is armed.
    for (unsigned i = 0; i < d.selectorCount; ++i) {
        ASSERT_EQ(m_array->selectorType(i), 7u) << i;
        ASSERT_EQ(m_array->selectorConfig(i), 2u) << i;
    }
    for (unsigned b = 0; b < d.countFieldCount; ++b)
        ASSERT_EQ(m_array->blockCount(b), 40u) << b;
    EXPECT_TRUE(m_array->armed());

    m_array->tap().clearScans();
    ASSERT_TRUE(control->ReadROData());
    std::vector<unsigned> reads;
    for (const JtagTap::Scan& s : m_array->tap().scans())
        reads.push_back(s.width);
    std::vector<unsigned> expectedReads = {d.captureWidth};
    if (d.restoreWidth)
        expectedReads.push_back(d.restoreWidth);
    EXPECT_EQ(reads, expectedReads);
    EXPECT_EQ(m_array->captures(), 1u);
    control->DecodeROData();
    // Counter k carries frequency x (40 + 6) / 5 under the name of list line k.
    const auto& instances = control->ROInstances();
    ASSERT_GE(instances.size(), d.counterCount);
    for (unsigned k = 0; k < d.counterCount; ++k) {
        const double mhz = 10.0 + static_cast<double>(k % 7) * 5.0;
        ASSERT_EQ(control->DecodedData().at(instances[k].name), std::uint64_t(mhz * 46 / 5.0)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(AllChips, ROChipScans, ::testing::Range(0, 5), [](const auto& info) {
    return std::string(chips()[static_cast<std::size_t>(info.param)].kind);
});

// A data shift of any width goes out in chunks of 20 bits: every bit of the literal reaches the register in
// order, and every bit the register captured comes back at its place, across each chunk boundary.
TEST_F(ROChips, WideShiftsCarryEveryBitBothWays)
{
    std::vector<bool> capture(200);
    for (std::size_t k = 0; k < capture.size(); ++k)
        capture[k] = (k * 7 + k / 3) % 5 < 2;
    std::vector<std::vector<bool>> updates;
    m_array->tap().callbackRegister(
        0x22, [&]() { return capture; }, [&](const std::vector<bool>& bits) { updates.push_back(bits); });
    SmnJtagAccess jtag(&m_device);
    ASSERT_TRUE(jtag.Initialize());
    ASSERT_TRUE(jtag.SmnSetInstruction(8, "8'h22"));
    std::uint32_t seed = 0x9E3779B9u;
    for (unsigned width : {1u, 19u, 20u, 21u, 31u, 32u, 33u, 40u, 41u, 63u, 64u, 65u, 97u, 150u, 200u}) {
        SCOPED_TRACE(width);
        std::string literal = std::to_string(width) + "'h";
        for (unsigned digit = (width + 3) / 4; digit > 0; --digit) {
            seed = seed * 1664525u + 1013904223u;
            unsigned value = seed >> 28;
            if (digit == (width + 3) / 4 && width % 4 != 0)
                value &= (1u << (width % 4)) - 1; // the top digit holds only the bits the width leaves
            literal += "0123456789abcdef"[value];
        }
        unsigned parsed = 0;
        const std::vector<bool> expected = bitsOf(literal, &parsed);
        ASSERT_TRUE(jtag.SmnShiftJtagData(width, literal));
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back(), expected);
        bool ok = false;
        const BitVector captured = jtag.ShiftReadJtagData(width, literal, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(updates.back(), expected);
        ASSERT_EQ(captured.length(), width);
        std::vector<bool> back(width);
        for (unsigned k = 0; k < width; ++k)
            back[k] = captured.getbits(static_cast<int>(k), static_cast<int>(k)) != 0;
        EXPECT_EQ(back, std::vector<bool>(capture.begin(), capture.begin() + width));
    }
}

// The array counts only in blocks whose enable bit the last control scan set, only for selectors that hold
// the type latched when it was armed, and the capture scan carries those counts to the decode.
TEST_F(ROChips, ArrayCountsArmedBlocksOfTheLatchedTypeOnly)
{
    const ROChipData& d = kROChipTarsa21;
    CTarsa21ROCaptureControl control(&m_device);
    ASSERT_TRUE(control.Initialize());
    ASSERT_TRUE(control.ProgramROSType(7, 0, 40));
    ASSERT_TRUE(m_array->armed());
    const auto& instances = control.ROInstances();
    const unsigned last = d.counterCount - 1;
    auto capture = [&]() {
        EXPECT_TRUE(control.ReadROData());
        control.DecodeROData();
        std::vector<std::uint64_t> values;
        for (unsigned k = 0; k < d.counterCount; ++k)
            values.push_back(control.DecodedData().at(instances[k].name));
        return values;
    };
    // 10 MHz x (40 + 6) / 5 for counter 0, 15 MHz for counter 1, and so on.
    auto values = capture();
    EXPECT_EQ(values[0], 92u);
    EXPECT_EQ(values[1], 138u);
    EXPECT_EQ(values[last], 92u);

    SmnJtagAccess jtag(&m_device);
    ASSERT_TRUE(jtag.Initialize());
    ASSERT_TRUE(jtag.SmnSetInstruction(8, "8'h13"));
    // The first block's enable bit off: its counters stop, the others go on.
    std::vector<bool> enables = bitsOf(d.controlTemplate, d.controlWidth);
    enables[d.enableBits[0]] = false;
    ASSERT_TRUE(jtag.SmnShiftJtagData(d.controlWidth, literalOf(enables)));
    EXPECT_TRUE(m_array->armed());
    EXPECT_FALSE(m_array->blockEnabled(0));
    EXPECT_TRUE(m_array->blockEnabled(1));
    values = capture();
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[last], 92u);

    // Every enable bit off: nothing counts.
    ASSERT_TRUE(jtag.SmnShiftJtagData(d.controlWidth, control.ControlVectorDisabled()));
    EXPECT_FALSE(m_array->armed());
    values = capture();
    EXPECT_EQ(std::count(values.begin(), values.end(), 0u), static_cast<long>(d.counterCount));

    // Armed again, then selector 1 handed type 3: only counter 1 stops, as it no longer holds type 7.
    ASSERT_TRUE(jtag.SmnShiftJtagData(d.controlWidth, d.controlTemplate));
    std::vector<bool> selection = bitsOf(control.SelectArmVector(0, 7).c_str(), d.selectionWidth);
    const unsigned p = d.selectors[1];
    for (unsigned i = 0; i < 4; ++i)
        selection[p - 4 + i] = (3u >> i) & 1u;
    ASSERT_TRUE(jtag.SmnShiftJtagData(d.selectionWidth, literalOf(selection)));
    EXPECT_EQ(m_array->selectorType(1), 3u);
    values = capture();
    EXPECT_EQ(values[0], 92u);
    EXPECT_EQ(values[1], 0u);
    EXPECT_EQ(values[2], 184u);
}

TEST_F(ROChips, VectorsAreBuiltOncePerKeyAndAgainAfterALogReset)
{
    CTarsa21ROCaptureControl control(&m_device);
    control.SetOutputDirectory(m_out.path());
    ASSERT_TRUE(control.ProgramROSType(3, 0, 25));
    ASSERT_TRUE(control.ProgramROSType(3, 0, 25));
    EXPECT_EQ(control.SelectBuilds(), 1u);
    EXPECT_EQ(control.CountBuilds(), 1u);
    EXPECT_EQ(control.ControlBuilds(), 1u);
    EXPECT_EQ(control.SelectVectorCount(), 1u);
    EXPECT_FALSE(control.SelectVector(0, 3).empty());
    EXPECT_FALSE(control.SelectArmVector(0, 3).empty());
    EXPECT_NE(control.SelectVector(0, 3), control.SelectArmVector(0, 3));
    EXPECT_EQ(control.SelectVector(0, 3).substr(0, 6), "3906'h");
    ASSERT_TRUE(control.ProgramROSType(4, 0, 30));
    EXPECT_EQ(control.SelectBuilds(), 2u);
    EXPECT_EQ(control.CountBuilds(), 2u);
    // The disabled control vector is the template without its enable bits.
    unsigned width = 0;
    const auto disabled = bitsOf(control.ControlVectorDisabled(), &width);
    const auto& d = kROChipTarsa21;
    EXPECT_EQ(differing(disabled, bitsOf(d.controlTemplate, d.controlWidth)).size(), d.enableCount);

    ASSERT_TRUE(control.LogReset());
    EXPECT_EQ(control.SelectVectorCount(), 0u);
    EXPECT_EQ(control.CountVectorCount(), 0u);
    EXPECT_FALSE(control.ControlVectorDisabled().empty());
    ASSERT_TRUE(control.ProgramROSType(3, 0, 25));
    EXPECT_EQ(control.SelectBuilds(), 3u);
    EXPECT_EQ(control.CountBuilds(), 3u);
    EXPECT_EQ(control.ControlBuilds(), 1u);
}

TEST_F(ROChips, TablesLimitsAndJtagRead)
{
    CTarsa21ROCaptureControl tarsa(&m_device);
    CKZ200ROCaptureControl kz(&m_device);
    std::uint32_t count = 9;
    EXPECT_FALSE(tarsa.GetROSInstanceConfigCount(16, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(logged("CTarsa21ROCaptureControl::GetROSInstanceConfigCount() - index = 16 out of range"));
    EXPECT_TRUE(kz.GetROSInstanceConfigCount(8, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(kz.GetROSInstanceConfigCount(9, &count));
    EXPECT_EQ(count, 1u);
    std::string name = "kept";
    EXPECT_FALSE(tarsa.GetROSInstanceConfigName(16, 0, &name));
    EXPECT_EQ(name, "kept");
    EXPECT_TRUE(tarsa.GetROSInstanceConfigName(7, 3, &name));
    EXPECT_EQ(name, "3");

    struct Row {
        std::uint32_t type, config, tarsaGates, kzGates;
    };
    for (const Row& r : std::vector<Row>{{0, 5, 25, 25},
                                         {6, 0, 7, 25},
                                         {7, 2, 35, 39},
                                         {8, 1, 29, 31},
                                         {11, 0, 25, 47},
                                         {12, 0, 47, 25},
                                         {15, 0, 16, 16}}) {
        for (CROCaptureControl* control : {static_cast<CROCaptureControl*>(&tarsa), static_cast<CROCaptureControl*>(&kz)}) {
            ASSERT_TRUE(control->SetROSInstanceConfig(r.type, r.config));
            std::uint32_t config = 0, gates = 0;
            EXPECT_TRUE(control->GetROSInstanceConfig(r.type, &config, &gates));
            EXPECT_EQ(config, r.config);
            EXPECT_EQ(gates, control == &tarsa ? r.tarsaGates : r.kzGates) << r.type;
        }
    }
    EXPECT_FALSE(tarsa.SetROSInstanceConfig(7, 4));
    EXPECT_TRUE(logged("CQuorlinROCaptureControl::GetROSInstanceConfigName() - config_id of 4 at index = 7 out of range"));
    EXPECT_FALSE(tarsa.SetROSInstanceConfig(16, 0));
    std::uint32_t config = 1, gates = 1;
    EXPECT_FALSE(tarsa.GetROSInstanceConfig(16, &config, &gates));
    EXPECT_TRUE(logged("CTarsa21ROCaptureControl::GetROSInstanceConfig() - index = 16 out of range"));
    EXPECT_EQ(config, 0u);

    for (std::int32_t en : {2, 128})
        EXPECT_TRUE(tarsa.SetROSInstanceEnableCount(0, en)) << en;
    for (std::int32_t en : {1, 129})
        EXPECT_FALSE(tarsa.SetROSInstanceEnableCount(0, en)) << en;
    EXPECT_EQ(tarsa.GetROSTypeCount(), 16u);
    EXPECT_EQ(tarsa.GetROSInstanceCount(), 298u); // two instances of bit size 0, two of 1
    EXPECT_EQ(tarsa.ROInstances().size(), 302u);
    EXPECT_EQ(kz.GetROSInstanceCount(), 525u);
    EXPECT_THROW(tarsa.JTAGRead(), std::runtime_error);
    try {
        tarsa.JTAGRead();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Function not implemented.");
    }
}

TEST_F(ROChips, FiveColumnListRows)
{
    TempDir lists;
    CROCaptureControl::m_sROConfigDirectory = lists.path();
    struct Row {
        const char* text;
        bool result;
        std::size_t records, shown;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"12, ro_a, 1.5, 2.0\n", false, 1, 0,
         "CRegCaptureControl::LoadROInstanceDefinition() - not enough tokens detected = 4"},
        {"12 ro_a 1.5 2.0 29\n12,ro_b,1.5,2.0,29,extra\n", true, 2, 2, nullptr},
        {"13, ro_b, 0, 0, 1\n14, ro_c, 0, 0, 0\n15, ro_d, 0, 0, 29\n", true, 3, 1, nullptr},
        {"13, ro_b, 0, 0, x1\n", false, 1, 0,
         "LoadROInstanceDefinition() : lexical_cast error on RO Instance bitsize : bad lexical cast"},
        {"; only comments\n\n", true, 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        writeFile(lists.file("list.csv"), r.text);
        CTarsa23ROCaptureControl control(&m_device);
        EXPECT_EQ(control.LoadROInstanceDefinition("list.csv"), r.result);
        EXPECT_EQ(control.ROInstances().size(), r.records);
        EXPECT_EQ(control.ROInstanceIndex().size(), r.shown);
        if (r.message) {
            EXPECT_TRUE(logged(r.message));
        }
    }
    CTarsa23ROCaptureControl control(&m_device);
    EXPECT_FALSE(control.LoadROInstanceDefinition(""));
    EXPECT_TRUE(logged("CTarsa23ROCaptureControl::LoadROInstanceDefinition() - ROSType definition filename undefined"));
    EXPECT_FALSE(control.LoadROInstanceDefinition("absent.csv"));
    EXPECT_TRUE(logged("CTarsa23ROCaptureControl::LoadROInstanceDefinition() - Cannot open file : " + lists.path() +
                       "/absent.csv"));
    writeFile(lists.file("long.csv"), "1, a, 0, 0, 29\n" + std::string(256, 'b') + "\n2, c, 0, 0, 29\n");
    EXPECT_FALSE(control.LoadROInstanceDefinition("long.csv"));
    EXPECT_EQ(control.ROInstances().size(), 1u);
    EXPECT_TRUE(logged("CTarsa23ROCaptureControl::LoadROInstanceDefinition() - line longer than 255 characters at "
                       "line 2"));
}

TEST_F(ROChips, ShortListDecodesOnlyNamedCountersWithOneWarning)
{
    TempDir lists;
    writeFile(lists.file("pendrow_ros_instances.csv"), "0, inv\n");
    writeFile(lists.file("tarsa21_ro_list.csv"), "0, first, 0, 0, 29\n1, second, 0, 0, 1\n2, third, 0, 0, 29\n");
    CROCaptureControl::m_sROConfigDirectory = lists.path();
    CTarsa21ROCaptureControl control(&m_device);
    ASSERT_TRUE(control.Initialize());
    // Read-out before any programming creates the accessor itself.
    ASSERT_TRUE(control.ReadROData());
    control.DecodeROData();
    EXPECT_EQ(control.DecodedData().size(), 3u);
    EXPECT_EQ(count("CTarsa21ROCaptureControl::DecodeROData() - 302 counters but only 3 RO instances"), 1u);
}

std::vector<std::string> lines(const std::string& path)
{
    std::vector<std::string> out;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST_F(ROChips, LogRowsCarryOneTemperatureAndTheDivisor)
{
    CTarsa21ROCaptureControl control(&m_device);
    control.SetOutputDirectory(m_out.path());
    ASSERT_TRUE(control.EnableROSType(0, true));
    ASSERT_TRUE(control.EnableROSType(3, true));
    ASSERT_TRUE(control.LogReset());
    const auto header = lines(m_out.file("inv_svt.csv"));
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].substr(0, 87),
              "index,sclk,mclk,vddc,vddci,vddc current,tss,ms time start, ms time end, real time start");
    EXPECT_EQ(std::count(header[0].begin(), header[0].end(), ','), 9 + 298);
    EXPECT_EQ(header[0].find("_r060"), std::string::npos); // bit size 1: no column
    m_device.dpm.states = {1, 2};
    ASSERT_TRUE(control.LogUpdate("12.18.2026-01:02:03.004"));
    m_device.dpm.states = {2};
    ASSERT_TRUE(control.LogUpdate("second"));
    EXPECT_TRUE(logged("CTarsa21ROCaptureControl::LogUpdate() - DPM state switching detected, skipping collected RO "
                       "data records : old state = 1, new_state = 2"));
    EXPECT_TRUE(logged("CHelvornROCaptCTarsa21ROCaptureControlreControl::LogUpdate() - RO data read begin : inv_svt"));
    const auto inv = lines(m_out.file("inv_svt.csv"));
    const auto nand = lines(m_out.file("nand2_svt.csv"));
    ASSERT_EQ(inv.size(), 2u);
    ASSERT_EQ(nand.size(), 3u);
    EXPECT_EQ(inv[1].substr(0, 2), "2,");
    // en_count 25: divisor 6.2; counter 0 counts 10 MHz x 31 / 5 = 62 and is written as 10.
    const std::string row = nand[1];
    EXPECT_EQ(row.substr(0, 23), "1,2000,875,0,0,12.5,76,");
    EXPECT_NE(row.find(",12.18.2026-01:02:03.004,10,15,20,25,30,35,40,10,"), std::string::npos) << row.substr(0, 120);
    control.SetCaptureFormat(true);
    ASSERT_TRUE(control.LogUpdate("raw"));
    EXPECT_NE(lines(m_out.file("nand2_svt.csv")).back().find(",raw,62,93,124,"), std::string::npos);
    EXPECT_TRUE(control.LogFlush());
    EXPECT_TRUE(control.LogClose());

    // A type name that would leave the directory is refused with the chip's own line.
    TempDir lists;
    writeFile(lists.file("pendrow_ros_instances.csv"), "0, ../up\n");
    std::filesystem::copy_file(sourceDir() + "/data/ro_config/tarsa21_ro_list.csv", lists.file("tarsa21_ro_list.csv"));
    CROCaptureControl::m_sROConfigDirectory = lists.path();
    CTarsa21ROCaptureControl unsafe(&m_device);
    unsafe.SetOutputDirectory(m_out.path());
    ASSERT_TRUE(unsafe.EnableROSType(0, true));
    EXPECT_FALSE(unsafe.LogReset());
    EXPECT_TRUE(logged("CTarsa21ROCaptureControl::LogReset() - failed to open output file for ROS type = ../up"));
}

} // namespace
} // namespace hvx::test
