// The flat entries that reach a Tarsa2x control, after the interface starts on the demo machine and on a
// machine with one GPU of each chip: codes and values as the models give them.
#include "ApiFixture.h"

#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/FuseImage.h"
#include "platform/sim/models/ShaderArrayModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace hvx::test {
namespace {

// The device an answer belongs to: the demo machine's GPU, one GPU of each chip, the Tarsa21's VF.
enum Target { Demo, T21, T22, T23, T24, VF };
const char* const kTargetNames[] = {"demo", "Tarsa21", "Tarsa22", "Tarsa23", "Tarsa24", "VF"};

// What the inline machine's chips hold: id, shader-array geometry and fuse block, and one inactive
// work-group processor on the Tarsa22 (two compute units fewer).
struct InlineChip {
    std::uint16_t id;
    hvx::platform::sim::ShaderArrayGeometry geometry;
    std::uint32_t graphicsFuses;
    bool oneWgpOff;
};
const InlineChip kInlineChips[] = {{kTarsa21Id, {4, 2, 5}, 33711, false},
                                   {kTarsa22Id, {2, 2, 5}, 33711, true},
                                   {kTarsa23Id, {2, 2, 4}, 18383, false},
                                   {kTarsa24Id, {1, 2, 4}, 9263, false}};
// Byte addresses of the scratch register's upper neighbour and of the data-fabric data register.
constexpr std::uint64_t kScratchHigh = 0xE0A * 4;
constexpr std::uint64_t kFabricData = 0x1D080;
constexpr std::uint64_t kVfRegisters = 0xF8000000;

class Tarsa2xEndToEnd : public ApiTest {
protected:
    void startOn(bool demo)
    {
        if (demo) {
            m_builder = MachineBuilder();
            hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        } else {
            for (unsigned i = 0; i < 4; ++i) {
                const InlineChip& chip = kInlineChips[i];
                const unsigned bus = 3 + i;
                SimTarsa21 gpu = addTarsa21(m_builder, bus, 0xF0000000 + 0x1000000ull * i, chip.id);
                auto arrays = hvx::platform::sim::addShaderArrays(*gpu.regs, chip.geometry);
                if (chip.oneWgpOff)
                    arrays->disableWgp(1, 0, 3);
                // EVV algorithm revision 1 and the largest ASIC RO code in the graphics block.
                hvx::platform::sim::FuseImage fuses;
                fuses.set(chip.graphicsFuses + 48, chip.graphicsFuses + 51, 1);
                fuses.set(chip.graphicsFuses + 52, chip.graphicsFuses + 59, 0xFF);
                fuses.apply(*gpu.regs);
                gpu.regs->reg(kScratchHigh).value(bus);
                gpu.regs->reg(kFabricData).value(0xDF000000u | bus);
            }
            // The Tarsa21 offers SR-IOV with one VF at 03:10.0.
            auto& pf = m_builder.pci(0, 3, 0, 0);
            pf.set8(0x0E, 0x80);
            pf.set32(0x100, 0x0001u | 1u << 16 | 0x160u << 20);
            hvx::platform::sim::SriovSpec spec;
            spec.totalVfs = 4;
            spec.firstVfOffset = 0x80;
            spec.vfStride = 1;
            spec.vfDeviceId = 0x73AE;
            // The VF's register aperture: a plain register file (no shader arrays, no fuses) with its slot
            // in the scratch register's upper neighbour and in the fabric data register.
            spec.vfBars[5] = hvx::platform::sim::Bar{hvx::platform::sim::BarKind::Mem32, kVfRegisters, 0x400000};
            pf.sriov(spec);
            RegisterSpace& vf = m_builder.mmio(kVfRegisters, 0x400000, "vf-registers");
            vf.reg(kScratch).value(0x40000000);
            vf.reg(kScratchHigh).value(0x10);
            vf.reg(kFabricData).value(0xDF000010u);
        }
        install();
        if (!demo) {
            auto* pfModel = m_machine->pci().find(0, 3, 0, 0);
            ASSERT_NE(pfModel, nullptr);
            pfModel->write(0x170, 2, 1); // NumVFs
            pfModel->write(0x168, 2, 9); // VF enable and VF memory enable
            auto* vfModel = m_machine->pci().find(0, 3, 0x10, 0);
            ASSERT_NE(vfModel, nullptr);
            const std::uint8_t ids[4] = {0x02, 0x10, 0xAE, 0x73};
            std::copy(ids, ids + 4, vfModel->image());
            vfModel->image()[0x0B] = 0x03;
        }
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        m_mq2.clear();
        m_targets.clear();
        for (DeviceData* handle : m_handles) {
            std::uint32_t mq2 = 0;
            ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
            m_mq2.push_back(mq2);
            m_targets.push_back(targetOf(mq2, demo));
        }
    }
    static Target targetOf(std::uint32_t mq2, bool demo)
    {
        auto* device = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(mq2));
        if (demo || device == nullptr)
            return Demo;
        if (device->IsVF())
            return VF;
        switch (device->GetDeviceIdentity().deviceId) {
        case kTarsa22Id:
            return T22;
        case kTarsa23Id:
            return T23;
        case kTarsa24Id:
            return T24;
        default:
            return T21;
        }
    }
    std::vector<DeviceData*> m_handles;
    std::vector<std::uint32_t> m_mq2;
    std::vector<Target> m_targets;
};

struct Answer {
    std::int32_t code;
    std::uint64_t value; // checked when the code is 0
};

struct Entry {
    const char* name;
    std::function<std::int32_t(DeviceData*, std::uint32_t, std::uint64_t&)> call;
    Answer answer;
    // The devices that answer otherwise.
    std::vector<std::pair<Target, Answer>> otherwise = {};

    Answer expected(Target target) const
    {
        for (const auto& [where, other] : otherwise)
            if (where == target)
                return other;
        return answer;
    }
};

// A 32-bit answer of an entry into the row's value.
template <class Call> std::int32_t narrow(std::uint64_t& v, Call call)
{
    std::uint32_t value = 0;
    const std::int32_t code = call(&value);
    v = value;
    return code;
}

// An EVV parameter, which the fuses give as whole numbers here.
std::int32_t evv(DeviceData* h, std::uint32_t id, std::uint64_t& v)
{
    float value = -1;
    const std::int32_t code = VESTREL_GetEVVParameter(h, id, &value);
    if (code == 0 && value != std::round(value))
        return -1;
    v = static_cast<std::uint64_t>(value);
    return code;
}

std::vector<Entry> entries()
{
    return {
        {"VESTREL_Get_SMUGenerationNumber",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             std::uint32_t second = 99;
             const std::int32_t code =
                 narrow(v, [&](std::uint32_t* p) { return VESTREL_Get_SMUGenerationNumber(h, p, &second); });
             return second == 0 ? code : -1;
         },
         {0, 9}},
        // No class of the family reports the busy state; the data agent is there and not running.
        {"VESTREL_DEVICE_GetStatus 3",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             return narrow(v, [&](std::uint32_t* p) { return VESTREL_DEVICE_GetStatus(h, 3, p); });
         },
         {3, 0}},
        {"VESTREL_DEVICE_GetStatus 17",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             return narrow(v, [&](std::uint32_t* p) { return VESTREL_DEVICE_GetStatus(h, 17, p); });
         },
         {0, 0}},
        // Active compute units from the work distributor's mask: the chips' shader arrays, one work-group
        // processor off on the Tarsa22; the demo machine and the VF do not model the mask register (0).
        {"VESTREL_DEVICE_GetStatus 18",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             return narrow(v, [&](std::uint32_t* p) { return VESTREL_DEVICE_GetStatus(h, 18, p); });
         },
         {0, 80},
         {{Demo, {0, 0}}, {T22, {0, 38}}, {T23, {0, 32}}, {T24, {0, 16}}, {VF, {0, 0}}}},
        // Compute units and stream processors from the fused array configuration; the configuration
        // registers of the demo machine and of the VF read 0, every unit present.
        {"VESTREL_GetHWInfo 2",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             return narrow(v, [&](std::uint32_t* p) { return VESTREL_GetHWInfo(h, 2, p); });
         },
         {0, 80},
         {{T22, {0, 38}}, {T23, {0, 32}}, {T24, {0, 16}}}},
        {"VESTREL_GetHWInfo 3",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             return narrow(v, [&](std::uint32_t* p) { return VESTREL_GetHWInfo(h, 3, p); });
         },
         {0, 80 * 64},
         {{T22, {0, 38 * 64}}, {T23, {0, 32 * 64}}, {T24, {0, 16 * 64}}}},
        // The text "<n> Active CUs"; the row's value is n.
        {"VESTREL_GetCUConfig",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) {
             char text[32] = {};
             const std::int32_t code = VESTREL_GetCUConfig(h, text, sizeof text);
             unsigned count = 0;
             int used = 0;
             if (code == 0 && (std::sscanf(text, "%u Active CUs%n", &count, &used) != 1 ||
                               used != static_cast<int>(std::strlen(text))))
                 return -1;
             v = count;
             return code;
         },
         {0, 80},
         {{T22, {0, 38}}, {T23, {0, 32}}, {T24, {0, 16}}}},
        // The EVV algorithm revision is never refused: 1 from the inline fuses, 0 where no fuses are set.
        {"VESTREL_GetEVVParameter 7",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) { return evv(h, 7, v); },
         {0, 1},
         {{Demo, {0, 0}}, {VF, {0, 0}}}},
        // ASIC RO spans 1500..4000: the code 0xFF gives 4000, an unset 0 gives 1500; the Tarsa24
        // names no range for revision 1.
        {"VESTREL_GetEVVParameter 2",
         [](DeviceData* h, std::uint32_t, std::uint64_t& v) { return evv(h, 2, v); },
         {0, 4000},
         {{Demo, {0, 1500}}, {T24, {1, 0}}, {VF, {0, 1500}}}},
        // The Prys control forwards to the bring-up library, whose graphics-core part is not in this build.
        {"MQ2_DEVICE_ControlClockGating",
         [](DeviceData*, std::uint32_t mq2, std::uint64_t&) { return MQ2_DEVICE_ControlClockGating(mq2, 1); },
         {1, 0}},
        {"MQ2_DEVICE_ControlPrysMessage",
         [](DeviceData*, std::uint32_t mq2, std::uint64_t&) { return MQ2_DEVICE_ControlPrysMessage(mq2, 1); },
         {1, 0}},
        // Sampling of data-agent item 0 switched off (it is not running); only property 17 is served.
        {"MQ2_DEVICE_SetDataAgentEnable 17",
         [](DeviceData*, std::uint32_t mq2, std::uint64_t&) { return MQ2_DEVICE_SetDataAgentEnable(mq2, 17, 0); },
         {0, 0}},
        {"MQ2_DEVICE_SetDataAgentEnable 16",
         [](DeviceData*, std::uint32_t mq2, std::uint64_t&) { return MQ2_DEVICE_SetDataAgentEnable(mq2, 16, 1); },
         {1, 0}},
        // The scratch register, with the mark the secure-state check sets on an unsecured GPU (not on the VF,
        // which leaves that check to its PF), and its upper neighbour: the bus number or the VF's slot.
        {"MQ2_REG_MMIORead64",
         [](DeviceData*, std::uint32_t mq2, std::uint64_t& v) { return MQ2_REG_MMIORead64(mq2, kScratch, &v); },
         {0, 0x340200000ull},
         {{Demo, {0, 0x40200000}},
          {T22, {0, 0x440200000ull}},
          {T23, {0, 0x540200000ull}},
          {T24, {0, 0x640200000ull}},
          {VF, {0, 0x1040000000ull}}}},
        // Function 7, register 0x44 of the device's own fabric: the data register the inline devices hold.
        {"MQ2_REG_DFRead32",
         [](DeviceData*, std::uint32_t mq2, std::uint64_t& v) {
             return narrow(v, [&](std::uint32_t* p) { return MQ2_REG_DFRead32(mq2, 0, 7, 0x44, p); });
         },
         {0, 0xDF000003},
         {{Demo, {0, 0}},
          {T22, {0, 0xDF000004}},
          {T23, {0, 0xDF000005}},
          {T24, {0, 0xDF000006}},
          {VF, {0, 0xDF000010}}}},
    };
}

TEST_F(Tarsa2xEndToEnd, EntriesAgreeWithTheModelsOnBothMachines)
{
    for (bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demo" : "four chips and a VF");
        restart();
        const std::size_t headings = countLogged("== Tarsa21 Prys Control ==");
        const std::size_t gating = countLogged("CTarsa21PrysControl::ControlClockGating()");
        startOn(demo);
        ASSERT_EQ(m_handles.size(), demo ? 2u : 5u);
        // On the demo the answers are its Tarsa21's (the first device; its Tarsa23 follows).
        const std::size_t checked = demo ? 1u : m_handles.size();
        for (std::size_t i = 0; i < checked; ++i) {
            const Target target = m_targets[i];
            for (const Entry& e : entries()) {
                const Answer want = e.expected(target);
                std::uint64_t value = 0;
                const std::int32_t code = e.call(m_handles[i], m_mq2[i], value);
                EXPECT_EQ(code, want.code) << e.name << " on " << kTargetNames[target];
                if (code == 0 && want.code == 0) {
                    EXPECT_EQ(value, want.value) << e.name << " on " << kTargetNames[target];
                }
            }
        }
        if (!demo) {
            std::vector<Target> sorted = m_targets;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<Target>{T21, T22, T23, T24, VF}));
        }
        EXPECT_EQ(countLogged("== Tarsa21 Prys Control ==") - headings, checked) << "made once per device";
        EXPECT_EQ(countLogged("CTarsa21PrysControl::ControlClockGating()") - gating, checked);
        VESTREL_DeInitialize();
    }
}

} // namespace
} // namespace hvx::test
