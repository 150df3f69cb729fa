// The GPU clock page's console options: usage text and the parser that fills the console request.
#include "GPUClockWidget.h"

#include <QFile>
#include <QLocale>

#include <functional>

namespace {

// The single clocks in option order: the option word (without "-" and "=").
constexpr const char* kClockOptions[kClockOptionCount] = {"eclk",   "aclk",   "samclk", "oskclk",  "smnclk",
                                                          "smcclk", "dcefclk", "socclk", "dispclk", "ispclk",
                                                          "sfhclk", "lclk",   "fclk",   "shubclk", "dppclk"};

const char* const kUsage[] = {
    "  -eng=<#>      Set eng clock to new value # (MHz)",
    "  -mem=<#>      Set mem clock to new value # (MHz)",
    "  -clkrestore   Restore to BIOS default values",
    "  -incclk=<#>   Increase mem/eng clock to BIOS default + delta # (MHz)",
    "  -decclk=<#>   Decrease mem/eng clock to BIOS default - delta # (MHz)",
    "  -incmclk=<#>  Increase mem clock to current clk + delta # (MHz)",
    "  -incsclk=<#>  Increase eng clock to current clk + delta # (MHz)",
    "  -decmclk=<#>  Decrease mem clock to current clk - delta # (MHz)",
    "  -decsclk=<#>  Decrease eng clock to current clk - delta # (MHz)",
    "  -socclk=<#>   Set SOC CLK to new value # (MHz)",
    "  -vclk=<#>     Set JOQ VCLK to new value # (MHz)",
    "  -dclk=<#>     Set JOQ DCLK to new value # (MHz)",
    "  -evclk=<#>    Set JEZ PLL EVCLK to new value # (MHz)",
    "  -ecclk=<#>    Set JEZ PLL ECCLK to new value # (MHz)",
    "  -eclk=<#>     Set JEZ ECLK to new value # (MHz)",
    "  -aclk=<#>     Set ACP CLK to new value # (MHz)",
    "  -samclk=<#>   Set SAMU CLK to new value # (MHz)",
    "  -oskclk=<#>   Set OSK CLK to new value # (MHz)",
    "  -smnclk=<#>   Set SMN CLK to new value # (MHz)",
    "  -smcclk=<#>   Set SMC CLK to new value # (MHz)",
    "  -dcefclk=<#>  Set DCEF CLK to new value # (MHz)",
    "  -dispclk=<#>  Set Display CLK to new value # (MHz)",
    "  -ispclk=<#>   Set ISP CLK to new value # (MHz)",
    "  -sfhclk=<#>   Set SFH(MP2) CLK to new value # (MHz)",
    "  -lclk=<#>     Set LCLK to new value # (MHz)",
    "  -shubclk=<#>  Set SHUBCLK to new value # (MHz)",
    "  -dppclk=<#>   Set DPPCLK to new value # (MHz)",
    "  -fclk=<#>     Set FCLK to new value # (MHz)",
    "  -f            Try to set the clock forcefully",
    "  -i=<#>        Specify graphics board instance to use (* = all devices)",
    "  -clklog       Log status to a file called ELNCLK.LOG",
    "  -enable_cks   Enable CKS sequence on SCLK changes (only when Gavrel is disabled)",
    "  -enable_acg   Enable ACG on SCLK changes (only when Gavrel is disabled)",
    "  -use_afll     Use AFLL to for SCLK changes (only when Gavrel is disabled)",
    "  -use_dfll     Use DFLL to for SCLK changes (only when Gavrel is disabled)",
    "  -gcea         Apply GCEA settings after GFXCLK/MCLK is set(applicable only when Gavrel is disabled)",
    "  -lc_log=<filename>    Log latency/underflow counters to <filename>",
    "  -lc_log               Log latency/underflow counters to samples.log",
    "  -lc_urgentonly        Enable urgent only",
    "  -lc_swcounter         Enable underflow SW counter mode",
    "  -lc_enable            Enable latency/underflow counters",
    "  -lc_autorefresh       Auto refresh latency/underflow counters",
    "  -lc_status            Log latency/underflow status to latency.log",
    "  -lc_reset             Reset latency/underflow status",
};

// The text after the first "=" of an argument, to its end.
QString valueOf(const QString& argument)
{
    const int at = argument.indexOf(QLatin1Char('='));
    return at < 0 ? QString() : argument.mid(at + 1);
}

// A base-10 32-bit integer; 0 for text that is no such number.
int integerValue(const QString& argument)
{
    bool ok = false;
    const int value = valueOf(argument).toInt(&ok, 10);
    return ok ? value : 0;
}

// A decimal number in the system locale, then in the C locale; 0.0 for text that is neither.
double doubleValue(const QString& argument)
{
    const QString text = valueOf(argument);
    bool ok = false;
    double value = QLocale::system().toDouble(text, &ok);
    if (ok)
        return value;
    value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0.0;
}

} // namespace

bool CGPUClockWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("GPU clock controls") << QString() << QStringLiteral("<options>");
    for (const char* line : kUsage)
        lines << QString::fromLatin1(line);
    return true;
}

bool CGPUClockWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    if (arguments.size() < 2) {
        SetRecordsValid(true);
        return false;
    }
    ClockConsoleRequest& request = m_Console;
    bool any = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto has = [&argument](const char* option) { return argument.contains(QLatin1String(option)); };
        auto is = [&argument](const char* option) { return argument == QLatin1String(option); };
        auto isAnyCase = [&argument](const char* option) {
            return argument.compare(QLatin1String(option), Qt::CaseInsensitive) == 0;
        };
        bool matched = true;
        bool console = true; // the option makes the page stay in console mode
        auto engineMemory = [&request](std::uint32_t bit) {
            request.m_bSetEngineMemory = true;
            request.m_nEngineMemoryOps |= bit;
        };
        if (is("-clkstat")) {
            request.m_bClockStatus = true;
        } else if (has("-mem=")) {
            engineMemory(kOpSetMemory);
            request.m_dMemoryMHz = doubleValue(argument);
        } else if (is("-mem")) {
            request.m_bGetEngineMemory = request.m_bGetMemory = true;
        } else if (has("-eng=")) {
            engineMemory(kOpSetEngine);
            request.m_dEngineMHz = doubleValue(argument);
        } else if (is("-eng")) {
            request.m_bGetEngineMemory = request.m_bGetEngine = true;
        } else if (is("-clkrestore")) {
            engineMemory(kOpRestore);
        } else if (has("-incclk=")) {
            engineMemory(kOpIncBoth);
            request.m_dMemoryMHz = request.m_dEngineMHz = integerValue(argument);
        } else if (has("-decclk=")) {
            engineMemory(kOpDecBoth);
            request.m_dMemoryMHz = request.m_dEngineMHz = integerValue(argument);
        } else if (has("-incmclk=")) {
            engineMemory(kOpIncMemory);
            request.m_dMemoryMHz = integerValue(argument);
        } else if (has("-decmclk=")) {
            engineMemory(kOpDecMemory);
            request.m_dMemoryMHz = integerValue(argument);
        } else if (has("-incsclk=")) {
            engineMemory(kOpIncEngine);
            request.m_dEngineMHz = integerValue(argument);
        } else if (has("-decsclk=")) {
            engineMemory(kOpDecEngine);
            request.m_dEngineMHz = integerValue(argument);
        } else if (is("-clklog")) {
            request.m_bClockLog = true;
        } else if (has("-vclk=")) {
            request.m_bSetJoq = request.m_bJoqVclkGiven = true;
            request.m_nVclkMHz = integerValue(argument);
        } else if (has("-dclk=")) {
            request.m_bSetJoq = request.m_bJoqDclkGiven = true;
            request.m_nDclkMHz = integerValue(argument);
        } else if (is("-vclk") || is("-dclk")) {
            request.m_bGetJoq = true;
        } else if (has("-evclk=")) {
            request.m_bSetJez = request.m_bJezEvclkGiven = true;
            request.m_nEvclkMHz = integerValue(argument);
        } else if (has("-ecclk=")) {
            request.m_bSetJez = request.m_bJezEcclkGiven = true;
            request.m_nEcclkMHz = integerValue(argument);
        } else if (is("-evclk") || is("-ecclk")) {
            request.m_bGetJez = true;
        } else {
            matched = false;
            for (int c = 0; c < kClockOptionCount && !matched; ++c) {
                const QString word = QString::fromLatin1(kClockOptions[c]);
                if (argument.contains(QLatin1Char('-') + word + QLatin1Char('='))) {
                    request.m_Clocks[c].bSet = true;
                    request.m_Clocks[c].nValueMHz = integerValue(argument);
                    matched = true;
                } else if (argument == QLatin1Char('-') + word) {
                    request.m_Clocks[c].bGet = true;
                    matched = true;
                }
            }
            if (!matched) {
                matched = true;
                console = false;
                if (isAnyCase("-enable_cks")) {
                    request.m_bEnableCks = true;
                } else if (isAnyCase("-enable_acg")) {
                    request.m_bEnableAcg = true;
                } else if (isAnyCase("-use_afll")) {
                    request.m_bUseAfll = true;
                } else if (isAnyCase("-use_dfll")) {
                    request.m_bUseDfll = true;
                } else if (isAnyCase("-gcea")) {
                    request.m_bGcea = true;
                } else if (isAnyCase("-f")) {
                    request.m_bForce = true;
                } else if (has("-lc_log=")) {
                    request.m_bLcLog = true;
                    // The name's bytes as the file system takes them (UTF-8 names stay whole).
                    m_sLatencyLogFile = QFile::encodeName(valueOf(argument)).toStdString();
                } else if (has("-lc_log")) {
                    request.m_bLcLog = true;
                } else if (has("-lc_urgentonly")) {
                    request.m_bLcUrgentOnly = true;
                } else if (has("-lc_swcounter")) {
                    request.m_bLcSwCounter = true;
                } else if (has("-lc_enable")) {
                    request.m_bLcEnable = true;
                } else if (has("-lc_autorefresh")) {
                    request.m_bLcAutoRefresh = true;
                } else if (has("-lc_status")) {
                    request.m_bLcStatus = request.m_bLcLog = true;
                    m_sLatencyLogFile = "latency.log";
                    console = true;
                } else if (has("-lc_reset")) {
                    request.m_bLcReset = true;
                    console = true;
                } else if (has("-adjpll")) {
                    request.m_bAdjustPll = true;
                } else {
                    matched = false;
                }
            }
        }
        if (!matched)
            continue;
        Record(i).recognised = Record(i).consumed = true;
        if (console)
            request.m_bConsoleRequest = true;
        any = true;
    }
    SetRecordsValid(true);
    return any;
}
