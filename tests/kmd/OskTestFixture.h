// The security-processor loader tests' machine: a Tarsa21 with the simulated firmware engine, an OSK
// loader and a load helper handing out synthetic boot items.
#pragma once

#include "KmdTestFixture.h"
#include "access/ToolLog.h"
#include "kmd/FirmwareDescriptor.h"
#include "kmd/MemManager.h"
#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/Osk11AutoLoad.h"
#include "platform/sim/Machine.h"
#include "platform/sim/models/OskEngineModel.h"

#include <map>
#include <sstream>

namespace hvx::test {

using hvx::platform::sim::OskEngine;
namespace sim = hvx::platform::sim;

constexpr std::uint32_t kOsk = 0x16000;
constexpr std::uint32_t reg(std::uint32_t n)
{
    return kOsk + 0x40 + n;
}

// A load helper handing out synthetic boot items; per item the getter's answer can be changed.
class SyntheticHelper : public CMicrocodeLoadHelper {
public:
    SyntheticHelper(CKMDDev* device, int family) : CMicrocodeLoadHelper(device), m_family(family) {}
    const std::uint8_t* item(std::uint32_t type, std::uint32_t size = 0x400)
    {
        if (auto found = m_overrides.find(type); found != m_overrides.end())
            return found->second.data();
        return kmd::BuiltInImage(m_family, kmd::ImageKind::BootItem, type, size, "item");
    }
    bool GetTocImage(const std::uint8_t** image, std::uint32_t* size) override
    {
        *size = tocSize;
        *image = item(80010, tocSize);
        return true;
    }
    bool GetSosImage(const std::uint8_t** image, std::uint32_t* size) override { return give(2, image, size); }
    bool GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size) override { return give(1, image, size); }
    bool GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size) override
    {
        return give(40000, image, size);
    }
    int GetSplTableImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80000, i, s); }
    int GetSocDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80001, i, s); }
    int GetIntfDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80002, i, s); }
    int GetDbgDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80003, i, s); }
    int GetRasDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80004, i, s); }
    int GetHadDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80005, i, s); }
    int GetIpKeyMgrDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80006, i, s); }
    int GetSpdmDrvImage(const std::uint8_t** i, std::uint32_t* s) override { return optional(80007, i, s); }
    bool ProgramSriovRegister() override { return true; }
    std::uint32_t SaveDisplayState() override
    {
        calls.push_back("save");
        return 0;
    }
    std::uint32_t RestoreDisplayState() override
    {
        calls.push_back("restore");
        return 0;
    }
    void PreAutoLoad() override { calls.push_back("preautoload"); }
    std::uint32_t LoadSdmaLite() override
    {
        calls.push_back("sdmalite");
        return 1;
    }

    std::map<std::uint32_t, int> answers; // optional items: 0 give, -2 absent, other error (default -2)
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_overrides;
    std::vector<std::string> calls;
    std::uint32_t tocSize = 0x800;

private:
    bool give(std::uint32_t type, const std::uint8_t** image, std::uint32_t* size)
    {
        *size = m_overrides.count(type) ? static_cast<std::uint32_t>(m_overrides[type].size()) : 0x400;
        *image = item(type);
        return true;
    }
    int optional(std::uint32_t type, const std::uint8_t** image, std::uint32_t* size)
    {
        const int answer = answers.count(type) ? answers[type] : -2;
        if (answer == 0)
            give(type, image, size);
        return answer;
    }
    int m_family;
};

class OskLoaderTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        kmd::SetStdOutForTests(&m_stdout);
    }
    // A Tarsa21 (family code 3) with the firmware engine; the OSK loader and helper ready.
    void make(sim::OskEngineSpec engineSpec = sim::OskEngineSpec(), std::uint16_t deviceId = 0x73AF,
              KmdDeviceContext* ctx = nullptr, std::uint8_t revision = 0xC1)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.revision = revision;
        m_gpu = addGpu(spec);
        m_engine = sim::addOskEngine(m_gpu, spec, engineSpec);
        install();
        CToolLog::Instance().SetLevel(4);
        KmdDeviceContext c = ctx ? *ctx : context();
        m_device = createDevice(c);
        ASSERT_NE(m_device, nullptr);
        m_helper = std::make_unique<SyntheticHelper>(m_device, m_device->GetFamilyCode());
        m_osk = std::make_unique<COSK11AutoLoad>(m_device, m_device->GetHwIpTable(), m_helper.get(), true);
        ASSERT_TRUE(m_osk->Initialize());
    }
    std::uint64_t now() { return m_machine->virtualClock().now(); }
    FbBlockRecord block(std::uint32_t id)
    {
        FbBlockRecord r;
        EXPECT_TRUE(m_device->GetMemManager()->GetAllocationInfo(id, r));
        return r;
    }
    OskFirmwareEntry image(osk_firmware_id id, std::uint32_t bytes = 0x1000)
    {
        OskFirmwareEntry e;
        e.firmwareId = id;
        e.imageBytes = bytes;
        e.image = kmd::BuiltInImage(m_device->GetFamilyCode(), kmd::ImageKind::MicroEngine, static_cast<std::uint32_t>(id),
                                    bytes, "engine");
        return e;
    }

    BringupGpu m_gpu;
    std::shared_ptr<OskEngine> m_engine;
    CKMDDev* m_device = nullptr;
    std::unique_ptr<SyntheticHelper> m_helper;
    std::unique_ptr<COSK11AutoLoad> m_osk;
    std::ostringstream m_stdout;
};

} // namespace hvx::test
