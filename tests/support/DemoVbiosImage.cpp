// The demo machine's Tarsa21 video BIOS: posting, fan, clock and voltage tables over a few registers.
#include "support/DemoVbiosImage.h"

#include "support/PowerTableBuilder.h"
#include "support/VbiosImageBuilder.h"

namespace hvx::test {

namespace {
using A = VbiosAsm;

// Keeps bits 0-23 of parameter word 0 in a register.
A storeClock(std::uint32_t reg)
{
    A a;
    a.ins(A::MOVE, kWork, vbiosAttribute(kParam, 0), 0, A::src(kParam, 0));
    a.ins(A::AND, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x00FFFFFF));
    a.ins(A::MOVE, kReg, vbiosAttribute(kWork, 0), static_cast<std::uint16_t>(reg), A::src(kWork, 0));
    return a.end();
}

A loadClock(std::uint32_t reg)
{
    A a;
    a.ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 0, A::src(kReg, reg));
    return a.end();
}
} // namespace

PowerTableSpec demoPowerTable()
{
    PowerTableSpec s;
    s.features = 0x4432FA; // GFX, UCLK, FCLK, SOC, OSK, link, bit 9, 12, 13, 18 and JIR
    s.asicMaxTemp = 95;
    s.shutdownTemp = 105;
    s.levels[0] = {500, 1250, 1800, 2105};
    s.levels[1] = {480, 800, 1000, 1200};
    s.levels[2] = {97, 500, 875, 1000};
    s.levels[3] = {550, 900, 1400, 1600};
    s.levels[4] = {300, 600, 800};
    s.levels[5] = {400, 700, 1000};
    s.levels[6] = {300, 600, 800};
    s.levels[7] = {400, 700, 1000};
    s.linkGen = {1, 3};
    s.lclk = {320, 615};
    s.mp0 = {400, 1000};
    s.spreadEnabled = 1;
    s.spreadPercent = 8;
    s.spreadFrequency = 33;
    return s;
}

std::vector<std::uint8_t> demoTarsa21VbiosImage()
{
    VbiosImageBuilder b(0x73AF, 0x10000);
    b.boardId("P659-HVX-T21-DEMO");
    b.bootMessages({"Halvex demo Tarsa21 video BIOS\r\n", "synthetic image, 64 KiB", "", "", "", "", ""});
    b.firmwareInfoBootClocks(kDemoBootEngineClock, kDemoBootMemoryClock);
    b.smuInfo(kDemoReferenceClock);
    b.vramUsage(0x3FF000);
    b.indirectPrograms({0});
    // Table 0, ASIC initialisation: stamps the engine clock, keeps both clocks, marks the GPU initialised.
    A post;
    post.ins(A::MOVE, kReg, vbiosAttribute(kParam, 0), kDemoPostStampReg, A::src(kParam, 0));
    post.ins(A::MOVE, kWork, vbiosAttribute(kParam, 0), 0, A::src(kParam, 0));
    post.ins(A::AND, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x00FFFFFF));
    post.ins(A::MOVE, kReg, vbiosAttribute(kWork, 0), kDemoEngineClockReg, A::src(kWork, 0));
    post.ins(A::MOVE, kWork, vbiosAttribute(kParam, 0), 0, A::src(kParam, 1));
    post.ins(A::AND, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x00FFFFFF));
    post.ins(A::MOVE, kReg, vbiosAttribute(kWork, 0), kDemoMemoryClockReg, A::src(kWork, 0));
    post.ins(A::OR, kReg, vbiosAttribute(kImm, 1, 0), kDemoGpuStatusReg, A::src(kImm, 0x200, 1));
    post.delayUs(50).end();
    b.commandTable(0, 4, 72, post);
    b.commandTable(57, 0, 24, A().end());
    b.commandTable(10, 4, 64, storeClock(kDemoEngineClockReg));
    b.commandTable(11, 4, 40, storeClock(kDemoMemoryClockReg), 2, 1);
    b.commandTable(48, 0, 16, loadClock(kDemoEngineClockReg));
    b.commandTable(47, 0, 16, loadClock(kDemoMemoryClockReg));
    b.commandTable(67, 0, 24, A().end());
    b.powerTable(buildPowerTableImage(demoPowerTable()));
    // Voltages: VDDGfx and VDDCI on SVI2 (SMC DPM information, content 9: GFX loop 0 plane 0, SOC loop 1 plane 0,
    // MEM loop 0 plane 1, VDDCI loop 1 plane 1; maximum currents and offsets; MVDD ratio 2.0).
    Bytes smc(200 - 4);
    smc.put8(136 - 4, 0).put8(137 - 4, 1).put8(138 - 4, 2).put8(139 - 4, 3);
    smc.put16(144 - 4, 257).put8(146 - 4, 2);
    smc.put16(148 - 4, 130).put8(150 - 4, 3);
    smc.put16(152 - 4, 80).put8(154 - 4, 0);
    smc.put16(156 - 4, 53).put8(158 - 4, 2);
    smc.put32(160 - 4, 0x20000);
    b.dataTable(2, 4, 9, smc);
    Bytes objects;
    for (std::uint8_t type : {5, 4}) // VDDGFX, VDDCI in SVI2 mode
        objects.u8(type).u8(7).u16(12).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    b.dataTable(32, 4, 2, objects);
    return b.build();
}

PowerTableSpec demoTarsa23PowerTable()
{
    PowerTableSpec s = demoPowerTable();
    s.levels[0] = {500, 1100, 1650, 1950};
    s.levels[1] = {480, 875, 1000, 1200};
    return s;
}

std::vector<std::uint8_t> demoTarsa23VbiosImage()
{
    VbiosImageBuilder b(0x73E3, 0x10000);
    b.boardId("P699-HVX-T23-DEMO");
    b.bootMessages({"Halvex demo Tarsa23 video BIOS\r\n", "synthetic image, 64 KiB", "", "", "", "", ""});
    b.firmwareInfoBootClocks(kDemoTarsa23BootEngineClock, kDemoTarsa23BootMemoryClock);
    b.smuInfo(kDemoReferenceClock);
    b.vramUsage(0x3FF000);
    b.powerTable(buildPowerTableImage(demoTarsa23PowerTable()));
    return b.build();
}

} // namespace hvx::test
