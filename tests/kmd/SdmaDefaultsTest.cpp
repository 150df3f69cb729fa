// SDMA register defaults: instance creation, the per-version tables as read-modify-writes, and the
// Lin device interface applying them to every engine.
#include "KmdTestFixture.h"
#include "kmd/KMDInterface.h"
#include "kmd/src/sdma_reg_defaults.h"

#include <map>
#include <memory>
#include <vector>

namespace hvx::test {
namespace {

// A register file behind a CGS services table: unwritten registers read as the fill value.
struct FakeCgs {
    std::map<std::uint32_t, std::uint32_t> regs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    std::uint32_t fill = 0;

    static void write(void* h, std::uint32_t address, std::uint32_t value)
    {
        auto* self = static_cast<FakeCgs*>(h);
        self->regs[address] = value;
        self->writes.emplace_back(address, value);
    }
    static std::uint32_t read(void* h, std::uint32_t address)
    {
        auto* self = static_cast<FakeCgs*>(h);
        auto found = self->regs.find(address);
        return found == self->regs.end() ? self->fill : found->second;
    }
    void fillTable(cgs_services& table)
    {
        table = cgs_services{};
        table.slots[0] = CGS_SERVICES_SIZE;
        table.slots[1] = reinterpret_cast<std::uint64_t>(this);
        table.slots[CGS_SLOT_WRITE_REGISTER] = reinterpret_cast<std::uint64_t>(&FakeCgs::write);
        table.slots[CGS_SLOT_READ_REGISTER] = reinterpret_cast<std::uint64_t>(&FakeCgs::read);
    }
};

HwIpRecord sdmaRecord(std::uint32_t ipIndex, std::uint32_t major, std::uint32_t minor, std::uint32_t rev,
                      std::uint32_t count = 1)
{
    HwIpRecord r;
    r.words[0] = ipIndex;
    r.words[1] = count;
    r.words[2] = major;
    r.words[3] = minor;
    r.words[4] = rev;
    r.words[11] = 0x4980; // segment 0
    r.words[12] = 0x6000; // segment 1
    return r;
}

sdma_instance* create(const HwIpRecord& record, const cgs_services* cgs)
{
    sdma_create_request request{};
    request.size = SDMA_CREATE_REQUEST_SIZE;
    std::memcpy(request.ip_record, record.words, sizeof request.ip_record);
    request.cgs = cgs;
    sdma_create_result result{};
    result.size = SDMA_CREATE_RESULT_SIZE;
    return sdma_create_instance(&request, &result) ? result.instance : nullptr;
}

using Instance = std::unique_ptr<sdma_instance, decltype(&sdma_destroy_instance)>;

class SdmaDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { m_cgs.fillTable(m_table); }
    Instance make(const HwIpRecord& record) { return Instance(create(record, &m_table), &sdma_destroy_instance); }

    FakeCgs m_cgs;
    cgs_services m_table{};
};

TEST_F(SdmaDefaultsTest, CreationChecksRecordsAndVersions)
{
    struct Case {
        std::uint32_t major, minor, rev, count;
        bool created;
    } cases[] = {
        {4, 2, 2, 1, true}, {4, 4, 0, 1, true}, {4, 4, 2, 1, true}, {5, 0, 0, 1, true},
        {4, 4, 1, 1, false}, {6, 0, 0, 1, false}, {4, 4, 0, 2, false}, {4, 4, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make(sdmaRecord(35, c.major, c.minor, c.rev, c.count)) != nullptr, c.created)
            << c.major << "." << c.minor << "." << c.rev << " x" << c.count;

    sdma_create_request request{};
    request.size = SDMA_CREATE_REQUEST_SIZE - 1;
    const HwIpRecord ok = sdmaRecord(35, 4, 4, 0);
    std::memcpy(request.ip_record, ok.words, sizeof request.ip_record);
    sdma_create_result result{};
    result.size = SDMA_CREATE_RESULT_SIZE;
    EXPECT_FALSE(sdma_create_instance(&request, &result));
    request.size = SDMA_CREATE_REQUEST_SIZE;
    result.size = 63;
    EXPECT_FALSE(sdma_create_instance(&request, &result));
    EXPECT_EQ(result.instance, nullptr);
    EXPECT_FALSE(sdma_apply_register_defaults(nullptr));
    EXPECT_EQ(sdma_check_version(nullptr, 0x40402), 0);
    EXPECT_EQ(sdma_check_version(nullptr, 0x40401), 2);
}

TEST_F(SdmaDefaultsTest, DefaultsAreReadModifyWritesOnTheEngineSegment)
{
    struct Case {
        const char* name;
        HwIpRecord record;
        std::uint32_t fill;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    } cases[] = {
        {"4.4.0 id 36 all ones", sdmaRecord(36, 4, 4, 0), 0xFFFFFFFF,
         {{0x4980 + 0x1E, 0xFFF7C8C2}, {0x4980 + 0x1F, 0xFFF7C8C2}}},
        {"4.4.0 id 36 zeros", sdmaRecord(36, 4, 4, 0), 0, {{0x4980 + 0x1E, 0x00104002}, {0x4980 + 0x1F, 0x00104002}}},
        {"4.4.0 id 78 on segment 1", sdmaRecord(78, 4, 4, 0), 0,
         {{0x6000 + 0x1E, 0x00104002}, {0x6000 + 0x1F, 0x00104002}}},
        {"4.4.0 id 80 has no list", sdmaRecord(80, 4, 4, 0), 0, {}},
        {"4.4.2 writes nothing", sdmaRecord(35, 4, 4, 2), 0, {}},
        {"4.2.2 id 81", sdmaRecord(81, 4, 2, 2), 0,
         {{0x6000 + 0x1D, 0x02831F07}, {0x6000 + 0x1E, 0x00004002}, {0x6000 + 0x1F, 0x00004002}}},
        {"4.2.2 id 35 keeps unmasked bits", sdmaRecord(35, 4, 2, 2), 0xFFFFFFFF,
         {{0x4980 + 0x1D, 0x03EFFFFF}, {0x4980 + 0x1E, 0xFFFFC8C2}, {0x4980 + 0x1F, 0xFFFFC8C2}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_cgs = FakeCgs{};
        m_cgs.fill = c.fill;
        m_cgs.fillTable(m_table);
        Instance instance = make(c.record);
        ASSERT_NE(instance, nullptr);
        EXPECT_TRUE(sdma_apply_register_defaults(instance.get()));
        EXPECT_EQ(m_cgs.writes, c.writes);
    }
}

TEST_F(SdmaDefaultsTest, Version5HasFourteenRowsPerEngineTheSecondOffsetBy0x600)
{
    Instance first = make(sdmaRecord(35, 5, 0, 0));
    Instance second = make(sdmaRecord(36, 5, 0, 0));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(sdma_apply_register_defaults(first.get()));
    ASSERT_EQ(m_cgs.writes.size(), 14u);
    EXPECT_EQ(m_cgs.writes[0], std::make_pair(0x4980u + 0x1D, 0x03AB0107u));
    EXPECT_EQ(m_cgs.writes[8], std::make_pair(0x4980u + 0x267, 0x00003000u)) << "mask 0x0000FFF0";
    EXPECT_EQ(m_cgs.writes[13], std::make_pair(0x4980u + 0x48, 0x000C5C00u));
    m_cgs.writes.clear();
    EXPECT_TRUE(sdma_apply_register_defaults(second.get()));
    ASSERT_EQ(m_cgs.writes.size(), 14u);
    EXPECT_EQ(m_cgs.writes[0].first, 0x4980u + 0x61D);
    EXPECT_EQ(m_cgs.writes[13].first, 0x4980u + 0x648);
    EXPECT_EQ(sdma_ip_code_to_index(1), 11u);
    EXPECT_EQ(sdma_ip_code_to_index(3), 35u);
    EXPECT_EQ(sdma_ip_code_to_index(10), 81u);
    EXPECT_EQ(sdma_ip_code_to_index(11), 11u);
}

TEST_F(SdmaDefaultsTest, AMissingBackendIsReportedAndTheWalkContinues)
{
    std::ostringstream out;
    kmd::SetStdOutForTests(&out);
    cgs_services empty{};
    Instance instance(create(sdmaRecord(36, 4, 4, 0), &empty), &sdma_destroy_instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(sdma_apply_register_defaults(instance.get()));
    kmd::SetStdOutForTests(nullptr);
    const std::string text = out.str();
    EXPECT_NE(text.find("ERR:lnx_cgs_read_register: no backend implemented!\n"), std::string::npos);
    EXPECT_NE(text.find("ERR:lnx_cgs_write_register: no backend implemented!\n"), std::string::npos);
}

// The Lin device interface over a hardware-IP table and a CGS table of the test's own.
class SdmaInterface : public CKMDInterfaceLin {
public:
    SdmaInterface(HwIpTable* ips, FakeCgs& cgs) : CKMDInterfaceLin(nullptr)
    {
        m_pHwIpTable = ips;
        m_pCgsTable = new CgsServicesTable{};
        cgs.fillTable(*reinterpret_cast<cgs_services*>(m_pCgsTable));
    }
};

class SdmaInterfaceTest : public KmdTest {};

TEST_F(SdmaInterfaceTest, EveryEngineMustTakeItsDefaults)
{
    FakeCgs cgs;
    // Hardware ids 42 and 43 are the first two SDMA engines (IP indexes 35 and 36).
    HwIpTable ips(nullptr);
    ASSERT_TRUE(ips.Decode({{1, PackIp(42, 4, 4, 0), {0x4980, 0x6000}}, {1, PackIp(43, 4, 4, 0), {0x4B80, 0x6200}}}));
    {
        SdmaInterface lin(&ips, cgs);
        EXPECT_TRUE(lin.InitSdma());
        EXPECT_EQ(cgs.writes.size(), 4u);
        EXPECT_EQ(cgs.regs[0x4B80 + 0x1E], 0x00104002u);
        EXPECT_TRUE(lin.InitSdma()) << "instances are kept";
        EXPECT_EQ(cgs.writes.size(), 8u);
    }

    HwIpTable none(nullptr);
    SdmaInterface empty(&none, cgs);
    EXPECT_FALSE(empty.InitSdma()) << "no engine present";

    // An engine whose version has no table (refused at creation) leaves the others to run.
    HwIpTable mixed(nullptr);
    ASSERT_TRUE(mixed.Decode({{1, PackIp(42, 6, 0, 0), {0x4980}}, {1, PackIp(43, 4, 2, 2), {0x4B80}}}));
    cgs.writes.clear();
    SdmaInterface partly(&mixed, cgs);
    EXPECT_TRUE(partly.InitSdma());
    EXPECT_EQ(cgs.writes.size(), 3u);
}

} // namespace
} // namespace hvx::test
