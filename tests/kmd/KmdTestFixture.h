// A fresh simulated machine per bring-up library test, with one bring-up GPU and every process-wide
// object of the library reset around the test.
#pragma once

#include "KmdTestDoubles.h"
#include "access/ChipsetTestFixture.h"
#include "kmd/Brundle.h"
#include "kmd/HwAccess.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/loaders/DeviceTopology.h"
#include "kmd/loaders/HwIpTable.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/sim/models/BringupGpu.h"

#include <memory>

namespace hvx::test {

using hvx::platform::sim::BringupGpu;
using hvx::platform::sim::BringupGpuSpec;
using hvx::platform::sim::MachineBuilder;

class KmdTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        resetKmd();
        ChipsetTest::SetUp();
        m_builder.platformDevice();
        m_builder.cpus(hvx::platform::sim::CpuSpec{});
        m_builder.msrDevice(true);
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        kmd::SetFirmwareDirectoryForTests(m_firmware.path());
    }
    void TearDown() override
    {
        resetKmd();
        ChipsetTest::TearDown();
    }
    void resetKmd()
    {
        CBRUNDLE::ResetForTests();
        HwIpTable::InstallTableForTests({});
        kmd::SetLockHookForTests(nullptr);
        kmd::SetStdOutForTests(nullptr);
        kmd::SetFirmwareDirectoryForTests("");
        SetBranoxRunCommandTable(nullptr);
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        ChipsetTest::resetAll();
    }
    BringupGpu addGpu(BringupGpuSpec spec = BringupGpuSpec())
    {
        if (spec.vbiosImage.empty())
            spec.vbiosImage = buildFakeVbiosImage();
        m_image = spec.vbiosImage;
        m_spec = spec;
        return hvx::platform::sim::addBringupGpu(m_builder, spec);
    }
    void install() { SimulatedPciTest::install(m_builder); }
    // The context a graphics device class fills for the GPU added last.
    KmdDeviceContext context() const { return contextOf(m_spec); }
    KmdDeviceContext contextOf(const BringupGpuSpec& spec) const
    {
        KmdDeviceContext c;
        c.vbiosImage = m_image.data();
        c.externalRev = spec.revision;
        c.regApertureSize = static_cast<std::uint32_t>(spec.registerSize);
        c.regBaseAddress = spec.registerBase;
        c.memBaseAddress = spec.fbBase;
        c.memAperSize = spec.fbBarSize;
        return c;
    }
    KmdPciAddress address() const
    {
        KmdPciAddress a;
        a.segment = m_spec.segment;
        a.bus = m_spec.bus;
        a.device = m_spec.device;
        a.function = m_spec.function;
        return a;
    }
    // Creates the device of the GPU added last through the front; null on failure.
    CKMDDev* createDevice(const KmdDeviceContext& c, std::uint64_t* handleOut = nullptr)
    {
        std::uint64_t handle = ~0ull;
        if (!CBRUNDLE::GetInstance().CreateDeviceAtAddress(address(), c, handle))
            return nullptr;
        if (handleOut)
            *handleOut = handle;
        return CBRUNDLE::GetInstance().GetDevice(handle);
    }
    CKMDDev* createDevice() { return createDevice(context()); }

    MachineBuilder m_builder;
    BringupGpuSpec m_spec;
    std::vector<std::uint8_t> m_image;
    TempDir m_firmware;
};

} // namespace hvx::test
