// The Lin path end to end on the KZ200 sample machine: a device made by the front, its CKMDInterfaceLin and
// CSmuInterfaceLin; a switch to the performance mode brings up the hardware manager (graphics core, every
// microcode through the KZ200 loader, the SMU) and enables DPM; a switch back to boot keeps DPM on, the
// KZ200's state having no item 10 to ask otherwise.
#include "KmdTestFixture.h"
#include "kmd/KMDInterface.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"
#include "kmd/src/lnx/smu11_mailbox.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/Models.h"

#include <cstring>
#include <sstream>

namespace hvx::test {
namespace {

using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

constexpr std::uint32_t kSmuBase = 0x16000;
constexpr std::uint16_t kGavrelAt = 0x2000;
constexpr std::uint16_t kGavrelBytes = 1800;

// Video BIOS command table 8 (clock query): the frequency of the clock in Hz.
std::uint32_t clockTable(BranoxParamBlock* block, std::uint32_t)
{
    auto* bytes = static_cast<std::uint8_t*>(block->parameterSpace);
    static const std::uint32_t kMHz[] = {100, 600, 0, 300, 200, 500};
    const std::uint32_t hz = (bytes[1] < 6 ? kMHz[bytes[1]] : 0) * 1000000u;
    std::memcpy(bytes, &hz, 4);
    return 0;
}

// The board's video BIOS: boot clocks, a Gavrel table and board data of revision 4.6.
std::vector<std::uint8_t> boardImage()
{
    std::vector<std::uint8_t> image = buildFakeVbiosImage(FakeVbiosSpec());
    auto put16 = [&](std::uint32_t at, std::uint16_t v) { std::memcpy(image.data() + at, &v, 2); };
    auto put32 = [&](std::uint32_t at, std::uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
    put32(kFakeFirmwareInfo + 8, 150000);
    put32(kFakeFirmwareInfo + 12, 100000);
    put16(kFakeMasterData + 4 + 15 * 2, kGavrelAt);
    for (std::uint32_t i = 0; i < kGavrelBytes; ++i)
        image[kGavrelAt + i] = static_cast<std::uint8_t>(i * 7 + 3);
    put16(kGavrelAt, kGavrelBytes);
    put16(kFakeTable17, 240);
    image[kFakeTable17 + 2] = 4;
    image[kFakeTable17 + 3] = 6;
    return image;
}

class LinPathTest : public KmdTest {
protected:
    void TearDown() override
    {
        kmd::SetStdOutForTests(nullptr);
        KmdTest::TearDown();
    }
    // kmd-kz200.json; the SMU's mailbox answers every message; the caller hands the board's video BIOS.
    CKMDDev* load()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/kmd-kz200.json", m_builder);
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kSmuBase + SMU11_REG_MESSAGE) * 4;
        mailbox.responseAddress = (kSmuBase + SMU11_REG_RESPONSE) * 4;
        mailbox.argumentAddress = (kSmuBase + SMU11_REG_ARGUMENT) * 4;
        mailbox.readyAfterPolls = 1;
        mailbox.defaultResponse = 1;
        m_mailbox = &m_builder.mailbox(*m_builder.machine().space("bringup3-regs"), mailbox);
        // The SMU and security processor (13.0.2), the graphics core (9.4.2) and two SDMA engines (4.4.0)
        // of the accelerator.
        HwIpRow row = {{1, PackIp(255, 13, 0, 2), {kSmuBase}},
                       {1, PackIp(1, 13, 0, 2), {kSmuBase}},
                       {1, PackIp(11, 9, 4, 2), {0x2000, 0xA000}},
                       {1, PackIp(42, 4, 4, 0), {0x1260}},
                       {1, PackIp(43, 4, 4, 0), {0x1860}}};
        HwIpTable::InstallTableForTests({{8, row}});
        install();
        m_mailbox->reply(0x4, 1, {8}); // the interface version the driver expects
        SetBranoxRunCommandTable(&clockTable);
        kmd::SetStdOutForTests(&m_out);
        CToolLog::Instance().SetLevel(4);
        KmdDeviceContext c;
        c.regApertureSize = 0x100000;
        c.regBaseAddress = 0xF0000000;
        c.memBaseAddress = 0x4000000000ull;
        c.memAperSize = 0x10000000;
        m_vbios = boardImage();
        c.vbiosImage = m_vbios.data();
        KmdPciAddress a;
        a.bus = 3;
        std::uint64_t handle = 0;
        if (!CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle) ||
            !CBRUNDLE::GetInstance().GetDeviceInterface(handle, m_kmd))
            return nullptr;
        return CBRUNDLE::GetInstance().GetDevice(handle);
    }
    std::vector<std::uint32_t> sentIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_mailbox->log())
            ids.push_back(m.id);
        return ids;
    }
    std::uint32_t item(CKMDDev* device, std::uint32_t n)
    {
        std::uint32_t value = 0;
        device->GetDevState()->GetItem(n, value);
        return value;
    }

    std::vector<std::uint8_t> m_vbios;
    MailboxResponder* m_mailbox = nullptr;
    CKMDInterface* m_kmd = nullptr;
    std::ostringstream m_out;
};

TEST_F(LinPathTest, PerformanceModeBringsUpTheKZ200AndBootModeKeepsDpm)
{
    CKMDDev* device = load();
    ASSERT_NE(device, nullptr) << log();
    ASSERT_NE(dynamic_cast<CKMDInterfaceLin*>(m_kmd), nullptr);
    auto* smu = dynamic_cast<CSmuInterfaceLin*>(m_kmd->GetSmuInterface());
    ASSERT_NE(smu, nullptr);
    auto* loader = dynamic_cast<CKZ200MicrocodeLoader*>(device->GetMicrocodeLoader());
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->AreAllMicroEnginesRunning());

    ASSERT_TRUE(smu->SetGavrelMode(1)) << log() << m_out.str();
    EXPECT_EQ(item(device, 0), 1u) << "graphics core set up";
    EXPECT_EQ(item(device, 2), 1u) << "microcode loaded";
    EXPECT_EQ(item(device, 5), 1u) << "hardware manager up";
    EXPECT_EQ(item(device, 1), 1u) << "performance mode";
    EXPECT_TRUE(loader->AreAllMicroEnginesRunning());
    EXPECT_TRUE(loader->IsSmuActive());
    EXPECT_NE(log().find(" Initialized GC successfully"), std::string::npos);
    EXPECT_NE(m_out.str().find("INFO:SMU is initialized successfully!"), std::string::npos) << m_out.str();
    const auto ids = sentIds();
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(std::vector<std::uint32_t>(ids.end() - 4, ids.end()), (std::vector<std::uint32_t>{0x7, 0xE, 0xD, 0x27}))
        << "DPM enabled last";

    // Back to boot: the KZ200's state has no item 10 (it reads 0), so DPM stays on and nothing is sent.
    EXPECT_FALSE(device->GetDevState()->SetItem(10, 1));
    m_mailbox->clearLog();
    ASSERT_TRUE(smu->SetGavrelMode(0));
    EXPECT_EQ(item(device, 1), 0u);
    EXPECT_EQ(item(device, 5), 1u);
    EXPECT_TRUE(sentIds().empty());
    // A second switch to performance finds the hardware manager up and only enables DPM.
    ASSERT_TRUE(smu->SetGavrelMode(1));
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x7, 0xE, 0xD, 0x27}));
}

} // namespace
} // namespace hvx::test
