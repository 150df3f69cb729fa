// The unified log's console options: matching, the run state they fill, the listings, the remote
// requests to a running window and the usage text.
#include "UnilogCore.h"

#include "Version.h"

#include <limits>

namespace {

// A signed decimal number at the start of the text; 0 when there is none; saturated to 32 bits.
std::int32_t numberOf(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > std::numeric_limits<std::int32_t>::max() + 1LL)
            value = std::numeric_limits<std::int32_t>::max() + 1LL;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

QString valueOf(const QString& argument)
{
    const int eq = argument.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : argument.mid(eq + 1);
}

bool has(const QString& argument, const char* option)
{
    return argument.contains(QLatin1String(option), Qt::CaseInsensitive);
}

} // namespace

void UnilogCore::RangeCheckDevice(std::int32_t index)
{
    FindDevices();
    const std::size_t n = m_devices.size();
    if (static_cast<std::uint32_t>(index) >= n) {
        hvx::app::Print(QStringLiteral("Unilog Error: Unsupported device index - must be 0 - ") +
                        QString::number(static_cast<long long>(n) - 1) + QStringLiteral(".\n"));
        m_endRequested = true;
    }
}

void UnilogCore::ListDevices()
{
    QString text;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        text += QStringLiteral("Device#") + QString::number(i) + QLatin1Char(' ') + m_devices[i]->description +
                QLatin1Char('\n');
    hvx::app::Print(text);
}

void UnilogCore::ListGroups()
{
    QString text;
    for (const auto& device : m_devices) {
        text += QStringLiteral("---------") + device->name + QStringLiteral("---------\n");
        for (const auto& group : device->groups)
            text += group->pathKey + QLatin1Char('\n');
    }
    hvx::app::Print(text);
}

bool UnilogCore::Parse(const QStringList& arguments, std::vector<bool>& claimed, bool& recordsValid)
{
    claimed.assign(static_cast<std::size_t>(arguments.size()), false);
    recordsValid = false;
    m_endRequested = false;
    if (arguments.size() < 2)
        return false;
    m_console = false;
    m_externPm = false;
    m_stopCheck = false;
    m_selectedKeys.clear();
    m_deviceIndex = -1;
    bool result = false;
    for (int a = 1; a < arguments.size(); ++a) {
        const QString& arg = arguments[a];
        claimed[static_cast<std::size_t>(a)] = true;
        const QString value = valueOf(arg);
        if (has(arg, "-uniloglistdevices")) {
            FindDevices();
            ListDevices();
            m_endRequested = true;
            recordsValid = true;
            return false;
        } else if (has(arg, "-unilogcpudevicesfirst")) {
            m_cpuFirst = true;
            m_discovered = false;
            if (!FindDevices()) {
                hvx::app::Print(QStringLiteral("Unilog Error: No supported devices found.\n"));
                return false;
            }
            result = false;
        } else if (has(arg, "-uniloglistgroups")) {
            if (!FindDevices()) {
                hvx::app::Print(QStringLiteral("Unilog Error: No supported devices found.\n"));
                return false;
            }
            if (!m_configured) {
                const bool console = m_console;
                m_console = true;
                LoadSetup();
                m_console = console;
            }
            ListGroups();
            m_endRequested = true;
            recordsValid = true;
            return false;
        } else if (has(arg, "-unilogdevice=")) {
            m_deviceIndex = numberOf(value);
            RangeCheckDevice(m_deviceIndex);
            if (m_endRequested) {
                recordsValid = true;
                return false;
            }
        } else if (has(arg, "-unilog=")) {
            m_console = true;
            m_componentMask = 0;
            bool all = true;
            for (const QString& item : value.split(QLatin1Char(','))) {
                auto in = [&](const char* word) { return item.contains(QLatin1String(word), Qt::CaseInsensitive); };
                if (in("pmf"))
                    m_componentMask |= kUnilogPMF;
                else if (in("btc"))
                    m_componentMask |= kUnilogBTC;
                else if (in("tmon") || in("tsen"))
                    m_componentMask |= kUnilogTMON;
                else if (in("clk"))
                    m_componentMask |= kUnilogCLK;
                else if (in("pm"))
                    m_componentMask |= kUnilogPM;
                else if (in("mp2"))
                    m_componentMask |= kUnilogMP2;
                else if (in("*") || in("all"))
                    m_componentMask |= 0x1F;
                else
                    all = false;
            }
            result = all;
        } else if (has(arg, "-unilogallgroups")) {
            m_allGroups = true;
            m_console = true;
            result = true;
        } else if (has(arg, "-unilogsetup=")) {
            m_consoleSetupFile = value;
            m_console = true;
            result = true;
        } else if (has(arg, "-unilogexternpmspec=") || has(arg, "-unilogexternpmfspec=")) {
            const bool pmf = has(arg, "-unilogexternpmfspec=");
            if (!m_restricted && !Extern_Unilog_Page) {
                if (value.toLocal8Bit().size() > 1023) {
                    hvx::app::Print(QStringLiteral("Unilog Error: ") +
                                    (pmf ? QStringLiteral("-unilogexternpmfspec=") : QStringLiteral("-unilogexternpmspec=")) +
                                    QStringLiteral(" path is longer than 1023 characters.\n"));
                    result = false;
                } else if (pmf) {
                    m_externPmfPath = value;
                    m_externPmf = true;
                } else {
                    m_externPmPath = value;
                    m_externPm = true;
                }
            }
        } else if (has(arg, "-uniloggroups=")) {
            QStringList paths = value.split(QLatin1Char(','));
            bool any = false;
            for (const QString& p : paths)
                any = any || !p.isEmpty();
            if (!any) {
                hvx::app::Print(QStringLiteral("Unilog Error: No group paths to log specified!\n"));
                m_endRequested = true;
                recordsValid = true;
                return false;
            }
            m_groupPaths = paths;
            m_console = true;
            result = true;
        } else if (has(arg, "-unilogstopcheck")) {
            m_stopCheck = true;
            result = true;
        } else if (has(arg, "-unilogserverip=")) {
            if (!m_restricted && !Extern_Unilog_Page) {
                const QStringList parts = value.split(QLatin1Char(':'));
                if (parts.size() == 2) {
                    m_serverAddress = parts[0];
                    m_serverPort = parts[1];
                    result = true;
                } else {
                    result = false;
                }
            }
        } else if (has(arg, "-unilogperiod=")) {
            const std::int32_t period = numberOf(value);
            m_period = period < 0 || period > 4000 ? 4000u : period < 50 ? 50u : static_cast<std::uint32_t>(period);
            result = true;
        } else if (has(arg, "-unilogoutput=")) {
            m_outputFileName = value;
            result = true;
        } else if (has(arg, "-unilogcount=")) {
            const std::int32_t count = numberOf(value);
            m_sampleLimit = count < 0 ? 0u : static_cast<std::uint32_t>(count);
            result = true;
        } else if (has(arg, "-unilognoesckey") || has(arg, "-unilogexitonerror")) {
            // Listed in the usage; accepted so that a run as documented works, without effect.
        } else if (arg.startsWith(QLatin1String("-gui:"), Qt::CaseInsensitive)) {
            const QString sub = arg.mid(5);
            auto is = [&](const char* word) { return sub.startsWith(QLatin1String(word), Qt::CaseInsensitive); };
            if (is("unilogperiod=")) {
                const std::int32_t period = numberOf(value);
                m_period = static_cast<std::uint32_t>(period);
                if (period >= 0 && std::find(kPeriods.begin(), kPeriods.end(), static_cast<std::uint32_t>(period)) !=
                                       kPeriods.end()) {
                    m_remotePeriod = true;
                    result = true;
                }
            } else if (is("unilogsetup=")) {
                if (value.toLocal8Bit().size() > 252) {
                    hvx::app::Print(QStringLiteral("Unilog Error: -gui:unilogsetup= file name is longer than 252 "
                                                   "bytes.\n"));
                    m_remoteSetup = false;
                    result = false;
                } else {
                    m_remoteSetupName = value;
                    m_consoleSetupFile = value;
                    m_remoteSetup = true;
                    result = true;
                }
            } else if (is("unilogstart")) {
                m_remoteStart = true;
                m_remoteStop = false;
                result = true;
            } else if (is("unilogstop")) {
                m_remoteStop = true;
                m_remoteStart = false;
                result = true;
            } else if (is("unilogdevice=")) {
                m_deviceIndex = numberOf(value);
                RangeCheckDevice(m_deviceIndex);
                if (m_endRequested) {
                    recordsValid = true;
                    return false;
                }
                m_remoteDevice = true;
                result = true;
            } else if (is("unilogcpudevicesfirst")) {
                m_cpuFirst = true;
                result = true;
            }
        } else {
            claimed[static_cast<std::size_t>(a)] = false;
        }
    }
    recordsValid = true;
    return result;
}

bool UnilogCore::ExecuteRemote()
{
    auto message = [](char code, const QByteArray& payload) {
        QByteArray m;
        m.append(static_cast<char>(3 + payload.size()));
        m.append(static_cast<char>(50));
        m.append(code);
        m.append(payload);
        return m;
    };
    if (m_remotePeriod) {
        const auto it = std::find(kPeriods.begin(), kPeriods.end(), m_period);
        if (it == kPeriods.end())
            return false;
        return m_remoteSender(message(0, QByteArray(1, static_cast<char>(it - kPeriods.begin()))));
    }
    if (m_remoteSetup) {
        const QByteArray name = m_remoteSetupName.toLocal8Bit();
        if (name.size() > 252)
            return false;
        return m_remoteSender(message(1, name));
    }
    if (m_remoteStop)
        return m_remoteSender(message(3, QByteArray()));
    if (m_remoteStart)
        return m_remoteSender(message(2, QByteArray()));
    return false;
}

bool UnilogCore::GetUsage(QStringList& lines) const
{
    lines << QStringLiteral("Unified log (Unilog)") << QString() << QStringLiteral("<options>");
    const QStringList groupLines = {
        QStringLiteral(" NOTE: use only one mandatory option from -unilogallgroups, -uniloggroups or -unilogsetup"),
        QStringLiteral(" -uniloglistgroups           List groups for all components in all selected device(s)"),
        QStringLiteral(" -unilogallgroups            Log all supported groups in all selected device(s)"),
        QStringLiteral(" -uniloggroups=<group,...>   Log only specified groups (names are case sensitive)"),
        QStringLiteral("                             where group=root/<device>/<group>")};
    const QString setupLine =
        QStringLiteral(" -unilogsetup=<file>         Log only groups listed in setup text file (one group per line)");
    if (!Extern_Unilog_Page) {
        lines << QStringLiteral("  NOTE: Not every ASIC supports all components")
              << QStringLiteral(" -unilog=<component,...>     Log specified supported components (mandatory):")
              << QStringLiteral("                             PM   - Power Management data from SMU")
              << QStringLiteral("                             BTC  - Power Supply Monitor counts from PSM counters")
              << QStringLiteral("                             TSEN - Thermal data from  sensors + DPTC data from SMU")
              << QStringLiteral("                             PMF  - System Power Management Framework data from drivers "
                                "and Windows OS")
              << QStringLiteral("                             CLK  - Clock Frequencies")
              << QStringLiteral(" ex. -unilog=PM,BTC,TSEN,CLK Log PM, BTC TSEN, PMF and CLK data") << QString();
        lines << groupLines;
        lines << QStringLiteral(" ex: -uniloggroups=\"root/CPU0/CORES,root/GPU0/TDP,root/GPU1/TMON0\"") << setupLine
              << QString()
              << QStringLiteral(" -unilogserverip=<ip_addr:port> Stream data over the network to listening UDP socket")
              << QStringLiteral("                                WARNING: Data is transmitted unencrypted and is human "
                                "readable")
              << QStringLiteral("                                Don't use the option it on WiFi networks - it can be "
                                "intercepted")
              << QStringLiteral(" -unilogoutput=<file>        Log data into specified file")
              << QStringLiteral(" -unilogperiod=<#>           Sampling interval (50-60,000 ms, default is 1000)")
              << QStringLiteral(" -unilogstopcheck            Check and stop if dummy terminate.txt file exists")
              << QStringLiteral(" -unilogcount=<#>            Log # samples and stop")
              << QStringLiteral(" -unilognoesckey             Don't check for ESC key while logging")
              << QStringLiteral(" -unilogexitonerror          Exit if unilog can't proceed for some "
                                "device/component/group");
    } else {
        lines << QStringLiteral("  NOTE: Not every device supports all data components")
              << QStringLiteral(" -unilog=<components>        Log specified supported components (mandatory):")
              << QStringLiteral("                             PM   - Power Management data from SMU (all CPU/SoC/GPU)")
              << QStringLiteral("                             TSEN - Thermal sensors monitoring + DPTC data (most SoC)")
              << QStringLiteral("                             PMF  - System Power Management Framework prameters from "
                                "OS/drivers")
              << QStringLiteral("                                    PMF data belongs to SYSTEM, not to the specific "
                                "device and")
              << QStringLiteral("                                    typically supported only on latest mobile SoC based "
                                "systems)")
              << QStringLiteral(" ex. -unilog=PM,PMF,TSEN     Log PM, PMF and TSEN data") << QString();
        lines << groupLines;
        lines << QStringLiteral(" ex: -uniloggroups=\"root/CPU0/CORES,root/GPU0/PPT,root/SYSTEM/Battery\"") << setupLine
              << QString() << QStringLiteral("  -unilogoutput=<file>       Log data into specified file")
              << QStringLiteral("  -unilogperiod=<#>          Sampling interval (50-60,000 msec, default is 1000)")
              << QStringLiteral("  -unilogstopcheck           Check and stop if dummy terminate.txt file exists in run "
                                "directory")
              << QStringLiteral("  -unilogcount=<#>           Log # samples and stop")
              << QStringLiteral("  -unilognoesckey            Don't check for ESC key while logging")
              << QStringLiteral("  -unilogexitonerror         Exit if unilog can't proceed for some "
                                "device/component/group");
    }
    return true;
}
