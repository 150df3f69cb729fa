// The Tarsa2x Prys, PACE and trusted-application controls, and the getters of the further controls on
// every chip of the family.
#include "chips/Tarsa21SimMachine.h"

#include "access/SettingsRegistry.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "chips/tarsa2x/Tarsa21PaceControl.h"
#include "chips/tarsa2x/Tarsa21PrysControl.h"
#include "chips/tarsa2x/Tarsa2xLateControls.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "chips/tarsa2x/Tarsa2xTaControl.h"
#include "controls/PCIEMarginControl.h"
#include "device/ROCaptureChips.h"
#include "kmd/KMDInterface.h"
#include "kmd/MicroEngineInterface.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;

class FakeKmd : public CKMDInterface {
public:
    FakeKmd() : CKMDInterface(nullptr) {}
    bool PrysInit() override { return true; }
    bool ControlGcClockGating(bool enable) override
    {
        gating.push_back(enable);
        return answer;
    }
    CSmuInterface* GetSmuInterface() override { return nullptr; }
    std::vector<bool> gating;
    bool answer = true;
};

class CountingPrys : public CTarsa21PrysControl {
public:
    CountingPrys(CTarsa21GraphicsDevice* device, CKMDInterface* kmd) : CTarsa21PrysControl(device, 0), m_kmd(kmd) {}
    CKMDInterface* FetchKMDInterface() override
    {
        ++fetches;
        return m_kmd;
    }
    int fetches = 0;

private:
    CKMDInterface* m_kmd;
};

class Tarsa21Features : public DeviceModelTest {
protected:
    void build(std::uint16_t deviceId = kTarsa21Id, std::uint32_t fuses = 0)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_gpu.smn->reg(0x038101C0).value(fuses);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_gpu.testMailbox->clearLog();
    }
    // Occurrences of the text in the log written since the mark.
    std::size_t countSince(std::size_t mark, const std::string& text)
    {
        const std::string all = log();
        std::size_t n = 0;
        for (auto at = all.find(text, std::min(mark, all.size())); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_gpu.testMailbox->log())
            ids.push_back(m.id);
        return ids;
    }
    void TearDown() override
    {
        Tarsa2xLateControlMakers() = Tarsa2xLateControls{};
        if (!m_oldCwd.empty())
            (void)::chdir(m_oldCwd.c_str());
        DeviceModelTest::TearDown();
    }
    void inTempDirectory()
    {
        m_oldCwd.resize(4096);
        ASSERT_NE(::getcwd(m_oldCwd.data(), m_oldCwd.size()), nullptr);
        m_oldCwd.resize(std::strlen(m_oldCwd.c_str()));
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    }
    SimTarsa21 m_gpu;
    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_fw;
    CTarsa21GraphicsDevice* m_device = nullptr;
    TempDir m_work;
    std::string m_oldCwd;
};

TEST_F(Tarsa21Features, PrysTakesTheInterfaceOnceAndPassesTheLowByte)
{
    build();
    FakeKmd kmd;
    CountingPrys prys(m_device, &kmd);
    EXPECT_EQ(prys.ControlClockGating(1), 1u);
    EXPECT_EQ(prys.ControlClockGating(static_cast<std::uint8_t>(0x100)), 1u);
    EXPECT_EQ(prys.InitHardware(0), 1u);
    EXPECT_EQ(prys.fetches, 1);
    EXPECT_EQ(kmd.gating, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged("CTarsa21PrysControl::ControlClockGating() - ControlGcClockGating  success"));
    kmd.answer = false;
    EXPECT_EQ(prys.ControlClockGating(1), 0u);
    EXPECT_TRUE(logged("CTarsa21PrysControl::ControlClockGating() - ControlGcClockGating  failed"));

    CountingPrys without(m_device, nullptr);
    EXPECT_EQ(without.ControlClockGating(1), 0u);
    EXPECT_EQ(without.InitHardware(1), 0u);
    EXPECT_EQ(without.fetches, 2) << "a missing interface is asked again";
    EXPECT_TRUE(logged("CTarsa21PrysControl::ControlClockGating() -Couldn't get KMDInterface handle."));
}

TEST_F(Tarsa21Features, PaceTableMovesThroughTheFirmwaresArea)
{
    build();
    auto* pace = dynamic_cast<CTarsa21PaceControl*>(m_device->GetPaceControl());
    ASSERT_NE(pace, nullptr);
    EXPECT_EQ(m_device->GetPaceControl(), pace);
    EXPECT_EQ(countLogged("== Tarsa21 PACE data Control =="), 1u);
    std::uint32_t entries = 0, bytes = 0;
    EXPECT_FALSE(pace->GetPaceDataSize(&entries, nullptr));
    EXPECT_EQ(entries, 0u);
    ASSERT_TRUE(pace->GetPaceDataSize(&entries, &bytes));
    EXPECT_EQ(entries, 16u);
    EXPECT_EQ(bytes, 64u);

    std::vector<std::uint8_t> written(64);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(pace->SetPaceData(64, written.data()));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{7, 8, 10}));
    EXPECT_EQ(m_gpu.testMailbox->log().back().inputs.at(0), 10u);
    ASSERT_GE(m_fw->table(10).size(), 64u);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), m_fw->table(10).begin()));
    EXPECT_TRUE(logged("PACE Tata table transferred from memory to SMU FW."));

    m_fw->table(10).assign(64, 0x5A);
    std::vector<std::uint8_t> read(64, 0);
    m_gpu.testMailbox->clearLog();
    ASSERT_TRUE(pace->GetPaceData(64, read.data()));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{9})) << "the address is asked only once";
    EXPECT_EQ(read, std::vector<std::uint8_t>(64, 0x5A));

    struct Size {
        std::uint32_t size;
        const char* line;
    } sizes[] = {{0, "(data_size = 0)."}, {63, "(data_size = 63)."}, {65, "(data_size = 65)."}};
    for (const auto& s : sizes) {
        EXPECT_FALSE(pace->GetPaceData(s.size, read.data()));
        EXPECT_TRUE(logged(s.line)) << s.line;
        EXPECT_FALSE(pace->SetPaceData(s.size, read.data()));
    }
    EXPECT_FALSE(pace->TransferPaceData(2, read.data()));
    EXPECT_TRUE(logged("CTarsa21SMUPMControl::TransferPaceData() - unknown operation requested."));
}

TEST_F(Tarsa21Features, PaceRefusesAFailedOrEmptyTableAddress)
{
    struct Row {
        std::function<void(MailboxResponder&)> setUp;
    };
    const Row rows[] = {
        {[](MailboxResponder& m) { m.reply(0x8, mb::kFailed); }},
        {[](MailboxResponder& m) {
             m.reply(0x7, 1, {0});
             m.reply(0x8, 1, {0});
         }},
        {[](MailboxResponder& m) {
             m.reply(0x7, 1, {0xFFFFFFFF});
             m.reply(0x8, 1, {0xFFFFFFFF});
         }},
    };
    for (const auto& row : rows) {
        restart();
        build();
        row.setUp(*m_gpu.testMailbox);
        CTarsa21PaceControl pace(m_device);
        std::uint64_t offset = 0;
        EXPECT_FALSE(pace.GetPaceStartAddress(&offset));
        EXPECT_EQ(offset, ~0ull);
        std::uint8_t buffer[64] = {};
        EXPECT_FALSE(pace.SetPaceData(64, buffer));
        EXPECT_FALSE(pace.IsInitialized());
        EXPECT_TRUE(logged("Can't get/set PACE Data table start address from/to SMC ."));
    }
}

// A micro-engine interface standing in for the security processor's trusted-application service.
class TaService : public CMicroEngineInterface {
public:
    TaService() : CMicroEngineInterface(nullptr, nullptr) {}
    bool LoadFirmwareConfig(const char*) override { return true; }
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t*, std::uint32_t size, std::uint32_t* session) override
    {
        loads.push_back(size);
        *session = 0x33;
        return loadAnswer;
    }
    bool UnloadTrustedApplication(std::uint32_t session) override
    {
        unloads.push_back(session);
        return true;
    }
    bool InvokeTrustedApplicationCommand(std::uint32_t session, std::uint32_t command) override
    {
        invokes.push_back({session, command});
        if (onInvoke)
            onInvoke();
        return invokeAnswer;
    }
    std::vector<std::uint32_t> loads, unloads;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> invokes;
    std::function<void()> onInvoke;
    bool loadAnswer = true;
    bool invokeAnswer = true;
};

class MicroEngineOver : public CTarsa21MicroEngineControl {
public:
    MicroEngineOver(CTarsa21GraphicsDevice* device, CMicroEngineInterface* iface)
        : CTarsa21MicroEngineControl(device, iface)
    {
    }
};

TEST_F(Tarsa21Features, TrustedApplicationNeedsASecuredPartAndItsImage)
{
    // Fuse bit 19 marks a secured part; the trusted application runs only there.
    struct Row {
        std::uint32_t fuses;
        bool secured;
    } rows[] = {{0, false}, {0x00080000, true}};
    for (const auto& row : rows) {
        restart();
        build(kTarsa21Id, row.fuses);
        const std::size_t mark = log().size();
        inTempDirectory();
        auto* ta = dynamic_cast<CTarsa2xTaControl*>(m_device->GetTaControl());
        ASSERT_NE(ta, nullptr);
        EXPECT_EQ(countSince(mark, "== TARSA21 TA Control =="), 1u);
        EXPECT_EQ(ta->IsSupported(), row.secured);
        // No image file beside the tool: nothing is loaded.
        EXPECT_FALSE(ta->LoadOSKNPTa());
        EXPECT_EQ(countSince(mark, "LoadOSKNPTa: Failed to load NP TA image TA_DIAG_NP_BIN_QN21.bin"),
                  row.secured ? 1u : 0u);
        EXPECT_FALSE(ta->OSKNPTaRegUnroll());
        EXPECT_FALSE(ta->OSKInvokeCommand(1));
        EXPECT_FALSE(ta->UnloadOSKNPTa());
        (void)::chdir(m_oldCwd.c_str());
        m_oldCwd.clear();
    }
}

TEST_F(Tarsa21Features, TrustedApplicationImageMustHaveItsExactSize)
{
    build(kTarsa21Id, 0x00080000);
    inTempDirectory();
    TaService service;
    MicroEngineOver engines(m_device, &service);
    struct Row {
        std::size_t size;
        bool loads;
    } rows[] = {{0x30FF, false}, {0x3101, false}, {0x3100, true}};
    for (const auto& row : rows) {
        writeFile(m_work.file("TA_DIAG_NP_BIN_QN21.bin"), std::string(row.size, 'x'));
        CTarsa2xTaControl ta(m_device, &engines);
        EXPECT_EQ(ta.LoadOSKNPTa(), row.loads) << row.size;
        EXPECT_EQ(ta.IsLoaded(), row.loads);
    }
    EXPECT_EQ(service.loads, (std::vector<std::uint32_t>{0x3100}));
    EXPECT_EQ(countLogged("LoadOSKNPTa: Failed to load NP TA image TA_DIAG_NP_BIN_QN21.bin (expected 12544 bytes)"), 2u);
    EXPECT_EQ(readFile(m_work.file("testSystemCfg.txt")), "KEYDB=1\n");
    service.loadAnswer = false;
    CTarsa2xTaControl refused(m_device, &engines);
    EXPECT_FALSE(refused.LoadOSKNPTa());
    EXPECT_TRUE(logged("LoadOSKNPTa: Failed to load NP TA\n") || logged("LoadOSKNPTa: Failed to load NP TA"));
}

TEST_F(Tarsa21Features, RegisterUnrollSucceedsOnlyOnItsSuccessStatus)
{
    build(kTarsa21Id, 0x00080000);
    inTempDirectory();
    writeFile(m_work.file("TA_DIAG_NP_BIN_QN21.bin"), std::string(0x3100, 'x'));
    TaService service;
    MicroEngineOver engines(m_device, &service);
    CTarsa2xTaControl ta(m_device, &engines);
    EXPECT_FALSE(ta.OSKNPTaRegUnroll()) << "not loaded";
    EXPECT_TRUE(service.invokes.empty());
    ASSERT_TRUE(ta.LoadOSKNPTa());
    EXPECT_EQ(ta.GetSessionHandle(), 0x33u);
    const std::uint64_t at = ta.GetCommandBufferOffset();
    std::uint32_t answer = 0;
    std::uint32_t commandSeen = 0;
    service.onInvoke = [&] {
        m_device->MemRead(at, &commandSeen, 4, 4);
        m_device->MemWrite(at + 8, &answer, 4, 4);
    };
    struct Row {
        std::uint32_t status;
        bool invoke;
        bool result;
        const char* line;
    } rows[] = {
        {0, true, false, "STATUS = DIAG_NP_TA_STATUS__SUCCESS"},
        {4, true, false, "STATUS = DIAG_NP_TA_STATUS__REG_UNROLL_GENERAL_FAILURE"},
        {255, false, false, "OSKInvokeCommand: Failed to invoke TA command through VESTREL: m_sessionHandle  51"},
        {255, true, true, "OSKInvokeCommand: Success to invoke TA command : m_sessionHandle  51"},
    };
    for (const auto& row : rows) {
        answer = row.status;
        service.invokeAnswer = row.invoke;
        commandSeen = 0;
        EXPECT_EQ(ta.OSKNPTaRegUnroll(), row.result) << row.line;
        EXPECT_EQ(ta.IsRegUnrollDone(), row.result) << row.line;
        EXPECT_EQ(commandSeen, 1u);
        EXPECT_TRUE(logged(row.line)) << row.line;
    }
    EXPECT_EQ(service.invokes.back(), std::make_pair(0x33u, 1u));
    // A successful unload ends the session: nothing is sent to it afterwards.
    ASSERT_TRUE(ta.UnloadOSKNPTa());
    EXPECT_EQ(service.unloads, (std::vector<std::uint32_t>{0x33}));
    EXPECT_FALSE(ta.IsLoaded());
    EXPECT_EQ(ta.GetSessionHandle(), 0u);
    const auto invokes = service.invokes.size();
    EXPECT_FALSE(ta.OSKInvokeCommand(1));
    EXPECT_FALSE(ta.UnloadOSKNPTa());
    EXPECT_EQ(service.invokes.size(), invokes);
    EXPECT_TRUE(ta.DumpFbBuffer(at, 0x100000));
    EXPECT_EQ(countLogged("Index 0x"), 1024u);
}

TEST_F(Tarsa21Features, DiagnosticStatusNames)
{
    build();
    struct Row {
        std::uint32_t status;
        const char* name;
    } rows[] = {
        {0, "DIAG_NP_TA_STATUS__SUCCESS"},
        {4, "DIAG_NP_TA_STATUS__REG_UNROLL_GENERAL_FAILURE"},
        {13, "DIAG_NP_TA_STATUS__TEST_SERVICE_API_FAILURE"},
        {251, "DIAG_NP_TA_STATUS__TEST_SUCCESS"},
        {255, "DIAG_NP_TA_STATUS__REG_UNROLL_SUCCESS"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(CTarsa2xTaControl::DiagStatusName(row.status), row.name);
    EXPECT_EQ(CTarsa2xTaControl::DiagStatusName(14), nullptr);
    EXPECT_EQ(CTarsa2xTaControl::DiagStatusName(250), nullptr);
    CTarsa2xTaControl ta(m_device);
    ta.LogDiagStatus(255);
    ta.LogDiagStatus(14);
    EXPECT_TRUE(logged("STATUS = DIAG_NP_TA_STATUS__REG_UNROLL_SUCCESS"));
    EXPECT_TRUE(logged("STATUS = UNKNOWN ERROR"));
}

// Later controls answer null until their makers are set (the ring-oscillator capture is built in); the
// rows log their headings and chip lines.
TEST_F(Tarsa21Features, GettersOnEveryChip)
{
    struct Chip {
        std::uint16_t id;
        const char* roLine;
        bool qolt;
        const char* roList; // the ring-oscillator control's instance list names the chip's class
    } chips[] = {
        {kTarsa21Id, "== Tarsa21 RO Capture Control ==", true, "tarsa21_ro_list.csv"},
        {kTarsa22Id, "== Tarsa22 RO Capture Control ==", true, "tarsa22_ro_list.csv"},
        {kTarsa23Id, "== Tarsa23 RO Capture Control ==", false, "tarsa23_ro_list.csv"},
        {kTarsa24Id, "== Tarsa24 RO Capture Control ==", true, "tarsa24_ro_list.csv"},
    };
    for (const auto& chip : chips) {
        restart();
        build(chip.id);
        const std::size_t mark = log().size();
        auto countLogged = [&](const char* text) { return countSince(mark, text); };
        SCOPED_TRACE(chip.roLine);
        EXPECT_NE(dynamic_cast<CTarsa21MicroEngineControl*>(m_device->GetMicroEngineControl()), nullptr);
        EXPECT_NE(dynamic_cast<CTarsa21PrysControl*>(m_device->GetPrysControl()), nullptr);
        EXPECT_NE(dynamic_cast<CTarsa21PaceControl*>(m_device->GetPaceControl()), nullptr);
        EXPECT_NE(dynamic_cast<CTarsa2xTaControl*>(m_device->GetTaControl()), nullptr);
        CROCaptureControl* ro = m_device->GetROCaptureControl();
        ASSERT_NE(ro, nullptr);
        const char* list = dynamic_cast<CTarsa21ROCaptureControl*>(ro)   ? kROChipTarsa21.listFile
                           : dynamic_cast<CTarsa22ROCaptureControl*>(ro) ? kROChipTarsa22.listFile
                           : dynamic_cast<CTarsa23ROCaptureControl*>(ro) ? kROChipTarsa23.listFile
                           : dynamic_cast<CTarsa24ROCaptureControl*>(ro) ? kROChipTarsa24.listFile
                                                                         : "";
        EXPECT_STREQ(list, chip.roList);
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(m_device->GetROCaptureControl(), ro);
            EXPECT_EQ(m_device->GetGavrelClockControl(), nullptr);
            EXPECT_EQ(m_device->GetUSBPDControl(), nullptr);
            EXPECT_EQ(m_device->GetRegCaptureControl(), nullptr);
            EXPECT_EQ(m_device->GetResetControl(), nullptr);
            EXPECT_EQ(m_device->GetRASControl(), nullptr);
            EXPECT_EQ(m_device->GetQoltControl(), nullptr);
            EXPECT_EQ(m_device->GetQOLTMarginControl(), nullptr);
            EXPECT_NE(dynamic_cast<CTarsa21PCIEControl*>(m_device->GetPCIEControl()), nullptr);
            EXPECT_EQ(m_device->GetPCIEMarginControl(), nullptr);
        }
        EXPECT_EQ(countLogged("== Tarsa2x RO Capture Control =="), 1u);
        EXPECT_EQ(countLogged(chip.roLine), 1u);
        EXPECT_EQ(countLogged("== Tarsa21 Gavrel Clock Control =="), 1u);
        EXPECT_EQ(countLogged("Gavrel support in driver not detected. "), 1u);
        EXPECT_EQ(countLogged("== USBP PD Control =="), 1u);
        EXPECT_EQ(countLogged("== Tarsa21 Reset Control =="), 2u);
        EXPECT_EQ(countLogged("== Tarsa21 RAS Control =="), 2u);
        EXPECT_EQ(countLogged("== Tarsa21 Qolt Control =="), chip.qolt ? 1u : 0u);
        EXPECT_EQ(countLogged("== QN21 QOLT MARGIN Control =="), chip.qolt ? 1u : 0u);
    }
}

struct TestQolt {
    static int made;
    static int setups;
    static bool succeed;
};
int TestQolt::made = 0;
int TestQolt::setups = 0;
bool TestQolt::succeed = false;

TEST_F(Tarsa21Features, AFailedQoltSetUpThrowsAndIsTriedAgain)
{
    build();
    TestQolt::made = TestQolt::setups = 0;
    TestQolt::succeed = false;
    static int token = 0;
    auto& makers = Tarsa2xLateControlMakers();
    makers.makeQoltControl = [](CTarsa21GraphicsDevice*) {
        ++TestQolt::made;
        return reinterpret_cast<CQoltControl*>(new int(++token));
    };
    makers.setupQoltControl = [](CQoltControl*) {
        ++TestQolt::setups;
        return TestQolt::succeed;
    };
    makers.deleteQoltControl = [](CQoltControl* control) { delete reinterpret_cast<int*>(control); };
    try {
        m_device->GetQoltControl();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Qolt Setup failed ");
    }
    TestQolt::succeed = true;
    CQoltControl* control = m_device->GetQoltControl();
    EXPECT_NE(control, nullptr);
    EXPECT_EQ(m_device->GetQoltControl(), control);
    EXPECT_EQ(TestQolt::made, 2);
    EXPECT_EQ(TestQolt::setups, 2);
    EXPECT_EQ(countLogged("== Tarsa21 Qolt Control =="), 2u);
}

class FailingMargin : public CPCIEMarginControl {
public:
    bool Init() override { return false; }
    bool GetPortCount(std::uint64_t*) override { return false; }
    bool GetPortDetails(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    std::int32_t MarginPort(std::uint8_t, std::uint8_t, std::uint32_t, const char*, std::int32_t) override
    {
        return -1;
    }
};

TEST_F(Tarsa21Features, AMarginControlWhoseInitFailsIsDropped)
{
    build();
    static int made = 0;
    made = 0;
    Tarsa2xLateControlMakers().makePCIEMarginControl = [](CTarsa21GraphicsDevice* device) -> CPCIEMarginControl* {
        ++made;
        (void)device;
        return new FailingMargin();
    };
    EXPECT_EQ(m_device->GetPCIEMarginControl(), nullptr);
    EXPECT_EQ(m_device->GetPCIEMarginControl(), nullptr);
    EXPECT_EQ(made, 1);
}

} // namespace
} // namespace hvx::test
