// Shared set-up of the PCI tests: a simulated machine built per test, fresh process-wide objects, the
// tool log captured in a scratch directory, and helpers that write capability chains into images.
#pragma once

#include "access/HWService.h"
#include "access/ToolLog.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace hvx::test::pci {

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::BarKind;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::PciFunction;
using hvx::platform::sim::TraceFilter;

inline void ResetProcessObjects()
{
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
}

class PciSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
        CToolLog::Instance().SetLevel(4);
        m_builder.platformDevice();
        m_builder.cpus(hvx::platform::sim::CpuSpec{});
        m_builder.msrDevice(true);
    }
    void TearDown() override
    {
        ResetProcessObjects();
        hvx::platform::Platform::install(nullptr);
        CToolLog::ResetForTests();
    }

    // Builds and installs the machine composed on m_builder so far.
    void Install()
    {
        m_machine = m_builder.build();
        hvx::platform::Platform::install(m_machine);
        ResetProcessObjects();
    }

    PciFunction& Fn(unsigned bus, unsigned device, unsigned function, unsigned segment = 0)
    {
        return m_builder.pci(segment, bus, device, function);
    }

    std::string Log()
    {
        CToolLog::Instance().Flush();
        return readFile(m_dir.file("TOOL.LOG"));
    }

    hvx::platform::sim::AccessTrace& Trace() { return m_machine->trace(); }
    static std::uint64_t At(unsigned bus, unsigned device, unsigned function, unsigned offset, unsigned segment = 0)
    {
        return hvx::platform::sim::configTraceAddress(segment, bus, device, function, offset);
    }
    std::size_t Writes(unsigned bus, unsigned device, unsigned function, unsigned offset)
    {
        return Trace().count(TraceFilter().kind(AccessKind::Config).at(At(bus, device, function, offset)).writes());
    }
    std::size_t WritesToFunction(unsigned bus, unsigned device, unsigned function)
    {
        return Trace().count(TraceFilter()
                                 .kind(AccessKind::Config)
                                 .range(At(bus, device, function, 0), At(bus, device, function, 0xFFF))
                                 .writes());
    }

    TempDir m_dir;
    MachineBuilder m_builder;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
};

// Capability chain writers: each places one structure and links it behind `previous` (0: the list head).
inline void Cap(PciFunction& f, unsigned offset, unsigned id, unsigned next)
{
    f.set8(offset, static_cast<std::uint8_t>(id));
    f.set8(offset + 1, static_cast<std::uint8_t>(next));
}
inline void CapList(PciFunction& f, unsigned first)
{
    f.set16(0x06, static_cast<std::uint16_t>(f.raw16(0x06) | 0x10));
    f.set8(0x34, static_cast<std::uint8_t>(first));
}
inline void ExtCap(PciFunction& f, unsigned offset, unsigned id, unsigned next, unsigned version = 1)
{
    f.set32(offset, static_cast<std::uint32_t>(id | version << 16 | next << 20));
}

// A PCI Express capability of the given device/port type at offset.
inline void PcieCap(PciFunction& f, unsigned offset, unsigned next, unsigned portType)
{
    Cap(f, offset, 0x10, next);
    f.set16(offset + 2, static_cast<std::uint16_t>(2 | portType << 4));
}

} // namespace hvx::test::pci
