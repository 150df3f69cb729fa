// Fuse, hardware-id and micro-engine bases: line tokens, number checks, fuse spans and decoders, versions.
#include "controls/EfuseControl.h"
#include "controls/HWIDControl.h"
#include "controls/MicroEngineControl.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace hvx::test {
namespace {

class TestEfuse : public CEfuseControl {
public:
    bool ReadEfuseByFile(const std::string&, bool) override { return false; }
};

TEST(FuseControlTest, TokenizesExpectedValueLines)
{
    TestEfuse fuse;
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"A;B;C", {"A", "B", "C"}}, {"A,B;", {"A", "B", ""}},  {"", {}}, {"# comment", {"#"}}, {"ABC", {"ABC"}},
        {"A;B#x", {"A", ";B#"}},    {" a ; b", {" a ", " b"}},
    };
    for (const auto& [line, fields] : cases) {
        std::vector<std::string> out;
        EXPECT_TRUE(fuse.TokenizeFuseLine(line, out));
        EXPECT_EQ(out, fields) << line;
    }
}

TEST(FuseControlTest, ChecksNumberFields)
{
    TestEfuse fuse;
    struct Case {
        std::string field;
        std::uint32_t radix;
        bool valid;
        std::string after;
    };
    const Case cases[] = {{" 12", 10, false, " 12"},  {"12 (start)", 10, true, "12"}, {"[x]", 10, true, ""},
                          {"0101", 2, true, "0101"},  {"0102", 2, false, "0102"},     {"0x1F", 16, true, "0x1F"},
                          {"0XaB", 16, true, "0XaB"}, {"0x1G", 16, false, "0x1G"},    {"12a", 10, false, "12a"}};
    for (const Case& c : cases) {
        std::string field = c.field;
        EXPECT_EQ(fuse.IsValidNumberString(field, c.radix), c.valid) << c.field;
        EXPECT_EQ(field, c.after) << c.field;
    }
}

TEST(HWIDControlTest, FuseSpansAndDecoders)
{
    std::uint32_t first = 7, last = 7;
    EXPECT_EQ(CHWIDControl::GetFuseBitSpan(1, 0, 1, 0, &first, &last), 0);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(CHWIDControl::GetFuseBitSpan(1, 0, 2, 31, &first, &last), 64);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(last, 95u);
    EXPECT_EQ(CHWIDControl::GetFuseBitSpan(0, 0, 2, 31, &first, &last), 0);
    EXPECT_EQ(CHWIDControl::GetFuseBitSpan(2, 0, 1, 31, &first, &last), 0);
    EXPECT_EQ(CHWIDControl::GetFuseBitSpan(1, 0, 1, 5, nullptr, &last), 0);

    for (std::uint32_t raw : {0u, 1u, 77u, 128u, 254u, 255u}) {
        const double full = 255.0;
        EXPECT_NEAR(CHWIDControl::DecodeLinearFuse(float(raw), 8.0f, 2.0f, 0.5f), raw / full * 1.5 + 0.5, 1e-5);
        EXPECT_NEAR(CHWIDControl::DecodeLogFuse(raw, 8.0f, 4.0f, 0.25f),
                    0.25 * std::pow(10.0, raw * std::log10(16.0) / full), 1e-5);
        if (raw != 0 && raw != 255) {
            EXPECT_NEAR(CHWIDControl::DecodeLogisticFuse(float(raw), 8.0f, 2.0f, 0.5f),
                        std::log(full / raw - 1) * 1.5 / -13.0 + 1.25, 1e-5);
        }
    }
    EXPECT_EQ(CHWIDControl::DecodeLogisticFuse(0.0f, 8.0f, 2.0f, 0.5f), 0.0f);
    EXPECT_TRUE(std::isinf(CHWIDControl::DecodeLogisticFuse(255.0f, 8.0f, 2.0f, 0.5f)));
}

TEST(HWIDControlTest, HalfToFloatOverEveryPattern)
{
#if defined(__FLT16_MANT_DIG__)
    for (std::uint32_t h = 0; h < 0x10000; ++h) {
        const std::uint16_t bits = static_cast<std::uint16_t>(h);
        _Float16 half;
        std::memcpy(&half, &bits, sizeof half);
        const float expected = static_cast<float>(half);
        const float got = CHWIDControl::HalfToFloat(bits);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << h;
            continue;
        }
        std::uint32_t e, g;
        std::memcpy(&e, &expected, 4);
        std::memcpy(&g, &got, 4);
        ASSERT_EQ(g, e) << h;
    }
#else
    GTEST_SKIP() << "no _Float16";
#endif
}

class TestHWID : public CHWIDControl {
public:
    using CHWIDControl::CHWIDControl;
    bool GetHWInfoItem1(std::uint32_t&) override { return false; }
    bool GetActiveCUCount(std::uint32_t&) override { return false; }
    bool GetEVVROperDPMState(std::uint32_t, std::uint32_t, std::uint32_t&, float) override { return false; }
    bool GetVDDCPowerPerDPMState(std::uint32_t, std::uint32_t, std::uint32_t&) override { return false; }
};

TEST(HWIDControlTest, WithoutAnImageRomQueriesAnswerFalse)
{
    std::map<std::uint32_t, std::uint32_t> regs;
    TestGraphicsDevice device(regs);
    TestHWID hwid(&device);
    std::string pn = "x";
    EXPECT_FALSE(hwid.GetBiosPN(pn));
    EXPECT_TRUE(pn.empty());
    char buffer[24];
    std::uint16_t vendor = 1, id = 2;
    EXPECT_FALSE(hwid.GetROMInfo(buffer, sizeof buffer, vendor, id));
    EXPECT_EQ(vendor, 1);
    EXPECT_EQ(id, 2);
    std::uint32_t leakage = 9;
    EXPECT_FALSE(hwid.GetLeakageID(leakage));
    EXPECT_EQ(leakage, 0u);
    EXPECT_TRUE(hwid.InitializeEVV());
    EXPECT_TRUE(hwid.IsEVVInitialized());
}

class TestMicroEngine : public CMicroEngineControl {
public:
    using CMicroEngineControl::CMicroEngineControl;
    bool LoadMicrocodes(ME_CONTROL_UCODE_ID, bool, bool) override { return false; }
    bool LoadMicrocodes(ME_CONTROL_UCODE_ID, bool) override { return false; }
    bool LoadMicroEngineUcodesZFB() override { return false; }
    bool GetMicroEngineStatus(char*, std::uint32_t) override { return false; }
};

class MicroEngineTest : public ControlLogTest {};

TEST_F(MicroEngineTest, VersionsAlignmentAndImageTable)
{
    TestMicroEngine me(nullptr);
    std::int32_t version = 5;
    EXPECT_FALSE(me.IsWhatVersionMicroCode(0x200000, &version));
    EXPECT_EQ(version, -1);
    EXPECT_FALSE(logHas("Invalid value for ulUcodeID"));
    EXPECT_FALSE(me.IsWhatVersionMicroCode(0x1, &version));
    EXPECT_TRUE(logHas("CMicroEngineControl::IsWhatVersionMicroCode() - Invalid value for ulUcodeID"));
    const MicroEngineImage ten{nullptr, "10"}, empty{nullptr, ""};
    me.RegisterImage(0x1, &ten);
    me.RegisterImage(0x400000, &empty);
    EXPECT_TRUE(me.IsWhatVersionMicroCode(0x1, &version));
    EXPECT_EQ(version, 10);
    EXPECT_FALSE(me.IsWhatVersionMicroCode(0x400000, &version));
    EXPECT_EQ(version, -1);
    for (auto id : {0x4000ull, 0x100000ull, 0x200000ull, 0x800000ull})
        EXPECT_EQ(me.GetUcodeImage(id), nullptr);
    EXPECT_EQ(CMicroEngineControl::ParseVersionNumber("v12.3", 5), 3);
    EXPECT_EQ(CMicroEngineControl::ParseVersionNumber("123", 3), 123);
    EXPECT_EQ(CMicroEngineControl::ParseVersionNumber("1.x", 3), 0);
    EXPECT_EQ(CMicroEngineControl::ParseVersionNumber("12", 0), -1);
    EXPECT_EQ(CMicroEngineControl::ParseVersionNumber(nullptr, 3), -1);
    EXPECT_EQ(CMicroEngineControl::AlignValue(0x1001, 0x1000, 0), 0x2000u);
    EXPECT_EQ(CMicroEngineControl::AlignValue(0x1001, 0x1000, 1), 0x1000u);
    EXPECT_EQ(CMicroEngineControl::AlignValue(0x1001, 0, 0), 0x1001u);
    EXPECT_EQ(CMicroEngineControl::GetDeltaAfterAlignment(0x1001, 0x1000, 0), 0xFFFu);
    EXPECT_EQ(CMicroEngineControl::GetDeltaAfterAlignment(0x1001, 0x1000, 1), 1u);
    EXPECT_EQ(CMicroEngineControl::GetDeltaAfterAlignment(0x1001, 0x1000, 2), 0x1000u);
    EXPECT_TRUE(logHas("CMicroEngineControl::GetDeltaAfterAlignment() - Invalid wdFlags."));
    std::uint64_t address = 7;
    EXPECT_FALSE(me.GetUcodeLoadAddress(0x1, &address));
    EXPECT_EQ(address, 0u);
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

class RomDevice : public TestGraphicsDevice {
public:
    RomDevice(std::map<std::uint32_t, std::uint32_t>& regs, std::vector<std::uint8_t> image)
        : TestGraphicsDevice(regs), m_image(std::move(image))
    {
        m_nRomImageSize = static_cast<std::uint32_t>(m_image.size());
    }
    const std::uint8_t* GetVBIOSImage() override { return m_image.data(); }
    std::vector<std::uint8_t> m_image;
};

class HWIDImageTest : public ControlLogTest {
protected:
    std::map<std::uint32_t, std::uint32_t> m_regs;
};

TEST_F(HWIDImageTest, PartNumberAndRomInfo)
{
    std::vector<std::uint8_t> image(0x200, 0);
    std::memcpy(&image[0x80], "113-D41PART-X", 14);
    image[0x18] = 0x40;
    std::memcpy(&image[0x40], "PCIR\x02\x10\xAF\x73\x00\x00\x18\x00", 12);
    {
        RomDevice device(m_regs, image);
        TestHWID hwid(&device);
        std::string pn;
        EXPECT_TRUE(hwid.GetBiosPN(pn));
        EXPECT_EQ(pn, "113-d41part-x");
        char buffer[32];
        std::memset(buffer, 'z', sizeof buffer);
        std::uint16_t vendor = 0, id = 0;
        EXPECT_TRUE(hwid.GetROMInfo(buffer, sizeof buffer, vendor, id));
        EXPECT_EQ(vendor, 0x1002);
        EXPECT_EQ(id, 0x73AF);
        EXPECT_EQ(std::string(buffer, 4), "PCIR");
        EXPECT_EQ(buffer[23], '\0');
        EXPECT_EQ(buffer[24], 'z'); // at most the 24 bytes of the structure
    }
    // A non-zero offset word with a zero byte at 0x2F: an empty text, after logging offset 0.
    image[0x6E] = 0x00;
    image[0x6F] = 0x01;
    std::memcpy(&image[0x100], "OTHER", 6);
    {
        RomDevice device(m_regs, image);
        TestHWID hwid(&device);
        std::string pn = "x";
        EXPECT_TRUE(hwid.GetBiosPN(pn));
        EXPECT_TRUE(pn.empty());
        EXPECT_TRUE(logHas("CHWIDControl::GetBiosPN()-BiosPN offset 0"));
    }
    image[0x2F] = 1;
    {
        RomDevice device(m_regs, image);
        TestHWID hwid(&device);
        std::string pn;
        EXPECT_TRUE(hwid.GetBiosPN(pn));
        EXPECT_EQ(pn, "other");
        EXPECT_TRUE(logHas("CHWIDControl::GetBiosPN()-BiosPN offset 100"));
    }
    // Offsets taken from the image stay inside it: a text without its NUL ends at the image's end, and a
    // data structure past the end is no answer.
    image[0x6E] = 0xFC;
    std::memset(&image[0x1FC], 'A', 4);
    image[0x18] = 0xF0;
    image[0x19] = 0x01;
    {
        RomDevice device(m_regs, image);
        TestHWID hwid(&device);
        std::string pn;
        EXPECT_TRUE(hwid.GetBiosPN(pn));
        EXPECT_EQ(pn, "aaaa");
        char buffer[24];
        std::uint16_t vendor = 7, id = 7;
        EXPECT_FALSE(hwid.GetROMInfo(buffer, sizeof buffer, vendor, id));
        EXPECT_EQ(vendor, 7);
    }
}

} // namespace
} // namespace hvx::test
