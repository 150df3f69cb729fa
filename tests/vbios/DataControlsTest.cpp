// The voltage-object, SMC DPM information and VRAM information readers, with the rail ids of the voltage
// controls (0 VDDC, 1 VDDCI, 2 MVDDC, 3 MVDDQ, 4 VDDGFX).
#include "VbiosTestSupport.h"

#include "vbios/BranoxDataControls.h"

namespace hvx::test {
namespace {

constexpr std::uint16_t kDevice = 0x73AF;

// One voltage object of the format-4 table: type, mode, size 12, load line, telemetry byte at 9.
Bytes& object(Bytes& b, std::uint8_t type, std::uint8_t mode, std::uint8_t loadLine = 0, std::uint8_t telemetry = 0)
{
    return b.u8(type).u8(mode).u16(12).u8(loadLine).u8(0).u8(0).u8(0).u8(0).u8(telemetry).u8(0).u8(0);
}

// An SMC DPM table of format 4 and the given content with the SOC group at its offsets.
Bytes smcTable(std::uint32_t socMap, std::uint32_t socMax, std::uint32_t socOffset, std::uint8_t mapping,
               std::uint16_t maxCurrent, std::uint8_t currentOffset, std::uint32_t ratio = 0)
{
    Bytes body(200 - 4);
    body.put8(socMap - 4, mapping).put16(socMax - 4, maxCurrent).put8(socOffset - 4, currentOffset);
    body.put32(160 - 4, ratio);
    return body;
}

class DataControlsTest : public VbiosTest {
protected:
    std::unique_ptr<CBranoxVoltageDataControl> voltage(VbiosImageBuilder& b)
    {
        m_gpu = std::make_unique<FakeVbiosGpu>(b.build());
        return std::unique_ptr<CBranoxVoltageDataControl>(CreateVoltageDataControl(nullptr, m_gpu.get()));
    }
    std::unique_ptr<FakeVbiosGpu> m_gpu;
};

TEST_F(DataControlsTest, Content1ReadsTelemetryAndMapsTypesToRails)
{
    VbiosImageBuilder b(kDevice);
    Bytes objects;
    object(objects, 1, 7, 0x00, 0x10);
    object(objects, 1, 7, 0x1D, 0x9A); // second VDDC object wins
    object(objects, 4, 7);             // VDDCI
    object(objects, 6, 7);             // unknown type
    object(objects, 2, 0);             // not SVI2
    b.dataTable(32, 4, 1, objects);
    auto control = voltage(b);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->ReadVoltageObjects());
    SVI2RailInfo info;
    ASSERT_TRUE(control->GetSVI2RailInfo(BRANOX_RAIL_VDDC, &info));
    EXPECT_FLOAT_EQ(info.gain, 1.203125f);
    EXPECT_FLOAT_EQ(info.offset, 0.5f);
    EXPECT_EQ(info.loadLineHigh, 7);
    EXPECT_EQ(info.loadLineLow, 1);
    EXPECT_EQ(info.vrPlane, 255); // no plane in this revision
    EXPECT_FLOAT_EQ(info.ratio, 0.0f);
    EXPECT_TRUE(control->IsRailControlMode(BRANOX_RAIL_VDDCI, 2));
    EXPECT_FALSE(control->IsRailControlMode(BRANOX_RAIL_MVDDC, 2));
    EXPECT_FALSE(control->GetSVI2RailInfo(BRANOX_RAIL_VDDGFX, &info));
}

struct SmcCase {
    std::uint8_t format, content;
    std::vector<std::int32_t> rails; // rails in the SMC map
};

TEST_F(DataControlsTest, Content2TakesSmcGroupsForTheirRails)
{
    const SmcCase cases[] = {
        {4, 1, {0, 1, 2, 3, 4}}, {4, 6, {0, 2, 3, 4}}, {4, 8, {0, 2, 3, 4}}, {4, 9, {0, 1, 2, 3, 4}},
        {5, 0, {0, 1, 2, 3, 4}}, {4, 2, {}},
    };
    for (const SmcCase& c : cases) {
        VbiosImageBuilder b(kDevice);
        b.dataTable(2, c.format, c.content, Bytes(200));
        Bytes objects;
        object(objects, 1, 7, 0x05);
        b.dataTable(32, 4, 2, objects);
        auto control = voltage(b);
        ASSERT_TRUE(control->ReadVoltageObjects());
        auto* v42 = dynamic_cast<CBranoxVoltageDataControl42*>(control.get());
        ASSERT_NE(v42, nullptr);
        std::vector<std::int32_t> rails;
        for (const auto& entry : v42->GetSMCRails())
            rails.push_back(entry.first);
        EXPECT_EQ(rails, c.rails) << "format " << int(c.format) << " content " << int(c.content);
        SVI2RailInfo info;
        ASSERT_TRUE(control->GetSVI2RailInfo(BRANOX_RAIL_VDDC, &info));
        EXPECT_EQ(info.loadLineLow, 1);
        EXPECT_EQ(info.loadLineHigh, 1);
        if (c.rails.empty()) {
            EXPECT_EQ(info.vrPlane, 255);
        }
    }
}

TEST_F(DataControlsTest, SmcContent1GainOffsetAndPlane)
{
    for (auto [mapping, plane] : {std::pair<std::uint8_t, std::uint8_t>{3, 0x11}, {2, 0x01}}) {
        VbiosImageBuilder b(kDevice);
        b.dataTable(2, 4, 1, smcTable(21, 32, 34, mapping, 300, 45));
        Bytes objects;
        object(objects, 1, 7);
        b.dataTable(32, 4, 2, objects);
        auto control = voltage(b);
        ASSERT_TRUE(control->ReadVoltageObjects());
        SVI2RailInfo info;
        ASSERT_TRUE(control->GetSVI2RailInfo(BRANOX_RAIL_VDDC, &info));
        EXPECT_FLOAT_EQ(info.gain, 1.0f);
        EXPECT_FLOAT_EQ(info.offset, 45.0f);
        EXPECT_EQ(info.vrPlane, plane);
    }
}

TEST_F(DataControlsTest, HeaderOnlyTableIsReadAgainAndDividers)
{
    VbiosImageBuilder b(kDevice);
    b.dataTable(32, 4, 1, Bytes());
    auto control = voltage(b);
    EXPECT_FALSE(control->ReadVoltageObjects());
    EXPECT_FALSE(control->ReadVoltageObjects());
    EXPECT_EQ(count("CBranoxVoltageDataControl: voltage_mode"), 0u);

    // Content 1: the SMC table of format 4 content 5 gives the memory rails their ratio.
    VbiosImageBuilder withSmc(kDevice);
    withSmc.dataTable(2, 4, 5, smcTable(105, 116, 118, 0, 0, 0, 0x00018000));
    withSmc.dataTable(32, 4, 1, Bytes());
    auto first = voltage(withSmc);
    float divider = 0;
    for (std::int32_t rail : {BRANOX_RAIL_VDDC, BRANOX_RAIL_VDDCI, BRANOX_RAIL_VDDGFX}) {
        EXPECT_TRUE(first->GetDivider(rail, &divider));
        EXPECT_FLOAT_EQ(divider, 1.0f);
    }
    EXPECT_EQ(count("SMC DPM Format Revision"), 0u); // other rails read nothing
    EXPECT_TRUE(first->GetDivider(BRANOX_RAIL_MVDDC, &divider));
    EXPECT_FLOAT_EQ(divider, 1.5f);

    // Content 2 with a ratio field of 0: false and 0.
    VbiosImageBuilder zero(kDevice);
    zero.dataTable(2, 4, 7, Bytes(200));
    Bytes objects;
    object(objects, 2, 7);
    zero.dataTable(32, 4, 2, objects);
    auto second = voltage(zero);
    EXPECT_FALSE(second->GetDivider(BRANOX_RAIL_MVDDQ, &divider));
    EXPECT_FLOAT_EQ(divider, 0.0f);
}

TEST_F(DataControlsTest, DividerFromFirmwareInformationInThousandths)
{
    struct Case {
        std::uint8_t format, content;
        std::uint32_t raw;
        bool result;
        float divider;
    } cases[] = {{3, 3, 1250, true, 1.25f}, {3, 4, 0, false, 0.0f}, {3, 2, 1250, false, 1.0f}, {2, 3, 1250, false, 1.0f}};
    for (const Case& c : cases) {
        VbiosImageBuilder b(kDevice);
        Bytes firmware(80);
        firmware.put32(64 - 4, c.raw);
        b.dataTable(4, c.format, c.content, firmware);
        b.dataTable(32, 4, 1, Bytes());
        auto control = voltage(b);
        float divider = -1;
        EXPECT_EQ(control->GetDivider(BRANOX_RAIL_MVDDQ, &divider), c.result);
        EXPECT_FLOAT_EQ(divider, c.divider);
    }
}

TEST_F(DataControlsTest, FactoriesByRevision)
{
    VbiosImageBuilder none(kDevice);
    FakeVbiosGpu gpu(none.build());
    EXPECT_EQ(CreateVoltageDataControl(nullptr, &gpu), nullptr);
    EXPECT_EQ(CreateMemoryDataControl(nullptr, &gpu), nullptr);
    EXPECT_EQ(count("BranoxVoltageDataControl: Couldn't find voltage objects"), 1u);
    EXPECT_EQ(count("CBranoxMemoryDataControl: Couldn't find memory objects"), 1u);
    VbiosImageBuilder odd(kDevice);
    odd.dataTable(32, 3, 1, Bytes(8));
    odd.dataTable(28, 2, 7, Bytes(8));
    FakeVbiosGpu oddGpu(odd.build());
    EXPECT_EQ(CreateVoltageDataControl(nullptr, &oddGpu), nullptr);
    EXPECT_EQ(CreateMemoryDataControl(nullptr, &oddGpu), nullptr);
    FakeVbiosGpu noImage({});
    EXPECT_EQ(CreateVoltageDataControl(nullptr, &noImage), nullptr);
}

TEST_F(DataControlsTest, VramInformationVendorRevisionAndPartNumber)
{
    struct Case {
        std::uint8_t format, content;
        std::uint32_t vendorAt, textAt;
        std::uint8_t vendor, revision;
    } cases[] = {{2, 3, 52, 56, 1, 6}, {2, 4, 52, 64, 1, 6}, {2, 5, 50, 68, 1, 6},
                 {2, 6, 52, 56, 1, 6}, {3, 0, 52, 92, 0, 0}, {4, 0, 52, 92, 0, 0}};
    for (const Case& c : cases) {
        VbiosImageBuilder b(kDevice);
        Bytes body(120);
        body.put8(c.vendorAt - 4, 0x61);
        const std::string part = "PART-" + std::to_string(c.format) + std::to_string(c.content);
        for (std::size_t i = 0; i < part.size(); ++i)
            body.put8(c.textAt - 4 + i, static_cast<std::uint8_t>(part[i]));
        b.dataTable(28, c.format, c.content, body);
        FakeVbiosGpu gpu(b.build());
        std::unique_ptr<CBranoxMemoryDataControl> memory(CreateMemoryDataControl(nullptr, &gpu));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->GetVendorId(), c.vendor);
        EXPECT_EQ(memory->GetRevisionId(), c.revision);
        ASSERT_NE(memory->GetPartNumber(), nullptr);
        EXPECT_EQ(std::string(memory->GetPartNumber()), part);
    }
}

} // namespace
} // namespace hvx::test
