// BRANOXBIOS_ExecCMD and its wrappers, the command and data-table control with its commands, on a fake
// device whose registers show the bytes each table was given.
#include "VbiosTestSupport.h"

#include "vbios/BranoxCmdDataControl.h"
#include "vbios/BranoxCommands.h"
#include "vbios/VbiosExec.h"

namespace hvx::test {
namespace {

using A = VbiosAsm;
constexpr std::uint16_t kDevice = 0x73AF;

class ExecTest : public VbiosTest {
protected:
    AcceptAnyDevice m_accept;
    std::vector<std::uint32_t> words(FakeVbiosGpu& gpu, std::uint32_t n)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i)
            out.push_back(gpu.regs.count(0x100 + i) ? gpu.regs[0x100 + i] : 0xDEADDEAD);
        return out;
    }
};

// One wrapper: the table it runs (with a table that copies its parameter words to registers), the call,
// and the words the table must see.
struct WrapperCase {
    const char* name;
    std::uint8_t table;
    std::uint8_t paramBytes;
    std::function<bool(FakeVbiosGpu&)> call;
    std::vector<std::uint32_t> seen;
};

const WrapperCase kWrappers[] = {
    {"AsicInit", 0, 72, [](FakeVbiosGpu& g) { return BRANOXBIOS_ASIC_Init(&g, 0x1ABCDEF, 0x2345678, 0x11, 0x22); },
     {0x11ABCDEF, 0x22345678, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"SpeedFan", 57, 24, [](FakeVbiosGpu& g) { return BRANOXBIOS_SpeedFanControlTable(&g); }, {0, 0, 0, 0, 0, 0}},
    {"SetVoltageByIndex", 67, 24, [](FakeVbiosGpu& g) { return BRANOXBIOS_SetVoltageByIndex(&g, 2, 5); },
     {0x00050602, 0, 0, 0, 0, 0}},
    {"SetVoltage", 67, 24, [](FakeVbiosGpu& g) { return BRANOXBIOS_SetVoltage(&g, 4, 900); },
     {0x03840004, 0, 0, 0, 0, 0}},
    {"SetEngineClock", 10, 64, [](FakeVbiosGpu& g) { return BRANOXBIOS_SetEngineClock(&g, 100000); },
     {100000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"SetMemoryClock", 11, 40, [](FakeVbiosGpu& g) { return BRANOXBIOS_SetMemoryClock(&g, 0x01030D40); },
     {0x01030D40, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Table60", 60, 24,
     [](FakeVbiosGpu& g) {
         const std::uint32_t v = 0xA1B2C3D4;
         return BRANOXBIOS_ExecTable60(&g, &v, 0x7E);
     },
     {0xA1B2C3D4, 0x7E, 0, 0, 0, 0}},
    {"Table34", 34, 24, [](FakeVbiosGpu& g) { return BRANOXBIOS_ExecTable34(&g, 3, 4); }, {0x0403, 0, 0, 0, 0, 0}},
    {"Table66", 66, 24, [](FakeVbiosGpu& g) { return BRANOXBIOS_ExecTable66(&g, 9); }, {9, 0, 0, 0, 0, 0}},
    {"Table80", 80, 16,
     [](FakeVbiosGpu& g) {
         std::uint16_t out = 0;
         return BRANOXBIOS_ExecTable80(&g, 9, 0x12345678, &out);
     },
     {0xFF0A0901, 0x12345678, 0, 0}},
};

class Wrappers : public ExecTest, public ::testing::WithParamInterface<WrapperCase> {};

TEST_P(Wrappers, FillTheParameterSpaceAndZeroTheRest)
{
    const WrapperCase& c = GetParam();
    VbiosImageBuilder b(kDevice);
    b.commandTable(c.table, 0, c.paramBytes, copyParamsToRegisters(c.paramBytes / 4).end());
    FakeVbiosGpu gpu(b.build(), 2);
    EXPECT_TRUE(c.call(gpu));
    EXPECT_EQ(words(gpu, c.paramBytes / 4), c.seen);
    EXPECT_TRUE(gpu.lockHeldAtEveryAccess);
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD(), tblIndex = " + std::to_string(c.table) + ", result = 0x0"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Exec, Wrappers, ::testing::ValuesIn(kWrappers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecTest, OutputsOnSuccessAndOutsUnchangedOnFailure)
{
    VbiosImageBuilder b(kDevice);
    b.commandTable(48, 0, 16, A().ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 100005)).end());
    b.commandTable(47, 0, 16, A().op(99).end()); // fails
    b.commandTable(58, 0, 24, A().ins(A::MOVE, kParam, vbiosAttribute(kImm, 4), 0, A::src(kImm, 1, 4)).end());
    b.commandTable(80, 0, 16, A().ins(A::MOVE, kParam, vbiosAttribute(kImm, 2, 2), 1, A::src(kImm, 0xBEEF, 2)).end());
    FakeVbiosGpu gpu(b.build());
    std::uint32_t engine = 1, memory = 7;
    EXPECT_TRUE(BRANOXBIOS_GetEngineClock(&gpu, &engine));
    EXPECT_EQ(engine, 100005u);
    EXPECT_FALSE(BRANOXBIOS_GetMemoryClock(&gpu, &memory));
    EXPECT_EQ(memory, 7u);
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD(), tblIndex = 47, result = 0x82"), 1u);
    EXPECT_FALSE(BRANOXBIOS_ExecTable58(&gpu)); // ran, but left 1 in byte 0
    std::uint16_t out = 0;
    EXPECT_TRUE(BRANOXBIOS_ExecTable80(&gpu, 0, 5, &out));
    EXPECT_EQ(out, 0xBEEF);
}

TEST_F(ExecTest, IndexAbove255IsRefusedAndAbsentTableSucceedsWithAWarning)
{
    VbiosImageBuilder b(kDevice);
    b.commandTable(10, 0, 0, A().ins(A::MOVE, kReg, vbiosAttribute(kImm, 0), 0x55, A::src(kImm, 1)).end());
    FakeVbiosGpu gpu(b.build());
    BranoxExecParams exec{};
    EXPECT_FALSE(BRANOXBIOS_ExecCMD(&gpu, &exec, 266));
    EXPECT_TRUE(gpu.writes.empty());
    EXPECT_EQ(count("tblIndex = 266 is not a command table index"), 1u);
    EXPECT_TRUE(BRANOXBIOS_ExecCMD(&gpu, &exec, 12));
    EXPECT_EQ(count("command table 12 is not in the image"), 1u);
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD(), tblIndex = 12, result = 0x0"), 1u);
    EXPECT_TRUE(BRANOXBIOS_ExecTable14(&gpu)); // absent too
}

TEST_F(ExecTest, DeviceWithoutImageOrUnknownToTheRegistryFails)
{
    FakeVbiosGpu none({});
    BranoxExecParams exec{};
    EXPECT_FALSE(BRANOXBIOS_ExecCMD(&none, &exec, 0));
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD(), cannot find valid VBIOS ROM image for the target device."), 1u);

    SetBranoxDeviceCheck([](hvx::access::VbiosDevicePort*) { return false; });
    VbiosImageBuilder b(kDevice);
    b.commandTable(0, 0, 4, A().ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 0, A::src(kReg, 0x10)).end());
    FakeVbiosGpu unknown(b.build());
    unknown.regs[0x10] = 0x99;
    std::uint32_t word = 5;
    exec.parameterSpace = &word;
    exec.parameterBytes = 4;
    EXPECT_TRUE(BRANOXBIOS_ExecCMD(&unknown, &exec, 0)); // completes; reads give 0
    EXPECT_EQ(word, 0u);
    EXPECT_GE(count("ptr given is not a valid CDevice pointer"), 1u);
    EXPECT_EQ(count("HWServDiag::ReadReg32() - invalid CDevice *."), 1u);
}

TEST_F(ExecTest, MemoryClockTableRevision)
{
    VbiosImageBuilder b(kDevice);
    b.commandTable(11, 0, 0, A().end(), 0xC2, 0x43);
    FakeVbiosGpu gpu(b.build());
    std::uint8_t format = 0, content = 0;
    EXPECT_TRUE(BRANOXBIOS_GetMemoryClockTableRevision(&gpu, &format, &content));
    EXPECT_EQ(format, 2);
    EXPECT_EQ(content, 3);
    FakeVbiosGpu without(VbiosImageBuilder(kDevice).build());
    EXPECT_FALSE(BRANOXBIOS_GetMemoryClockTableRevision(&without, &format, &content));
}

// ---- Command and data-table control ----

VbiosImageBuilder controlImage()
{
    VbiosImageBuilder b(kDevice);
    b.firmwareInfoBootClocks(80000, 100000);
    b.smuInfo(10000);
    b.commandTable(10, 0, 96, copyParamsToRegisters(2).end());
    b.commandTable(11, 0, 84, copyParamsToRegisters(2).end());
    b.commandTable(47, 0, 16, A().ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 120000)).end());
    b.commandTable(63, 0, 12, copyParamsToRegisters(3).end());
    b.commandTable(46, 0, 16, copyParamsToRegisters(2).end());
    return b;
}

TEST_F(ExecTest, ControlRegistersItsCommandsAndRefusesDuplicates)
{
    FakeVbiosGpu gpu(controlImage().build());
    CBranoxCmdDataControl control(&gpu);
    control.Initialize();
    EXPECT_EQ(count("CBranoxCmdDataControl::AddCommand() - adding command Index = "), 8u);
    EXPECT_EQ(count("adding command Index = 10, ID = 0"), 1u);
    EXPECT_FALSE(control.AddCommand(new CSetEngineClock(&control, 10, 99)));
    EXPECT_EQ(count("CBranoxCmdDataControl::AddCommand() - command Index = 10 already exists, not added"), 1u);
    EXPECT_FALSE(control.AddCommand(nullptr));

    std::uint32_t zero = 0;
    EXPECT_FALSE(control.SetEngineClock(&zero));
    EXPECT_FALSE(control.SetMemoryClock(&zero));
    EXPECT_FALSE(control.SetDceClock(&zero));
    EXPECT_FALSE(control.ExecuteCommand5(1, 2, 3, 4, 5, 6, 7));
    EXPECT_TRUE(gpu.writes.empty());

    const std::uint32_t clock = 0x05000000 | 90000;
    EXPECT_TRUE(control.SetEngineClock(&clock));
    EXPECT_EQ(gpu.regs[0x100], 90000u); // bits 0-23, byte 3 0 with one input
    EXPECT_EQ(count("CSetEngineClock::Execute() result = SUCCESS"), 1u);
    EXPECT_EQ(count("CBranoxCmdDataControl::ExecuteBranoxCommand(), tblIndex = 10, command table parsing started."),
              1u);

    std::uint32_t boot = 0;
    EXPECT_TRUE(control.GetMemoryClock(&boot, false));
    EXPECT_EQ(boot, 100000u);
    EXPECT_EQ(count("tblIndex = 47"), 0u); // from the firmware information, no run
    EXPECT_TRUE(control.GetEngineClock(&boot, false));
    EXPECT_EQ(boot, 80000u);
    EXPECT_EQ(count("CBranoxCmdDataControl::GetBootUpClocks Eng Clock: 80000 MemClock:100000"), 2u);
    EXPECT_TRUE(control.GetMemoryClock(&boot, true));
    EXPECT_EQ(boot, 120000u);

    std::vector<std::uint32_t> out{1};
    EXPECT_FALSE(control.ExecuteCommand(63, {5000, 4}, out)); // mode 4: no run
    EXPECT_TRUE(control.ExecuteCommand(63, {5000, 2, 0xABCD}, out));
    EXPECT_EQ(gpu.regs[0x100], 0x02001388u);
    EXPECT_EQ(gpu.regs[0x101], 0xABCDu);
    EXPECT_TRUE(control.SetDceClock(&clock));
    EXPECT_EQ(gpu.regs[0x101], 0x0800u); // the value, 0, 8
    EXPECT_FALSE(control.ExecuteCommand(99, {}, out));

    std::uint32_t reference = 0;
    EXPECT_TRUE(control.GetReferenceClock(&reference, 0));
    EXPECT_EQ(reference, 10000u);
    EXPECT_FALSE(control.GetReferenceClock(&reference, 1)); // data table 24 absent
    EXPECT_FALSE(control.GetReferenceClock(&reference, 3));
}

TEST_F(ExecTest, DataTablesByKindAndCopyStopsAtTheImageEnd)
{
    VbiosImageBuilder b(kDevice, 0x1000);
    Bytes body(96);
    body.put8(0, 0x5A);
    b.dataTable(28, 2, 5, body);
    std::vector<std::uint8_t> image = b.build();
    // Move data table 31 to 100 bytes before the end.
    const std::uint32_t near = static_cast<std::uint32_t>(image.size()) - 100;
    image[0x348 + 2 * 31] = static_cast<std::uint8_t>(near);
    image[0x348 + 2 * 31 + 1] = static_cast<std::uint8_t>(near >> 8);
    FakeVbiosGpu gpu(image);
    CBranoxCmdDataControl control(&gpu);
    control.Initialize();
    EXPECT_EQ(control.GetDataTable(13), gpu.image.data() + b.offsetOfDataTable(28));
    EXPECT_EQ(control.GetDataTable(1), nullptr);
    EXPECT_EQ(control.GetDataTable(7), nullptr);
    EXPECT_EQ(control.GetDataTable(18), nullptr);
    EXPECT_EQ(control.GetDataTable(16), nullptr); // entry 0
    std::vector<std::uint8_t> copy(1000, 0xEE);
    EXPECT_EQ(control.CopyDataTable(15, 1000, copy.data()), 100u);
    EXPECT_EQ(control.CopyDataTable(15, 10, copy.data()), 10u);
    EXPECT_EQ(control.CopyDataTable(15, 0, copy.data()), 0u);
    EXPECT_EQ(CBranoxCmdDataControl::GetCommandTableIndex(24), 80u);
    EXPECT_EQ(CBranoxCmdDataControl::GetCommandTableIndex(6), 34u);
    EXPECT_EQ(CBranoxCmdDataControl::GetCommandTableIndex(25), 0xFFFFFFFFu);
}

TEST_F(ExecTest, WithoutImageTheControlRegistersCommandsButRunsFail)
{
    FakeVbiosGpu gpu({});
    CBranoxCmdDataControl control(&gpu);
    control.Initialize();
    EXPECT_EQ(control.GetFirmwareInfo(), nullptr);
    EXPECT_EQ(control.GetVoltageDataControl(), nullptr);
    std::uint32_t value = 0;
    EXPECT_FALSE(control.GetEngineClock(&value, false));
    EXPECT_EQ(count("CBranoxCmdDataControl::GetBootUpClocks: Failed to Get firmware Info"), 1u);
    const std::uint32_t clock = 1000;
    EXPECT_FALSE(control.SetEngineClock(&clock));
    EXPECT_EQ(count("CSetEngineClock::Execute() result = FAILED"), 1u);
}

} // namespace
} // namespace hvx::test
