// The demo machine's links and ASPM entries as the PCIe pages build them, checked from outside by the
// real lspci decoding the configuration images after the operations.
#include "LinksFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "links/ASPMDeviceList.h"
#include "links/ASPMRootPorts.h"
#include "links/ASPMSwitchSB.h"
#include "links/EPLinks.h"
#include "links/LinkFactories.h"
#include "links/RCGFXLink.h"
#include "links/SWGFXLinks.h"
#include "platform/sim/PciModel.h"

#include <typeinfo>

#include <sys/wait.h>
#include <unistd.h>

namespace hvx::test {
namespace {

// Runs argv without a shell; its standard output.
std::string run(const std::vector<std::string>& argv)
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

class DemoMachineTest : public LinksTest {
protected:
    void SetUp() override
    {
        LinksTest::SetUp();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        // A bus scan finds the root port 00:01.1 only behind a function 0 of its device.
        if (!m_builder.machine().pciFunction(0, 0, 1, 0))
            m_builder.pci(0, 0, 1, 0).ids(0x1022, 0x1482).classCode(0x060000).set8(0x0E, 0x80);
        install();
        m_manager = &vestrel::CPCIDeviceManager::Instance();
        m_manager->DetectDevices();
    }
    vestrel::CPCIDevice* at(unsigned bus, unsigned dev, unsigned f) { return m_manager->GetDevice(0, bus, dev, f); }
    // lspci -vvv of one function's image as it stands.
    std::string lspci(unsigned bus, unsigned dev, unsigned f)
    {
        const std::string path = m_dumps.file("dump" + std::to_string(bus) + std::to_string(dev) + std::to_string(f));
        char header[32];
        std::snprintf(header, sizeof header, "%02x:%02x.%u Device", bus, dev, f);
        writeFile(path, hvx::platform::sim::formatConfigDump(fn(bus, dev, f).image(), 4096, header));
        return run({"/usr/bin/lspci", "-F", path, "-vvv"});
    }
    vestrel::CPCIDeviceManager* m_manager = nullptr;
    TempDir m_dumps;
};

TEST_F(DemoMachineTest, PagesFindTheRootPortTheSwitchAndTheGpu)
{
    CRCFactory rc;
    std::unique_ptr<CPCIELink> root(rc.CreatePCIELink(at(0, 1, 1)));
    std::unique_ptr<CPCIELink> up(rc.CreatePCIELink(at(1, 0, 0)));
    std::unique_ptr<CPCIELink> down(rc.CreatePCIELink(at(2, 0, 0)));
    ASSERT_TRUE(root && up && down);
    char name[72];
    root->GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "ELN RC");
    up->GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "SW UP (EP GFX 3:0:0)");
    EXPECT_NE(dynamic_cast<CSWGFXPelm20*>(up.get()), nullptr);
    EXPECT_FALSE(down->IsLinkSupported());
    int speed = -1;
    ASSERT_TRUE(root->GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 3);
    EXPECT_EQ(root->GetPCIELinkWidth(), 6);
    ASSERT_TRUE(up->GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 3);

    // Both graphics cards: the Tarsa21 first, then the Tarsa23 behind the second root port.
    CELNDG_DeviceList list;
    ASSERT_EQ(list.GetCount(), 2u);
    DeviceRecord* record = nullptr;
    ASSERT_TRUE(list.GetDevice(0, &record));
    CELNDG_ResourceAccess access(*record);
    CEPGFXFactory ep;
    std::unique_ptr<CPCIELink> gpu(ep.CreatePCIELink(at(3, 0, 0), record, &access));
    EXPECT_NE(dynamic_cast<CEPGFXTorvik1*>(gpu.get()), nullptr);

    CASPMDeviceList aspm;
    aspm.AddGfxDevice(&access);
    aspm.DetectASPMDevices();
    // In bus order: the four root ports (the second leads to the Tarsa23, the third to the two-function
    // network card, the fourth to the legacy endpoint), the graphics card's switch, then the endpoints as
    // plain entries (only the first card was added as the graphics device); the network card's second
    // function is not a link of its own.
    struct Row {
        std::uint8_t bus, devfn;
        const std::type_info& type;
        bool l0s, l1, l11, l12;
    };
    const Row rows[] = {
        {0, 0x09, typeid(CASPM_ELN_RC_YENNICK), true, true, false, false},
        {0, 0x0A, typeid(CASPM_ELN_RC_YENNICK), true, true, false, false},
        {0, 0x0B, typeid(CASPM_ELN_RC_YENNICK), true, true, true, true},
        {0, 0x0C, typeid(CASPM_ELN_RC_YENNICK), true, true, false, false},
        {1, 0x00, typeid(CASPM_ELN_SW_GFX), true, true, false, false},
        {4, 0x00, typeid(CASPMGeneric), true, true, false, false},
        {5, 0x00, typeid(CASPMGeneric), true, true, true, true},
        {6, 0x00, typeid(CASPMGeneric), true, false, false, false},
    };
    ASSERT_EQ(aspm.GetCount(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        CASPMBase* entry = nullptr;
        ASSERT_TRUE(aspm.GetDevice(static_cast<int>(i), &entry));
        EXPECT_EQ(typeid(*entry), rows[i].type);
        EXPECT_EQ(entry->m_nBus, rows[i].bus);
        EXPECT_EQ(entry->m_nDevFn, rows[i].devfn);
        if (rows[i].type == typeid(CASPMGeneric)) {
            EXPECT_EQ(entry->IsASPML0sSupported(), rows[i].l0s);
            EXPECT_EQ(entry->IsASPML1Supported(), rows[i].l1);
            EXPECT_EQ(entry->IsASPML11Supported(), rows[i].l11);
            EXPECT_EQ(entry->IsASPML12Supported(), rows[i].l12);
        }
    }
}

TEST_F(DemoMachineTest, LspciDecodesWhatTheObjectsReportAfterTheirOperations)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    CRCGFXLink root(at(0, 1, 1));
    LinkOptions options = root.m_Options;
    options.bUseRetrain = false;
    options.bUseTargetSpeedOverride = true;
    ASSERT_TRUE(root.SetPCIELinkSpeed(1, &options));
    int speed = -1;
    ASSERT_TRUE(root.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 1);
    root.SetTargetLinkSpeed(2);

    CASPMGeneric rootAspm(at(0, 1, 1));
    rootAspm.SetASPML1Enable(true);
    CASPM_ELN_SW_GFX upAspm(at(1, 0, 0));
    upAspm.SetASPML0sEnable(true);
    EXPECT_TRUE(upAspm.SetASPML12Enable(true));
    EXPECT_TRUE(upAspm.IsASPML12Enabled());
    EXPECT_FALSE(upAspm.IsASPML11Enabled());

    const std::string port = lspci(0, 1, 1);
    EXPECT_NE(port.find("LnkSta:\tSpeed 5GT/s"), std::string::npos) << port;
    EXPECT_NE(port.find("Width x16"), std::string::npos) << port;
    EXPECT_NE(port.find("LnkCtl2: Target Link Speed: 8GT/s"), std::string::npos) << port;
    EXPECT_NE(port.find("LnkCtl:\tASPM L1 Enabled"), std::string::npos) << port;
    const std::string up = lspci(1, 0, 0);
    EXPECT_NE(up.find("LnkCtl:\tASPM L0s Enabled"), std::string::npos) << up;
    EXPECT_NE(up.find("L1SubCtl1: PCI-PM_L1.2- PCI-PM_L1.1- ASPM_L1.2+ ASPM_L1.1-"), std::string::npos) << up;
    EXPECT_NE(up.find("LnkSta:\tSpeed 5GT/s"), std::string::npos) << up;
}

} // namespace
} // namespace hvx::test
