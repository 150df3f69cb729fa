// The capability database accessors on synthetic tables, and the golden-settings and capability queries
// of the CGS table answering from them.
#include "KmdTestFixture.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/src/devcap.h"

#include <array>
#include <vector>

namespace hvx::test {
namespace {

constexpr std::uint64_t kAny = DEVCAP_WILDCARD;

static_assert(sizeof(device_capability_entry) == 80, "capability entries are 80 bytes");
static_assert(sizeof(devcap_key_pair) == 16 && sizeof(devcap_index_triple) == 24);

// Restores the built-in tables whatever a test installed.
class DevCapTest : public ::testing::Test {
protected:
    void TearDown() override { devcap_set_tables_for_tests(nullptr, nullptr); }
};

TEST_F(DevCapTest, BuiltInTablesHoldTheKnownRows)
{
    EXPECT_EQ(devcap_builtin_entry_count(), 1u);
    const device_capability_entry* first = devcap_find_entry(0x7300, 0x12, 0x34);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->family, 0x82u);
    EXPECT_EQ(devcap_chip_word(first), 0x3Cu);
    EXPECT_EQ(devcap_find_entry(0x7300, 0, 0), first) << "both wildcards";
    EXPECT_EQ(devcap_find_entry(0x7301, 0, 0), nullptr);
    EXPECT_EQ(devcap_get_base(first), nullptr) << "an entry without a record reads as empty";
    EXPECT_EQ(devcap_find_value(first, 11), nullptr);
    EXPECT_EQ(devcap_test_bit(first, 5), 0);
    struct Mobile {
        std::uint64_t device, revision;
        int match;
    };
    for (const Mobile& m : {Mobile{0x66AF, 0xF3, 1}, Mobile{0x66AF, 0xF6, 1}, Mobile{0x67DF, 0x3E, 1},
                            Mobile{0x66AF, 0xF4, 0}, Mobile{0, 0, 0}})
        EXPECT_EQ(ttl_mobile_asic_match(m.device, m.revision), m.match) << std::hex << m.device << " " << m.revision;
}

TEST_F(DevCapTest, LookupsWalkInOrderFirstMatchWins)
{
    static const device_capability_entry table[] = {
        {1, 0x10, 0x1000, 5, kAny, {}, nullptr, nullptr, nullptr},
        {2, 0x20, 0x1000, kAny, kAny, {}, nullptr, nullptr, nullptr}, // hides the next one
        {3, 0x30, 0x1000, 6, 0xC1, {}, nullptr, nullptr, nullptr},
        {4, 0x40, 0x2000, 7, 0xC1, {}, nullptr, nullptr, nullptr},
        {0, 0, 0, 0, 0, {}, nullptr, nullptr, nullptr},
    };
    static const devcap_mobile_pair mobile[] = {{0x2000, 0xC1}, {0, 0}, {0x3000, 1}};
    devcap_set_tables_for_tests(table, mobile);
    struct Case {
        std::uint64_t device, second, revision;
        std::uint64_t family; // 0: none
    } cases[] = {
        {0x1000, 5, 0x99, 1}, {0x1000, 6, 0xC1, 2}, {0x2000, 7, 0xC1, 4},
        {0x2000, 8, 0xC1, 0}, {0x2000, 7, 0xC2, 0}, {0x3000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const device_capability_entry* e = devcap_find_entry(c.device, c.second, c.revision);
        EXPECT_EQ(e ? e->family : 0, c.family) << std::hex << c.device << " " << c.second << " " << c.revision;
    }
    EXPECT_EQ(devcap_find_by_device(0x1000), &table[0]);
    EXPECT_EQ(devcap_find_by_device(0x2000), &table[3]);
    EXPECT_EQ(devcap_find_by_device(0x4000), nullptr);
    EXPECT_EQ(devcap_device_known(0x2000, 0xC1), 1) << "the second value is not looked at";
    EXPECT_EQ(devcap_device_known(0x2000, 0xC2), 0);
    EXPECT_EQ(devcap_device_known(0x1000, 0x77), 1);
    EXPECT_EQ(ttl_mobile_asic_match(0x2000, 0xC1), 1);
    EXPECT_EQ(ttl_mobile_asic_match(0x3000, 1), 0) << "the list ends at device 0";
}

TEST_F(DevCapTest, RecordKeysIndexListsAndBits)
{
    // 89 key pairs then the end: the 89th key lies past what is compared.
    static std::array<devcap_key_pair, 90> keys{};
    static std::array<int, 90> values{};
    for (unsigned i = 0; i < 89; ++i)
        keys[i] = {100 + i, 0, &values[i]};
    static int base = 0;
    static const devcap_record record{&base, nullptr, keys.data()};
    static const devcap_key_pair emptyKeys[] = {{0, 0, nullptr}, {5, 0, &base}};
    static const devcap_record emptyRecord{&base, nullptr, emptyKeys};
    static const devcap_record nullKeys{nullptr, nullptr, nullptr};
    static int a = 0, b = 0;
    static const devcap_index_triple list0[] = {{3, 0x33, &a}, {1, 0x11, &b}, {0, 0x99, &a}, {2, 0x22, &b}};
    static const std::uint32_t bits[] = {0x80000001u, 0x00000004u};
    static const device_capability_entry table[] = {
        {1, 0x10, 0x1000, kAny, kAny, {list0, nullptr}, bits, &record, nullptr},
        {1, 0x10, 0x1001, kAny, kAny, {}, nullptr, &emptyRecord, nullptr},
        {1, 0x10, 0x1002, kAny, kAny, {}, nullptr, &nullKeys, nullptr},
        {0, 0, 0, 0, 0, {}, nullptr, nullptr, nullptr},
    };
    devcap_set_tables_for_tests(table, nullptr);

    const device_capability_entry* e = &table[0];
    EXPECT_EQ(devcap_get_base(e), &base);
    EXPECT_EQ(devcap_get_base(nullptr), nullptr);
    EXPECT_EQ(devcap_find_value(e, 100), &values[0]);
    EXPECT_EQ(devcap_find_value(e, 187), &values[87]) << "the 88th pair is compared";
    EXPECT_EQ(devcap_find_value(e, 188), nullptr) << "the 89th pair is not";
    EXPECT_EQ(devcap_find_value(e, 0), nullptr);
    EXPECT_EQ(devcap_find_value(nullptr, 100), nullptr);
    EXPECT_EQ(devcap_find_value(&table[1], 5), nullptr) << "a list starting with key 0 is empty";
    EXPECT_EQ(devcap_find_value(&table[2], 5), nullptr);
    EXPECT_EQ(devcap_get_base(&table[2]), nullptr);

    EXPECT_EQ(devcap_get_index_list(e, 0), list0);
    EXPECT_EQ(devcap_get_index_list(e, 1), nullptr);
    EXPECT_EQ(devcap_get_index_list(e, 2), nullptr);
    EXPECT_EQ(devcap_get_index_list(nullptr, 0), nullptr);
    std::vector<devcap_index_element> out(4, devcap_index_element{0xEE, nullptr});
    devcap_copy_index_list(e, 0, out.data());
    EXPECT_EQ(out[0].word, 0xEEu) << "index 0 ends the list and is not stored";
    EXPECT_EQ(out[1].word, 0x11u);
    EXPECT_EQ(out[1].pointer, &b);
    EXPECT_EQ(out[2].word, 0xEEu) << "nothing after the end";
    EXPECT_EQ(out[3].word, 0x33u);
    devcap_copy_index_list(e, 1, out.data());
    devcap_copy_index_list(nullptr, 0, out.data());
    devcap_copy_index_list(e, 0, nullptr);

    struct Bit {
        std::uint32_t n;
        int set;
    };
    for (const Bit& bit : {Bit{0, 1}, Bit{1, 0}, Bit{31, 1}, Bit{32, 0}, Bit{34, 1}})
        EXPECT_EQ(devcap_test_bit(e, bit.n), bit.set) << bit.n;
    EXPECT_EQ(devcap_test_bit(nullptr, 0), 0);
    EXPECT_EQ(devcap_test_bit(&table[1], 0), 0) << "no bit array";

    const void* pointer = &a;
    EXPECT_EQ(devcap_deref(&pointer), &a);
    EXPECT_EQ(devcap_deref(nullptr), nullptr);
    EXPECT_EQ(devcap_chip_word(nullptr), 255u);
    EXPECT_EQ(devcap_device_id(nullptr), 255u);
    EXPECT_EQ(devcap_second_value(nullptr), 255u);
    EXPECT_EQ(devcap_revision(nullptr), 255u);
    EXPECT_EQ(devcap_device_id(e), 0x1000u);
    EXPECT_EQ(devcap_second_value(e), kAny);
    EXPECT_EQ(devcap_revision(e), kAny);
}

// The CGS table's capability and golden-settings queries find the device's entry.
const std::uint32_t gcGolden[] = {3, 0x1234, 0xFF, 0x12};
int base = 0;
const devcap_key_pair keys[] = {{11, 0, gcGolden}, {0, 0, nullptr}};
const devcap_record record{&base, nullptr, keys};
const device_capability_entry deviceTable[] = {
    {0x8F, 0x1, 0x73C2, kAny, kAny, {}, nullptr, &record, nullptr},
    {0, 0, 0, 0, 0, {}, nullptr, nullptr, nullptr},
};

class DevCapCgsTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        ResetCgsStateForTests();
        devcap_set_tables_for_tests(deviceTable, nullptr);
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        install();
        std::uint64_t handle = 0;
        ASSERT_NE(createDevice(context(), &handle), nullptr);
        CKMDInterface* kmd = nullptr;
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));
        m_table = kmd->GetCgsTable();
        m_handle = reinterpret_cast<void*>(m_table->slots[1]);
    }
    void TearDown() override
    {
        devcap_set_tables_for_tests(nullptr, nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    template <class F> F fn(int position) { return reinterpret_cast<F>(m_table->slots[position]); }

    BringupGpu m_gpu;
    CgsServicesTable* m_table = nullptr;
    void* m_handle = nullptr;
};

TEST_F(DevCapCgsTest, GoldenListsByIpIdAndTheRecordBase)
{
    const void* out = nullptr;
    const std::uint32_t gc = 11, unknown = 12;
    EXPECT_EQ(fn<CgsGoldenFn>(CGS_QUERY_GOLDEN_SETTINGS)(m_handle, &gc, &out), 0u);
    EXPECT_EQ(out, gcGolden);
    EXPECT_EQ(fn<CgsGoldenFn>(CGS_QUERY_GOLDEN_SETTINGS)(m_handle, &unknown, &out), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(fn<CgsCapabilityFn>(CGS_GET_CAPABILITY_TABLE)(m_handle, &out), 0u);
    EXPECT_EQ(out, &base);
    EXPECT_FALSE(logged("Couldn't find capability table"));
}

} // namespace
} // namespace hvx::test
