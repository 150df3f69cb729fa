// The Tarsa2x PCIe control on the demo machine: the getter, link speed and width through the switch EP
// and the GPU's link controller, scale fields, status texts and the lane selection with its refusals.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "controls/PhyEyeScan.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"
#include "device/Environment.h"
#include "platform/sim/MachineBuilder.h"

#include "platform/sim/Machine.h"
#include "platform/sim/PciModel.h"
#include "platform/sim/models/RootPortRetrainModel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hvx::test {
namespace {

class Tarsa21PCIEControlTest : public DeviceModelTest {
protected:
    CTarsa21PCIEControl* demo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        EXPECT_NE(gpu, nullptr);
        m_gpu = gpu;
        return gpu ? dynamic_cast<CTarsa21PCIEControl*>(gpu->GetPCIEControl()) : nullptr;
    }
    std::uint32_t status(CTarsa21PCIEControl& c, std::uint32_t id, std::uint32_t lane = 0xFFFFFFFF)
    {
        std::uint32_t out = 0xDEAD;
        EXPECT_EQ(c.PCIEGetStatus(id, &out, lane), 1u) << id;
        return out;
    }
    CTarsa21GraphicsDevice* m_gpu = nullptr;
};

TEST_F(Tarsa21PCIEControlTest, DemoLinkIsSixteenGigatransfersBySixteenLanes)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(m_gpu->GetPCIEControl(), pcie);  // kept for the device's life
    EXPECT_TRUE(logged("== PCIE Control =="));
    EXPECT_EQ(status(*pcie, 6), 4u);
    EXPECT_EQ(status(*pcie, 5), 16u);
    EXPECT_EQ(status(*pcie, 49), 4u);
    EXPECT_EQ(status(*pcie, 8), 0u);  // the switch EP has its PCI Express capability
    EXPECT_EQ(status(*pcie, 30), 55u);
    EXPECT_EQ(status(*pcie, 19), 84u);
    EXPECT_EQ(status(*pcie, 20), 256u);
    EXPECT_EQ(status(*pcie, 21), 1u);
    EXPECT_EQ(status(*pcie, 40, 0), 1u);
    EXPECT_EQ(status(*pcie, 40, 50), 2u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GetSwitchEP() - pEP = "));
}

TEST_F(Tarsa21PCIEControlTest, WidthAndSpeedChangesTrainTheLink)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    // The width is read back at once, while the link still trains: the new width shows afterwards.
    EXPECT_FALSE(pcie->SetLinkWidth(8, 0));
    CTool::Instance().GetEnvironment()->MilliSecondDelay(5);
    EXPECT_EQ(status(*pcie, 5), 8u);
    EXPECT_TRUE(pcie->SetLinkWidth(8, 0));  // already there
    pcie->SetLinkWidth(16, 2);
    CTool::Instance().GetEnvironment()->MilliSecondDelay(5);
    EXPECT_EQ(status(*pcie, 5), 16u);
    EXPECT_FALSE(pcie->SetLinkWidth(16, 1));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetLinkWidth - Link width change based on methods not supported requested."));
    // Width 3 has no code: code 0 is written and the GPU does not report it.
    EXPECT_FALSE(pcie->SetLinkWidth(3, 0));
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_LINK_WIDTH_CNTL / 4) & 7u, 0u);

    // Already at 16 GT/s: nothing written.
    const std::uint32_t before = pcie->ReadReg32(CTarsa21PCIEControl::REG_LINK_SPEED_CNTL / 4);
    EXPECT_TRUE(pcie->SetLinkSpeed(4, false));
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_LINK_SPEED_CNTL / 4), before);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetLinkSpeed() - already at requested speed : 4"));
    EXPECT_EQ(pcie->PCIESetControl(3, 3, 0), 1u);
    EXPECT_EQ(status(*pcie, 6), 3u);
    EXPECT_EQ(pcie->PCIESetControl(3, 4, 0), 1u);
    EXPECT_EQ(status(*pcie, 6), 4u);
}

TEST_F(Tarsa21PCIEControlTest, ScaleFieldsAndCoreRegisters)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    const std::uint32_t reg = CTarsa21PCIEControl::REG_SCALE_FIELDS / 4;
    pcie->WriteReg32(reg, 0);
    EXPECT_FALSE(pcie->SetScaleField(2, 3));
    EXPECT_EQ(pcie->ReadReg32(reg), 0u);
    EXPECT_TRUE(pcie->SetScaleField(7, 4));
    EXPECT_EQ(pcie->ReadReg32(reg), 2u << 6);
    EXPECT_EQ(status(*pcie, 35), 4u);
    EXPECT_EQ(pcie->PCIESetControl(8, 2, 0), 1u);  // field 2
    EXPECT_EQ(status(*pcie, 10), 2u);
    EXPECT_EQ(status(*pcie, 9), 1u);
    pcie->WriteReg32(reg, 3u);  // code 3 reads as factor 1
    EXPECT_EQ(status(*pcie, 9), 1u);
    pcie->WriteReg32(CTarsa21PCIEControl::REG_CORE_38 / 4, 0x1234);
    EXPECT_EQ(status(*pcie, 0), 0x1234u);
    pcie->WriteReg32(CTarsa21PCIEControl::REG_CORE_48 / 4, 0x10);
    EXPECT_EQ(pcie->PCIESetControl(1, 0, 0), 1u);
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_CORE_48 / 4), 0x10u);
    // Training control bits 10:8 decode; 7 answers false.
    const std::uint32_t training = CTarsa21PCIEControl::REG_TRAINING_CNTL / 4;
    for (const auto& [field, expected] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 7}, {4, 1}, {6, 6}}) {
        pcie->WriteReg32(training, field << 8);
        EXPECT_EQ(status(*pcie, 2), expected);
    }
    pcie->WriteReg32(training, 7u << 8);
    std::uint32_t out = 99;
    EXPECT_EQ(pcie->PCIEGetStatus(2, &out, 0), 0u);
    EXPECT_EQ(out, 99u);
}

TEST_F(Tarsa21PCIEControlTest, TextsAffixesAndLaneSelection)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    ASSERT_EQ(pcie->PCIESetParameter(1, nullptr, "run"), 1u);
    ASSERT_EQ(pcie->PCIESetParameter(2, nullptr, "b"), 1u);
    char text[CTarsa21PCIEControl::STATUS_TEXT_CAPACITY] = {};
    ASSERT_EQ(pcie->PCIEGetStatus(18, reinterpret_cast<std::uint32_t*>(text), 48), 1u);
    EXPECT_STREQ(text, "run_PEMB0_PHY0_LN0_b");
    ASSERT_EQ(pcie->PCIEGetStatus(26, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    EXPECT_STREQ(text, "run_phyeyereport_b.txt");
    ASSERT_EQ(pcie->PCIEGetStatus(25, reinterpret_cast<std::uint32_t*>(text), 50), 1u);
    EXPECT_STREQ(text, "USB31DP_PHY0_LN1");
    EXPECT_EQ(pcie->PCIEGetStatus(25, reinterpret_cast<std::uint32_t*>(text), 55), 0u);
    // An affix above 63 characters is refused and the earlier one kept.
    const std::string longText(64, 'x');
    EXPECT_EQ(pcie->PCIESetParameter(1, nullptr, longText.c_str()), 0u);
    EXPECT_EQ(pcie->GetFilePrefix(), "run_");
    EXPECT_EQ(pcie->PCIESetParameter(1, nullptr, std::string(63, 'y').c_str()), 1u);

    const std::int32_t pcieLanes[] = {2, 0, 3};
    ASSERT_EQ(pcie->PCIESetParameter(3, pcieLanes, nullptr), 1u);
    EXPECT_EQ(pcie->GetSelectionSize(), 2);
    struct Refused {
        const char* name;
        std::vector<std::int32_t> words;
        const char* logLine;
    };
    const Refused refused[] = {
        {"mixed kinds", {2, 1, 50}, "PCIESetParameter1827  INV and C10 lane are not supported in one single command"},
        {"beyond the table", {2, 1, 55}, "lane 55 is not in the lane table of 55 rows"},
        {"negative lane", {1, -1}, "lane -1 is not in the lane table"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(pcie->PCIESetParameter(3, r.words.data(), nullptr), 0u) << r.name;
        EXPECT_TRUE(logged(r.logLine)) << r.name;
    }
    // The lanes outside the table changed nothing; the mixed selection's lanes stay as written.
    EXPECT_EQ(pcie->GetSelectedLane(0), 1u);
    EXPECT_EQ(pcie->GetSelectedLane(1), 50u);
    std::vector<std::int32_t> tooMany(55, 0);
    tooMany[0] = 54;
    EXPECT_EQ(pcie->PCIESetParameter(3, tooMany.data(), nullptr), 0u);

    // A full selection of 53 lanes still ends its names with "LAST".
    std::vector<std::int32_t> full{53};
    for (std::int32_t lane = 0; lane < 53; ++lane) full.push_back(lane % 50);
    ASSERT_EQ(pcie->PCIESetParameter(3, full.data(), nullptr), 1u);
    EXPECT_TRUE(pcie->IsQoltLaneSelected());
    EXPECT_FALSE(pcie->IsNPTaLoaded());  // not a secured part
    ASSERT_EQ(pcie->PCIEGetStatus(27, nullptr, 0), 1u);
    EXPECT_EQ(pcie->GetNameCount(), 53);
    EXPECT_STREQ(pcie->GetSelectedName(52), "PCIE_PHY0_LN2");
    EXPECT_STREQ(pcie->GetSelectedName(53), "LAST");
}

TEST_F(Tarsa21PCIEControlTest, NoiseFloorAndFilterReachTheParser)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    const std::int32_t floor[] = {9};
    EXPECT_EQ(pcie->PCIESetParameter(4, floor, nullptr), 1u);
    EXPECT_EQ(pcie->GetEyeParser()->noiseFloor(), 9);
    EXPECT_EQ(pcie->PCIESetParameter(4, nullptr, nullptr), 0u);
    EXPECT_EQ(pcie->PCIESetParameter(5, nullptr, nullptr), 1u);
    EXPECT_TRUE(pcie->GetEyeParser()->eyeFilter());
    EXPECT_EQ(pcie->PCIESetParameter(0, nullptr, nullptr), 1u);
    EXPECT_TRUE(pcie->GetDumpFiles());
    EXPECT_EQ(pcie->PCIESetControl(15, 1, 0), 0u);
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A PNG of RGB pixels, written with stored (uncompressed) deflate blocks so no library is needed.
std::string pngOf(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height)
{
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = std::string(type) + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc(body));
    };
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * width * 3, width * 3);
    }
    std::string z = "\x78\x01";
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z += char(at + n >= raw.size() ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (n == 0)
            break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    z += be32((b << 16) | a);
    const std::string header = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", z) + chunk("IEND", "");
}

// One ESM25 lane record of 256 levels by 71 phases: two signal rails and an eye between them that opens
// over the middle columns, both sample sets alike, tap1 0.
std::vector<std::int32_t> esm25Record()
{
    const std::int32_t R = 256, C = 71;
    std::vector<std::int32_t> n(static_cast<std::size_t>(R * C), 0);
    for (std::int32_t c = 0; c < C; ++c) {
        const double x = (c - 35.0) / 24.0;  // -1..1 across the opening
        const double open = x * x < 1.0 ? 70.0 * (1.0 - x * x) : 0.0;
        for (std::int32_t r = 0; r < R; ++r) {
            const double d = std::abs(r - 128.0);
            std::int32_t count = 0;
            if (d > 100)
                count = 0;
            else if (d >= open)
                count = 120 + static_cast<std::int32_t>(200 * (1.0 - (d - open) / 100.0));
            n[static_cast<std::size_t>(r * C + c)] = count;
        }
    }
    std::vector<std::int32_t> record{R, C, 1};
    std::vector<std::int32_t> set(static_cast<std::size_t>(R * C), 0);
    for (std::int32_t c = 0; c < C; ++c) {
        std::int32_t sum = 0;
        for (std::int32_t r = R - 1; r >= 0; --r) {
            sum += n[static_cast<std::size_t>(r * C + c)];
            set[static_cast<std::size_t>(r * C + c)] = sum;
        }
    }
    record.insert(record.end(), set.begin(), set.end());
    record.insert(record.end(), set.begin(), set.end());
    const std::int32_t words[20] = {3, 12, 5, 2, 0, -1, 2, 0, 1, 87, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    record.insert(record.end(), std::begin(words), std::end(words));
    return record;
}

TEST_F(Tarsa21PCIEControlTest, ParsedLaneEyeComesOutAsImageAndLabels)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    CToolLog::Instance().SetLevel(1);
    const std::int32_t lane0[] = {1, 0};
    ASSERT_EQ(pcie->PCIESetParameter(3, lane0, nullptr), 1u);
    ASSERT_EQ(pcie->PCIEGetStatus(27, nullptr, 0), 1u);
    const std::vector<std::int32_t> record = esm25Record();
    EyeParseArgs args;
    args.pbuffer1 = record.data();
    args.pbuffer2 = record.data() + CTarsa21PCIEControl::E16_RECORD_WORDS1;
    args.lane = 0;
    args.minWidthUI = 0.5;
    args.minHeight = 20;
    char report[kEyeReportCapacity] = {};
    args.reportText = report;
    args.reportCapacity = sizeof report;
    EyeMeasurement measured;
    std::int32_t pass = -1;
    args.result = &measured;
    args.pass = &pass;
    ASSERT_EQ(pcie->parse_phy_eye_image_from_buffer(args), 1u);
    EXPECT_TRUE(pcie->GetEyeParser()->centerSearchMode());
    EXPECT_EQ(measured.width_raw, 70u);
    EXPECT_EQ(measured.height_raw, 255u);
    EXPECT_EQ(pass, 1) << report;

    std::vector<EyePixel> pixels(kEyeImageMaxPixels);
    std::uint32_t size[10] = {};
    char top[kEyeLabelCapacity] = {}, bottom[kEyeLabelCapacity] = {};
    EyeImageOut out;
    out.pixels = pixels.data();
    out.pixelCapacity = pixels.size();
    out.pSizeBuf = size;
    out.pImageLabelTop = top;
    out.topCapacity = sizeof top;
    out.pImageLabelBottom = bottom;
    out.bottomCapacity = sizeof bottom;
    ASSERT_EQ(pcie->GetEyeImage(out), 1u);
    EXPECT_EQ(size[0], 255u);
    EXPECT_EQ(size[1], 70u);
    EXPECT_STREQ(top, "att=3 vga=12 boost=5 pole=2\ntap[1:5]=(0, -1, 2, 0, 1) fom=87\n");
    EXPECT_EQ(std::string(bottom), "eh=" + std::to_string(measured.max_height) + "LSB ew=" +
                                       [&] {
                                           char t[16];
                                           std::snprintf(t, sizeof t, "%.2f", measured.max_width / 35.0f);
                                           return std::string(t);
                                       }() + "UI");

    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size[0]) * size[1]; ++i)
        rgb.insert(rgb.end(), {pixels[i].red, pixels[i].green, pixels[i].blue});
    TempDir dir;
    const std::string png = pngOf(rgb, size[1], size[0]);
    writeFile(dir.file("lane0.png"), png);
    EXPECT_EQ(readFile(dir.file("lane0.png")).substr(1, 3), "PNG");
    // HALVEX_EYE_PNG names a file the image is also written to, for a person to look at.
    if (const char* keep = std::getenv("HALVEX_EYE_PNG"))
        writeFile(keep, png);
    std::printf("eye: %s | %s | %s\n", top, bottom, report);
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The whole flow on the demo's lane 0: select, start (status 27), collect (status 28), parse, image.
TEST_F(Tarsa21PCIEControlTest, DemoLaneZeroEyeFlow)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    CToolLog::Instance().SetLevel(1);
    const std::int32_t lane0[] = {1, 0};
    ASSERT_EQ(pcie->PCIESetParameter(3, lane0, nullptr), 1u);
    ASSERT_EQ(pcie->PCIEGetStatus(27, nullptr, 0), 1u);
    EXPECT_EQ(pcie->GetLinkWidthBefore(), 16u);
    std::vector<std::int32_t> record(CPhyEyeScan::kE16RecordWords, 0);
    ASSERT_EQ(pcie->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(record.data()), 1), 1u);
    EXPECT_EQ(pcie->GetLinkSpeedAfter(), 4u);
    EXPECT_EQ(record[0], 256);
    EXPECT_EQ(record[1], 71);
    EXPECT_EQ(record[2], 1);

    EyeParseArgs args;
    args.pbuffer1 = record.data();
    args.pbuffer2 = record.data() + CTarsa21PCIEControl::E16_RECORD_WORDS1;
    args.lane = 0;
    char report[kEyeReportCapacity] = {};
    args.reportText = report;
    args.reportCapacity = sizeof report;
    EyeMeasurement measured;
    args.result = &measured;
    ASSERT_EQ(pcie->parse_phy_eye_image_from_buffer(args), 1u);
    // The model's eye: 120 codes between the levels at the centre, open over about 40 phase steps.
    EXPECT_GT(measured.max_height, 60u) << report;
    EXPECT_LT(measured.max_height, 140u) << report;
    EXPECT_GT(measured.max_width, 20u) << report;
    EXPECT_LT(measured.max_width, 45u) << report;

    std::vector<EyePixel> pixels(kEyeImageMaxPixels);
    std::uint32_t size[10] = {};
    char top[kEyeLabelCapacity] = {}, bottom[kEyeLabelCapacity] = {};
    EyeImageOut out;
    out.pixels = pixels.data();
    out.pixelCapacity = pixels.size();
    out.pSizeBuf = size;
    out.pImageLabelTop = top;
    out.topCapacity = sizeof top;
    out.pImageLabelBottom = bottom;
    out.bottomCapacity = sizeof bottom;
    ASSERT_EQ(pcie->GetEyeImage(out), 1u);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size[0]) * size[1]; ++i)
        rgb.insert(rgb.end(), {pixels[i].red, pixels[i].green, pixels[i].blue});
    TempDir dir;
    const std::string png = pngOf(rgb, size[1], size[0]);
    writeFile(dir.file("demo_lane0.png"), png);
    EXPECT_EQ(readFile(dir.file("demo_lane0.png")).size(), png.size());
    if (const char* keep = std::getenv("HALVEX_EYE_PNG"))
        writeFile(keep, png);
    std::printf("demo eye: %ux%u | %s | %s | %s\n", size[1], size[0], top, bottom, report);
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

std::string runProgram(const std::vector<std::string>& argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

TEST_F(Tarsa21PCIEControlTest, AspmOnBothEndsAsLspciDecodesIt)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    const std::uint32_t linkState = CTarsa21PCIEControl::REG_LINK_STATE / 4;
    pcie->WriteReg32(linkState, 0);
    // The switch EP has no power-management capability: bit 5 says a function could not be read.
    EXPECT_EQ(pcie->GetASPMStatus() & 0x20u, 0x20u);
    ASSERT_EQ(pcie->PCIESetControl(6, 0x1C, 0), 1u);
    EXPECT_EQ((pcie->ReadReg32(linkState) >> 12) & 0xF, 7u);  // L1 field turned on at the GPU
    EXPECT_EQ((pcie->ReadReg32(linkState) >> 8) & 0xF, 0u);
    const std::uint32_t status = [&] {
        std::uint32_t v = 0;
        EXPECT_EQ(pcie->PCIEGetStatus(7, &v, 0), 1u);
        return v;
    }();
    // The root port has no L1 PM substates capability: the substates are not reported as on at both ends.
    EXPECT_EQ(status & 0x1Fu, 0x04u);

    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    TempDir dir;
    for (auto [bus, device, function] : {std::tuple{0u, 1u, 1u}, std::tuple{1u, 0u, 0u}}) {
        const std::string path = dir.file("dump");
        char header[32];
        std::snprintf(header, sizeof header, "%02x:%02x.%u Device", bus, device, function);
        writeFile(path, hvx::platform::sim::formatConfigDump(
                            m_machine->pciFunction(0, bus, device, function)->image(), 4096, header));
        const std::string out = runProgram({"/usr/bin/lspci", "-F", path, "-vvv"});
        EXPECT_NE(out.find("LnkCtl:\tASPM L1 Enabled"), std::string::npos) << out;
        if (bus == 1) {
            EXPECT_NE(out.find("ASPM_L1.2+ ASPM_L1.1+"), std::string::npos) << out;
        }
    }
    // Switching everything off clears the enables on both ends but keeps the GPU register field.
    ASSERT_EQ(pcie->SetASPMStatus(0), true);
    EXPECT_EQ(pcie->GetASPMStatus() & 0x1Fu, 0u);
    EXPECT_EQ((pcie->ReadReg32(linkState) >> 12) & 0xF, 7u);
    const std::string path = dir.file("dump");
    writeFile(path, hvx::platform::sim::formatConfigDump(m_machine->pciFunction(0, 1, 0, 0)->image(), 4096,
                                                         "01:00.0 Device"));
    const std::string out = runProgram({"/usr/bin/lspci", "-F", path, "-vvv"});
    EXPECT_NE(out.find("LnkCtl:\tASPM Disabled"), std::string::npos) << out;
    EXPECT_NE(out.find("ASPM_L1.2- ASPM_L1.1-"), std::string::npos) << out;
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A root port of another maker: no index/data writes at 0xE0/0xE4, the standard target and retrain.
TEST_F(Tarsa21PCIEControlTest, SpeedChangeOnAnotherMakersRootPort)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    auto& rc = m_builder.pci(0, 0, 1, 1);
    rc.ids(0x1B4B, 0x2241);
    rc.writable(0xE0, 8);
    install();
    CTool& tool = enumerate();
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    ASSERT_NE(gpu, nullptr);
    auto* pcie = dynamic_cast<CTarsa21PCIEControl*>(gpu->GetPCIEControl());
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(pcie->PCIESetControl(11, 3, 0), 1u);
    EXPECT_EQ(status(*pcie, 6), 3u);
    const std::uint8_t* image = m_machine->pciFunction(0, 0, 1, 1)->image();
    EXPECT_EQ(image[0xE0], 0u);
    EXPECT_EQ(image[0xE7] & 0x40, 0);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetLinkSpeed - root port 0x22411b4b retrained through Link Control"));
    // The strap index/data pair is left alone as well, with a Warning.
    EXPECT_TRUE(pcie->SetRCGen23Strap(1, 3));
    EXPECT_EQ(image[0xE0], 0u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetRCGen23Strap - root port 0x22411b4b has no strap index/data registers"));
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// lspci decodes the PF's SR-IOV capability as the control set it: NumVFs, VF Enable and VF MSE.
TEST_F(Tarsa21PCIEControlTest, VirtualFunctionsAsLspciDecodesThem)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    TempDir dir;
    auto decoded = [&] {
        const std::string path = dir.file("dump");
        writeFile(path, hvx::platform::sim::formatConfigDump(m_machine->pciFunction(0, 3, 0, 0)->image(), 4096,
                                                             "03:00.0 Device"));
        return runProgram({"/usr/bin/lspci", "-F", path, "-vvv"});
    };
    ASSERT_EQ(pcie->PCIESetControl(10, 3, 0), 1u);
    std::uint32_t n = 0;
    ASSERT_EQ(pcie->PCIEGetStatus(12, &n, 0), 1u);
    EXPECT_EQ(n, 3u);
    std::string out = decoded();
    EXPECT_NE(out.find("Single Root I/O Virtualization (SR-IOV)"), std::string::npos) << out;
    EXPECT_NE(out.find("IOVCtl:\tEnable+"), std::string::npos) << out;
    EXPECT_NE(out.find("MSE+"), std::string::npos) << out;
    EXPECT_NE(out.find("Total VFs: 4, Number of VFs: 3,"), std::string::npos) << out;
    EXPECT_NE(out.find("Vendor Specific Information: ID=0002"), std::string::npos) << out;

    ASSERT_EQ(pcie->PCIESetControl(10, 0, 0), 1u);
    out = decoded();
    EXPECT_NE(out.find("IOVCtl:\tEnable-"), std::string::npos) << out;
    EXPECT_NE(out.find("MSE-"), std::string::npos) << out;
    EXPECT_NE(out.find("Number of VFs: 0,"), std::string::npos) << out;
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The demo's root port is one of this maker's ports: a speed change with the root port sets bit 30 of
// its port register 0x2D4 and waits until the port clears it (at most 30 waits of 100 ms).
class Tarsa21RootPortRetrainTest : public Tarsa21PCIEControlTest, public testing::WithParamInterface<bool> {};

TEST_P(Tarsa21RootPortRetrainTest, SpeedChangeWaitsForTheMakersRootPortRetrain)
{
    const bool never = GetParam();
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    // NBIO 0's first port is 00:01.1 (demo SMN 0x13B100B8): its port registers sit at 0x11140000. The
    // demo describes the register; this model replaces it to count the retrains.
    hvx::platform::sim::RootPortRetrainModel retrain(m_builder.smn(0), 0x111402D4, 3);
    retrain.neverDone(never);
    install();
    CTool& tool = enumerate();
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    ASSERT_NE(gpu, nullptr);
    auto* pcie = dynamic_cast<CTarsa21PCIEControl*>(gpu->GetPCIEControl());
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(pcie->PCIESetControl(11, 3, 0), never ? 0u : 1u);
    EXPECT_EQ(retrain.retrains(), 1u);
    EXPECT_EQ(logged("CTarsa21PCIEControl::SetLinkSpeed - Link speed not GEN3 after change."), never);
}

INSTANTIATE_TEST_SUITE_P(Retrain, Tarsa21RootPortRetrainTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Never" : "Done"; });

// ESM25 lanes answer the RX training text from their receiver equaliser; lanes outside the table do not.
TEST_F(Tarsa21PCIEControlTest, RxTrainingTextOfAnEsm25Lane)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    const VirtLinkDef& row = pcie->Row(0);
    auto setE16 = [&](std::uint32_t r, std::uint32_t value) {
        const std::uint32_t address = row.phy_base_addr | ((row.lane * 0x100 + r) * 2);
        const std::uint32_t word = pcie->ReadReg32(address / 4);
        pcie->WriteReg32(address / 4,
                         (address & 2) ? (word & 0xFFFF) | (value << 16) : (word & 0xFFFF0000) | (value & 0xFFFF));
    };
    setE16(0x105F, 3u << 5);
    setE16(0x1062, 0xF0u << 5); // tap1 -16
    setE16(0x1063, 66u << 5);   // tap2 2
    char text[256] = {};
    ASSERT_EQ(pcie->PCIEGetStatus(16, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    const std::string s(text);
    EXPECT_EQ(s.rfind("att 3\nvga ", 0), 0u) << s;
    EXPECT_NE(s.find("\ntap1 -16\ntap2 2\n"), std::string::npos) << s;
    EXPECT_EQ(s.substr(s.size() - 1), "\n");
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 10);
    std::int32_t record[20] = {};
    record[19] = 77;
    EXPECT_EQ(pcie->E16rxeq_read(row.phy_base_addr, row.lane, nullptr, record), 10);
    EXPECT_EQ(record[19], 77); // the PHY code word is left alone
    EXPECT_EQ(pcie->PCIEGetStatus(16, reinterpret_cast<std::uint32_t*>(text), 999), 0u);
}

} // namespace
} // namespace hvx::test
