// The GPU clock page's console execution: the recorded request carried out on the chosen devices.
#include "GPUClockWidget.h"

#include "Version.h"
#include "api/Vestrel.h"
#include "ui_GPUClockWidget.h"

#include <QCheckBox>
#include <QFile>

#include <cmath>
#include <cstdio>

namespace {

using hvx::app::Print;

// One single-clock option: its domain, the set-failure line and the report prefix (up to ": ").
struct SingleClock {
    std::uint32_t domain;
    const char* failure;
    const char* prefix;
};
constexpr SingleClock kSingleClocks[kClockOptionCount] = {
    {6, "    Failed to set new JEZ ECLK.\n", "    Current JEZ ECLK           : "},
    {7, "    Failed to set new ACP CLK.\n", "    Current ACP CLK            : "},
    {8, "    Failed to set new SAMU CLK.\n", "    Current SAMU CLK           : "},
    {16, "    Failed to set new OSK CLK.\n", "    Current OSK CLK           : "},
    {17, "    Failed to set new SMN CLK.\n", "    Current SMN CLK           : "},
    {18, "    Failed to set new SMC CLK.\n", "    Current SMC CLK           : "},
    {23, "    Failed to set new DCEF CLK.\n", "    Current DCEF CLK           : "},
    {19, "    Failed to set new SOC CLK.\n", "    Current SOC CLK           : "},
    {9, "    Failed to set new DISP CLK.\n", "    Current DISP CLK           : "},
    {24, "    Failed to set new ISP CLK.\n", "    Current ISP CLK           : "},
    {25, "    Failed to set new SFH CLK.\n", "    Current SFH CLK           : "},
    {2, "    Failed to set new LCLK.\n", "    Current LCLK           : "},
    {22, "    Failed to set new FCLK.\n", "    Current FCLK           : "},
    {20, "    Failed to set new SHUBCLK.\n", "    Current SHUBCLK           : "},
    {27, "    Failed to set new DPPCLK.\n", "    Current DPPCLK            : "},
};
constexpr int kSocClockRecord = 7;

// The clock summary's domains after domain 0, in print order.
struct SummaryLine {
    std::uint32_t domain;
    const char* text;
};
constexpr SummaryLine kSummary[] = {
    {1, "MCLK = %1 Mhz"},     {2, "LCLK = %1 Mhz"},    {3, "NCLK = %1 Mhz"},    {4, "DCLK = %1 Mhz"},
    {5, "VCLK = %1 Mhz"},     {6, "ECLK = %1 Mhz"},    {7, "ACLK = %1 Mhz"},    {8, "SAMCLK = %1 Mhz"},
    {16, "OSKCLK = %1 Mhz"},  {17, "SMNCLK = %1 Mhz"}, {18, "SMCCLK = %1 Mhz"}, {9, "DISPCLK = %1 Mhz"},
    {23, "DCEFCLK = %1 Mhz"}, {19, "SOCCLK = %1 Mhz"}, {24, "ISPCLK = %1 Mhz"}, {25, "SFHCLK = %1 Mhz"},
    {22, "FCLK = %1 Mhz"},    {20, "SHUBCLK = %1 Mhz"}, {27, "DPPCLK = %1 Mhz"},
};

struct PllLines {
    std::uint32_t id;
    const char* clock;
    const char* reference;
};
constexpr PllLines kPllLines[] = {
    {94, "SOCPLL = %1 Mhz", "SOCPLL RefClk = %1 Mhz"},
    {95, "GFXPLL = %1 Mhz", "GFXPLL RefClk = %1 Mhz"},
    {96, "UCLKPLL = %1 Mhz", "UCLKPLL RefCLk = %1 Mhz"},
    {97, "FCLKPLL = %1 Mhz", "FCLKPLL RefClk = %1 Mhz"},
    {98, "MMPLL = %1 Mhz", "MMPLL Refclk = %1 Mhz"},
    {100, "CLKA_0 PLL = %1 Mhz", "CLKA_0 PLL Refclk = %1 Mhz"},
    {109, "CLKC2_0PLL = %1 Mhz", "CLKC2_0 PLL Refclk = %1 Mhz"},
    {110, "CLKC2_1 PLL = %1 Mhz", "CLKC2_1 PLL Refclk = %1 Mhz"},
    {111, "CLKC2_2 PLL = %1 Mhz", "CLKC2_2 PLL Refclk = %1 Mhz"},
    {115, "CLKC3_0 PLL = %1 Mhz", "CLKC3_0 PLL Refclk = %1 Mhz"},
    {116, "CLKC3_1 PLL = %1 Mhz", "CLKC3_1 PLL Refclk = %1 Mhz"},
    {99, "CLKB_0 PLL = %1 Mhz", "CLKB_0 PLL Refclk = %1 Mhz"},
};

// A clock in 10 kHz units as MHz with two decimals.
QString megahertz(std::uint32_t value)
{
    return QString::number(value * 0.01, 'f', 2);
}

// A computed clock request in 10 kHz units: truncated toward zero; a result that is no positive 32-bit
// value is refused (no request may ask for zero, a negative or a wrapped frequency).
bool requestValue(double tenKilohertz, std::uint32_t& value)
{
    const double truncated = std::trunc(tenKilohertz);
    if (!(truncated > 0.0) || truncated > 4294967295.0)
        return false;
    value = static_cast<std::uint32_t>(truncated);
    return true;
}

// A target in MHz given as an integer, in 10 kHz units; false when it is no positive 32-bit value.
bool requestMegahertz(int megahertzValue, std::uint32_t& value)
{
    return requestValue(static_cast<double>(megahertzValue) * 100.0, value);
}

void printList(const QStringList& lines)
{
    Print(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void outOfRange(const char* operation)
{
    Print(QStringLiteral("%1: value out of range.\n").arg(QLatin1String(operation)));
}

// The engine reading with its ACG state.
bool engineRunsAcg(DeviceHandle device)
{
    std::uint32_t acg = 0;
    return VESTREL_CLOCK_GetClockStatus(device, 0, 8, &acg) == 0 && acg == 1;
}

} // namespace

std::uint32_t CGPUClockWidget::ConsoleEngineFlags() const
{
    std::uint32_t flags = 0;
    if (m_Console.m_bEnableAcg)
        flags |= 0x1000000;
    if (m_Console.m_bUseAfll)
        flags |= 0x2000000;
    if (m_Console.m_bUseDfll)
        flags |= 0x10000000;
    if (m_Console.m_bGcea)
        flags |= 0x20000000;
    if (m_Console.m_bForce)
        flags |= 0x8000000;
    return flags;
}

bool CGPUClockWidget::Execute(const DeviceInstanceMap& instances)
{
    ListConsoleDevices();
    for (std::size_t index = 0; index < m_GraphicsDevices.size(); ++index) {
        DeviceHandle device = m_GraphicsDevices[index];
        if (instances.find(device) == instances.end())
            continue;
        m_nCurrentDevice = static_cast<int>(index);
        std::uint32_t memory = 0;
        const bool memoryAnswered = VESTREL_CLOCK_QueryClock(device, 1, &memory) == 0;
        const bool memoryReadable = memoryAnswered && (memory & 0x1);
        const bool memorySettable = memoryAnswered && (memory & 0x2);
        if (m_Console.m_bSetEngineMemory)
            ExecuteEngineMemory(device, memorySettable);
        if (m_Console.m_bClockStatus)
            ExecuteClockStatus(device);
        if (m_Console.m_bGetEngineMemory)
            ExecuteEngineMemoryReading(device, memoryReadable);
        if (m_Console.m_bClockLog)
            ExecuteClockLog(device, instances, memoryReadable);
        if (m_Console.m_bSetJoq)
            ExecuteJoqSet(device);
        if (m_Console.m_bGetJoq)
            ExecuteJoqGet(device);
        if (m_Console.m_bSetJez)
            ExecuteJezSet(device);
        if (m_Console.m_bGetJez)
            ExecuteJezGet(device);
        ExecuteSingleClocks(device);
        if (m_Console.m_bLcStatus)
            ExecuteLatency(true);
        if (m_Console.m_bLcReset)
            ExecuteLatency(false);
    }
    return true;
}

void CGPUClockWidget::ExecuteEngineMemory(DeviceHandle device, bool memorySettable)
{
    const ClockConsoleRequest& request = m_Console;
    std::uint32_t defaultEngine = 0, defaultMemory = 0;
    VESTREL_CLOCK_GetDefaultClocks(device, &defaultEngine, &defaultMemory);
    if (request.m_bEnableCks)
        VESTREL_DEVICE_SetProperty(device, 1, 1);
    const std::uint32_t flags = ConsoleEngineFlags();
    const std::uint32_t ops = request.m_nEngineMemoryOps;
    std::uint32_t engineWord = 0, memoryWord = 0;
    auto set = [&](std::uint32_t engine, std::uint32_t memory, std::uint32_t word) {
        VESTREL_CLOCK_SetClocks(device, engine, &engineWord, memory, &memoryWord, word);
    };
    const double engineDelta = request.m_dEngineMHz * 100.0;
    const double memoryDelta = request.m_dMemoryMHz * 100.0;
    std::uint32_t engine = 0, memory = 0;

    // The restore takes word 2 alone; the requests after it take the engine flag word.
    if (ops & kOpRestore)
        set(1, 1, 2);
    if (ops & kOpSetEngine) {
        if (requestValue(engineDelta, engine))
            set(engine, 0, flags);
        else
            outOfRange("Set engine clock");
    }
    if (ops & kOpSetMemory) {
        if (!memorySettable)
            Print(QStringLiteral("Set memory clock: Not supported.\n"));
        else if (requestValue(memoryDelta, memory))
            set(0, memory, flags);
        else
            outOfRange("Set memory clock");
    }
    if (ops & kOpIncBoth) {
        if (requestValue(defaultEngine + engineDelta, engine) && requestValue(defaultMemory + memoryDelta, memory))
            set(engine, memory, flags);
        else
            outOfRange("Increment clocks");
    }
    if (ops & kOpDecBoth) {
        if (requestValue(defaultEngine - engineDelta, engine) && requestValue(defaultMemory - memoryDelta, memory))
            set(engine, memory, flags);
        else
            outOfRange("Decrement clocks");
    }

    std::uint32_t currentEngine = 0, currentMemory = 0;
    VESTREL_CLOCK_GetClocks(device, &currentEngine, &currentMemory, 0x10000);
    if (ops & kOpIncEngine) {
        if (requestValue(currentEngine + engineDelta, engine))
            set(engine, 0, flags);
        else
            outOfRange("Increment engine clock");
    }
    if (ops & kOpDecEngine) {
        if (requestValue(currentEngine - engineDelta, engine))
            set(engine, 0, flags);
        else
            outOfRange("Decrement engine clock");
    }
    if (ops & kOpIncMemory) {
        if (!memorySettable)
            Print(QStringLiteral("Increment memory clock: Not supported.\n"));
        else if (requestValue(currentMemory + memoryDelta, memory))
            set(0, memory, flags);
        else
            outOfRange("Increment memory clock");
    }
    if (ops & kOpDecMemory) {
        if (!memorySettable)
            Print(QStringLiteral("Decrement memory clock: Not supported.\n"));
        else if (requestValue(currentMemory - memoryDelta, memory))
            set(0, memory, flags);
        else
            outOfRange("Decrement memory clock");
    }
}

void CGPUClockWidget::ExecuteClockStatus(DeviceHandle device)
{
    QStringList lines{QStringLiteral("Current Clock Settings:")};
    std::uint32_t value = 0;
    if (VESTREL_CLOCK_GetClock(device, 0, &value, 0) == 0) {
        const QString text = engineRunsAcg(device) ? QStringLiteral("SCLK = %1 Mhz (ACG)") : QStringLiteral("SCLK = %1 Mhz");
        lines << text.arg(megahertz(value));
    }
    for (const SummaryLine& line : kSummary)
        if (VESTREL_CLOCK_GetClock(device, line.domain, &value, 0) == 0)
            lines << QString::fromLatin1(line.text).arg(megahertz(value));
    std::uint32_t capability = 0;
    if (VESTREL_CLOCK_QueryClock(device, 12, &capability) == 0 && (capability & 0x1)) {
        if (VESTREL_CLOCK_GetClock(device, 12, &value, 0) == 0)
            lines << QStringLiteral("MAINPLLCLK = %1 Mhz").arg(megahertz(value));
        if (VESTREL_CLOCK_GetClock(device, 11, &value, 0) == 0)
            lines << QStringLiteral("REFCLK = %1 Mhz").arg(megahertz(value));
    }
    for (const PllLines& pll : kPllLines) {
        if (VESTREL_CLOCK_GetPLLClock(device, pll.id, &value, 0) == 0)
            lines << QString::fromLatin1(pll.clock).arg(megahertz(value));
        if (VESTREL_CLOCK_GetRefClock(device, pll.id, &value, 0) == 0)
            lines << QString::fromLatin1(pll.reference).arg(megahertz(value));
    }
    printList(lines);
}

void CGPUClockWidget::ExecuteEngineMemoryReading(DeviceHandle device, bool memoryReadable)
{
    std::uint32_t engine = 0, memory = 0;
    VESTREL_CLOCK_GetClocks(device, &engine, &memory, 0x10000);
    const bool acg = engineRunsAcg(device);
    QStringList lines;
    if (m_Console.m_bGetEngine)
        lines << (acg ? QStringLiteral("Engine: %1 Mhz (ACG)") : QStringLiteral("Engine: %1 Mhz")).arg(megahertz(engine));
    else if (m_Console.m_bGetMemory)
        lines << (memoryReadable ? QStringLiteral("Memory: %1 Mhz").arg(megahertz(memory))
                                 : QStringLiteral("Memory: Not Supported."));
    printList(lines);
}

void CGPUClockWidget::ExecuteClockLog(DeviceHandle device, const DeviceInstanceMap& instances, bool memoryReadable)
{
    QString name = QStringLiteral("ELNCLK.LOG");
    if (m_GraphicsDevices.size() != 1) {
        const auto found = instances.find(device);
        if (found == instances.end()) {
            Print(QStringLiteral("Target device instance ID cannot be determined.\n"));
            return;
        }
        name = QString::asprintf("ELNCLK%d.LOG", found->second);
    }
    QFile file(name);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::uint32_t engine = 0, memory = 0;
    VESTREL_CLOCK_GetClocks(device, &engine, &memory, 0x10000);
    if (!opened)
        return;
    QByteArray text = "\nCurrent Clock Settings:\n";
    text += QString::asprintf("\tEngine: %0.2f Mhz\n", engine * 0.01).toLatin1();
    if (memoryReadable)
        text += QString::asprintf("\tMemory: %0.2f Mhz\n", memory * 0.01).toLatin1();
    file.write(text);
    file.close();
}

void CGPUClockWidget::ExecuteJoqSet(DeviceHandle device)
{
    const ClockConsoleRequest& request = m_Console;
    std::uint32_t vclk = 0, dclk = 0;
    if ((request.m_bJoqVclkGiven && !requestMegahertz(request.m_nVclkMHz, vclk)) ||
        (request.m_bJoqDclkGiven && !requestMegahertz(request.m_nDclkMHz, dclk))) {
        outOfRange("Set JOQ clocks");
        return;
    }
    std::uint32_t dclkCapability = 0, vclkCapability = 0;
    const bool dclkDomain = VESTREL_CLOCK_QueryClock(device, 4, &dclkCapability) == 0 && (dclkCapability & 0x2) &&
                            request.m_bJoqDclkGiven;
    const bool vclkDomain = VESTREL_CLOCK_QueryClock(device, 5, &vclkCapability) == 0 && (vclkCapability & 0x2) &&
                            request.m_bJoqVclkGiven;
    // Results start at 0, so a failed call prints 0.00 rather than whatever the stack held.
    std::uint32_t vclkOut = 0, dclkOut = 0;
    if (dclkDomain || vclkDomain) {
        if (dclkDomain)
            VESTREL_CLOCK_SetClock(device, 4, dclk, 0);
        if (vclkDomain)
            VESTREL_CLOCK_SetClock(device, 5, vclk, 0);
        VESTREL_CLOCK_GetClock(device, 4, &dclkOut, 0);
        VESTREL_CLOCK_GetClock(device, 5, &vclkOut, 0);
    } else {
        VESTREL_JOQ_SetJOQCLK(device, vclk, &vclkOut, dclk, &dclkOut, 0);
    }
    Print(QString::asprintf("    Current JOQ PLL VCLK      : %0.2f MHz\n", vclkOut * 0.01));
    Print(QString::asprintf("    Current JOQ PLL DCLK      : %0.2f MHz\n", dclkOut * 0.01));
}

void CGPUClockWidget::ExecuteJoqGet(DeviceHandle device)
{
    std::uint32_t capability = 0, vclk = 0, dclk = 0;
    if (VESTREL_CLOCK_QueryClock(device, 4, &capability) == 0 && (capability & 0x1)) {
        VESTREL_CLOCK_GetClock(device, 4, &dclk, 0);
        VESTREL_CLOCK_GetClock(device, 5, &vclk, 0);
    } else {
        VESTREL_JOQ_GetJOQCLK(device, &vclk, &dclk);
    }
    printList({QStringLiteral("    Current JOQ PLL VCLK      : %1 MHz\n").arg(megahertz(vclk)),
               QStringLiteral("    Current JOQ PLL DCLK      : %1 MHz\n").arg(megahertz(dclk))});
}

void CGPUClockWidget::ExecuteJezSet(DeviceHandle device)
{
    const ClockConsoleRequest& request = m_Console;
    std::uint32_t evclk = 0, ecclk = 0;
    if ((request.m_bJezEvclkGiven && !requestMegahertz(request.m_nEvclkMHz, evclk)) ||
        (request.m_bJezEcclkGiven && !requestMegahertz(request.m_nEcclkMHz, ecclk))) {
        outOfRange("Set JEZ clocks");
        return;
    }
    std::uint32_t evclkOut = 0, ecclkOut = 0;
    VESTREL_JEZ_SetJEZCLK(device, evclk, &evclkOut, ecclk, &ecclkOut, 0);
    Print(QString::asprintf("    Current JEZ PLL EVCLK      : %0.2f MHz\n", evclkOut * 0.01));
    Print(QString::asprintf("    Current JEZ PLL ECCLK      : %0.2f MHz\n", ecclkOut * 0.01));
}

void CGPUClockWidget::ExecuteJezGet(DeviceHandle device)
{
    if (VESTREL_JEZ_UpdateJEZPLL(device, 0) == 0) {
        std::uint32_t evclk = 0, ecclk = 0;
        VESTREL_JEZ_GetJEZCLK(device, &evclk, &ecclk);
        printList({QStringLiteral("    Current JEZ PLL EVCLK      : %1 MHz\n").arg(megahertz(evclk)),
                   QStringLiteral("    Current JEZ PLL ECCLK      : %1 MHz\n").arg(megahertz(ecclk))});
    } else {
        printList({QStringLiteral("    Current JEZ PLL EVCLK      : N/A\n"),
                   QStringLiteral("    Current JEZ PLL ECCLK      : N/A\n")});
    }
}

void CGPUClockWidget::ExecuteSingleClocks(DeviceHandle device)
{
    for (int record = 0; record < kClockOptionCount; ++record) {
        const ClockOptionRequest& option = m_Console.m_Clocks[record];
        const SingleClock& clock = kSingleClocks[record];
        if (!option.bSet && !option.bGet)
            continue;
        if (option.bSet) {
            std::uint32_t target = 0;
            const std::uint32_t flags = record == kSocClockRecord && m_Console.m_bAdjustPll ? 0x80000000u : 0u;
            if (!requestMegahertz(option.nValueMHz, target) || VESTREL_CLOCK_SetClock(device, clock.domain, target, flags) != 0)
                Print(QString::fromLatin1(clock.failure) + QLatin1Char('\n'));
        }
        const QString prefix = QString::fromLatin1(clock.prefix);
        std::uint32_t status = 0;
        if (VESTREL_CLOCK_GetClockStatus(device, clock.domain, 3, &status) != 0) {
            Print(prefix + QStringLiteral("UNKNOWN\n"));
        } else if (status == 0) {
            Print(prefix + QStringLiteral("OFF\n"));
        } else {
            std::uint32_t frequency = 0;
            if (VESTREL_CLOCK_GetClock(device, clock.domain, &frequency, 0) != 0)
                Print(prefix + QStringLiteral("ERR\n"));
            else
                Print(prefix + QString::asprintf("%0.2f MHz\n", frequency * 0.01));
        }
    }
}

void CGPUClockWidget::ExecuteLatency(bool status)
{
    // The request's latency options reach the counters through the device's latency set-up.
    SetupLatencyCounters();
    if (!m_bLatencyEnabled) {
        EnableLatencyCounters(true);
        m_bLatencyEnabled = true;
        ui->pushButtonLCEnable->setText(tr("Disable"));
    }
    if (status) {
        QFile::remove(QFile::decodeName(QByteArray::fromStdString(m_sLatencyLogFile)));
        ui->checkBoxSaveSamples->setChecked(true);
        UpdateLatencyCounters();
    } else {
        ResetLatencyCounters();
    }
}
