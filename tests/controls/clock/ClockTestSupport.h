// Fixtures of the clock-IP tests: a simulated clock block per version, the device ports onto its register
// spaces, and a factory of the version's PLL and slice objects on the same layout.
#pragma once

#include "../ControlsTestSupport.h"
#include "access/DevicePorts.h"
#include "controls/clock/Clock11.h"
#include "controls/clock/Clock12.h"
#include "controls/clock/Clock12_5.h"
#include "controls/clock/Clock13.h"
#include "controls/clock/Clock13_1.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ClockBlockModel.h"

#include <array>
#include <memory>
#include <vector>

namespace hvx::test {

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::ClockBlockModel;
using hvx::platform::sim::ClockIpVersion;
using hvx::platform::sim::ClockPllSpec;
using hvx::platform::sim::ClockSliceSpec;
using hvx::platform::sim::RegisterSpace;
using hvx::platform::sim::TraceFilter;

// A graphics device reduced to its register spaces: MMIO by dword index, SMN by byte address.
class ClockGpuPort : public hvx::access::GpuDevicePort {
public:
    ClockGpuPort(RegisterSpace& mmio, RegisterSpace& smn) : m_mmio(mmio), m_smn(smn) {}
    std::uint32_t MMRegRead32(std::uint32_t index) override { return m_mmio.read32(std::uint64_t(index) * 4); }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        m_mmio.write32(std::uint64_t(index) * 4, value);
        return true;
    }
    std::uint32_t ReadSMNReg32(std::uint32_t address) override { return m_smn.read32(address); }
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value) override { m_smn.write32(address, value); }
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return 0; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }

private:
    RegisterSpace& m_mmio;
    RegisterSpace& m_smn;
};

// A CPU die's register access: byte addresses into its SMN space; remembers the flags it was given.
class ClockCpuPort : public hvx::access::CpuDevicePort {
public:
    explicit ClockCpuPort(RegisterSpace& smn) : m_smn(smn) {}
    std::int32_t GetDeviceKind() const override { return 256; }
    std::uint32_t GetDeviceIndex() const override { return 0; }
    std::uint32_t ReadSMNReg32(std::uint32_t address, std::uint8_t flag) override
    {
        flags.push_back(flag);
        return m_smn.read32(address);
    }
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value, std::uint8_t flag) override
    {
        flags.push_back(flag);
        m_smn.write32(address, value);
    }
    std::vector<std::uint8_t> flags;

private:
    RegisterSpace& m_smn;
};

// Register layout of the test blocks (dword indexes): PLL registers 0x100 + i, AFLL registers 0x180 + j,
// slice i's block at 0x200 + 0x20 i (13.1: a = 0x400 + 0x20 i, b = 0x200 + 0x20 i, c = 0x500 + 0x20 i),
// counters at 0x2F0 + i.
constexpr std::uint32_t kPllBase = 0x100;
constexpr std::uint32_t kAfllBase = 0x180;
inline std::uint32_t sliceBase(std::size_t i)
{
    return 0x200 + 0x20 * std::uint32_t(i);
}
inline std::uint32_t sliceA(std::size_t i)
{
    return 0x400 + 0x20 * std::uint32_t(i);
}
inline std::uint32_t sliceC(std::size_t i)
{
    return 0x500 + 0x20 * std::uint32_t(i);
}
inline std::uint32_t counterOf(std::size_t i)
{
    return 0x2F0 + std::uint32_t(i);
}

// The model's description of a block of `slices` DFS slices with the given codes.
inline ClockPllSpec blockSpec(ClockIpVersion version, std::vector<std::uint32_t> codes, std::uint32_t req = 0x00001020)
{
    ClockPllSpec spec;
    spec.version = version;
    spec.reference = 10000;
    spec.req = req;
    for (unsigned i = 0; i < 15; ++i) {
        spec.regs[i] = kPllBase + i;
        spec.present[i] = true;
    }
    for (std::size_t n = 0; n < codes.size(); ++n) {
        ClockSliceSpec s;
        s.code = codes[n];
        s.counter = counterOf(n);
        s.hasCounter = true;
        if (version == ClockIpVersion::V13_1) {
            s.regs[0] = sliceA(n);
            s.present[0] = true;
            s.gate = sliceA(n) + 1;
            s.separateGate = true;
            s.divStatus = sliceA(n) + 2;
            s.separateDivStatus = true;
            for (unsigned r = 1; r < 10; ++r) {
                s.regs[r] = sliceBase(n) + r - 1;
                s.present[r] = true;
            }
        } else {
            for (unsigned r = 0; r < 10; ++r) {
                s.regs[r] = sliceBase(n) + r;
                s.present[r] = true;
            }
        }
        spec.slices.push_back(s);
    }
    return spec;
}

inline ClockIpVersion versionOf(const hvx::clock::ClockTraits& t)
{
    switch (t.ip) {
    case hvx::clock::ClockIp::V11:
        return ClockIpVersion::V11;
    case hvx::clock::ClockIp::V12:
        return ClockIpVersion::V12;
    case hvx::clock::ClockIp::V12_5:
        return ClockIpVersion::V12_5;
    case hvx::clock::ClockIp::V13:
        return ClockIpVersion::V13;
    default:
        return ClockIpVersion::V13_1;
    }
}

// One version's PLL and slices on the test layout.
template <class P> struct ClockRig {
    using Slice = typename P::Slice;
    std::unique_ptr<P> pll;
    std::vector<std::unique_ptr<Slice>> slices;

    ClockRig(hvx::clock::ClockDevice device, std::size_t count, bool bypassFromPll = false, bool smnA = false,
             bool smnB = false, bool withAfll = false, VddGfxReader vdd = {})
    {
        if constexpr (std::is_same_v<P, Clock11Pll> || std::is_same_v<P, Clock12Pll>) {
            typename P::Registers regs{};
            for (unsigned i = 0; i < 14; ++i)
                regs[i] = kPllBase + i;
            const unsigned first = std::is_same_v<P, Clock11Pll> ? 14 : 15;
            for (unsigned j = 0; j < 17; ++j)
                regs[first + j] = kAfllBase + j;
            pll = std::make_unique<P>(device, 7, regs, 10000, withAfll, vdd);
        } else {
            typename P::Registers regs{};
            for (unsigned i = 0; i < 15; ++i)
                regs[i] = kPllBase + i;
            if constexpr (std::is_same_v<P, CLOCK_13_1::Clock13_1_Pll>)
                pll = std::make_unique<P>(device, 7, regs, 10000, smnA, smnB);
            else
                pll = std::make_unique<P>(device, 7, regs, 10000);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto id = static_cast<std::uint32_t>(i);
            const std::string name = "CLK" + std::to_string(i);
            if constexpr (std::is_same_v<P, CLOCK_13_1::Clock13_1_Pll>)
                slices.push_back(std::make_unique<Slice>(
                    device, pll.get(), CLOCK_13_1::SliceRegisters{sliceA(i), sliceBase(i), sliceC(i), counterOf(i)}, id,
                    name, true, bypassFromPll, std::vector<std::uint32_t>{}));
            else if constexpr (std::is_same_v<P, Clock12_5_Pll>)
                slices.push_back(std::make_unique<Slice>(
                    device, pll.get(), ClockSliceRegisters{sliceBase(i), counterOf(i)}, id, name, bypassFromPll, true));
            else
                slices.push_back(std::make_unique<Slice>(
                    device, pll.get(), ClockSliceRegisters{sliceBase(i), counterOf(i)}, id, name, bypassFromPll));
            pll->AddDFS(slices.back().get());
        }
    }
    // SetClk with the version's extra argument false.
    bool setClk(std::size_t i, std::uint32_t target, bool clearDivider = false, bool round = true)
    {
        if constexpr (requires { slices[i]->SetClk(0u, false, false, false); })
            return slices[i]->SetClk(target, clearDivider, round, false);
        else
            return slices[i]->SetClk(target, clearDivider, round);
    }
};

// blockSpec for P's version.
template <class P> ClockPllSpec specFor(std::vector<std::uint32_t> codes, std::uint32_t req = 0x00001020)
{
    return blockSpec(versionOf(P::kTraits), std::move(codes), req);
}

// A simulated machine with an MMIO space "clk" and an SMN space "clk-smn" (the tool log captured).
class ClockSimTest : public ControlLogTest {
protected:
    void SetUp() override
    {
        ControlLogTest::SetUp();
        build();
    }
    void TearDown() override
    {
        m_port.reset();
        hvx::platform::Platform::install(nullptr);
        m_machine.reset();
        ControlLogTest::TearDown();
    }
    // A fresh machine (models attached before are gone).
    void build()
    {
        m_port.reset();
        hvx::platform::sim::MachineBuilder b;
        hvx::platform::sim::SpaceOptions mm;
        mm.name = "clk";
        mm.kind = AccessKind::Mmio;
        m_mmio = &b.space(mm);
        hvx::platform::sim::SpaceOptions sm;
        sm.name = "clk-smn";
        sm.kind = AccessKind::Smn;
        m_smn = &b.space(sm);
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        m_port = std::make_unique<ClockGpuPort>(*m_mmio, *m_smn);
    }
    std::shared_ptr<ClockBlockModel> attach(ClockPllSpec spec, bool smn = false)
    {
        return ClockBlockModel::attach(smn ? *m_smn : *m_mmio, std::move(spec));
    }

    // A fresh machine with a block of P's version described by spec, and P's objects on it.
    template <class P> struct Block {
        std::shared_ptr<ClockBlockModel> model;
        std::unique_ptr<ClockRig<P>> rig;
        P& pll() { return *rig->pll; }
        typename P::Slice& slice(std::size_t i) { return *rig->slices.at(i); }
    };
    template <class P>
    Block<P> block(ClockPllSpec spec, bool bypassFromPll = false, bool smnA = false, bool smnB = false,
                   bool withAfll = false, VddGfxReader vdd = {})
    {
        build();
        spec.version = versionOf(P::kTraits);
        for (auto& s : spec.slices)
            s.bypassFromPll = s.bypassFromPll || bypassFromPll;
        const std::size_t count = spec.slices.size();
        Block<P> out;
        out.model = attach(std::move(spec), smnA || smnB);
        out.rig = std::make_unique<ClockRig<P>>(hvx::clock::ClockDevice(m_port.get()), count, bypassFromPll, smnA, smnB,
                                                withAfll, std::move(vdd));
        return out;
    }
    // Calls f.template operator()<P>() for the PLL class of every version.
    template <class F> static void everyVersion(F&& f)
    {
        f.template operator()<Clock11Pll>();
        f.template operator()<Clock12Pll>();
        f.template operator()<Clock12_5_Pll>();
        f.template operator()<Clock13Pll>();
        f.template operator()<CLOCK_13_1::Clock13_1_Pll>();
    }

    std::uint64_t nowUs() const { return m_machine->virtualClock().now() / 1000; }
    hvx::platform::sim::AccessTrace& trace() { return m_machine->trace(); }
    // Byte address in the MMIO space of a dword index.
    static std::uint64_t at(std::uint32_t index) { return std::uint64_t(index) * 4; }
    std::size_t writesTo(std::uint32_t index)
    {
        return trace().count(TraceFilter().space("clk").at(at(index)).writes());
    }
    std::size_t readsOf(std::uint32_t index) { return trace().count(TraceFilter().space("clk").at(at(index)).reads()); }

    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    RegisterSpace* m_mmio = nullptr;
    RegisterSpace* m_smn = nullptr;
    std::unique_ptr<ClockGpuPort> m_port;
};

} // namespace hvx::test
