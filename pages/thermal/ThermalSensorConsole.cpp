// The thermal page's console mode: usage lines, options, the sensor-list export, sensor logging until a
// stop request, and the summary and GNB summary loops (also ended by a stop request).
#include "thermal/ThermalSensorWidget.h"

#include "Version.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"
#include "thermal/ThermalBase.h"
#include "thermal/ThermalPageLibrary.h"

#include <cerrno>
#include <cstring>

using hvx::app::Print;

namespace {
constexpr int kStopPollMs = 20;
constexpr int kSummaryPeriodMs = 1000;

void sleepMs(std::uint32_t ms)
{
    hvx::platform::Platform::current().clock().sleepMilliseconds(ms);
}

QString valueOf(const QString& argument)
{
    return argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
}
} // namespace

bool CThermalSensorWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("Thermal Sensors") << QStringLiteral(" ") << QStringLiteral("<options>:")
          << QStringLiteral("  -gfxstatuslog                  continuously generate GFX status summary (csv) into "
                            "\"gnbsummary.log\"")
          << QStringLiteral("  -gnbsummarylog                 continuously generate GNB status summary into "
                            "\"gnbsummary.log\"")
          << QStringLiteral("  -export_sensor_list=<filename> Export list of sensors available in current system "
                            "configuration for use with thermal sensor logging initiated from console mode operation")
          << QStringLiteral("  -log_sensors[=<filename>]      Log sensor readings, based on the sensors in the list "
                            "if the file is provided (see -exportsensorlist)")
          << QStringLiteral("  -log_format=legacy|csv         Logged data format (by default CSV will be used)")
          << QStringLiteral("  -log_type=normal|avgminmax     Logged data style (normal - log current sample only, "
                            "avgminmax - log avg/min/max)")
          << QStringLiteral("  -log_interval=<#>              Logged data sampling interval in msec")
          << QStringLiteral("  -log_file=<filename>           Output filename for the logged data")
          << QStringLiteral("  -log_rdi_average               Log average RDI values (vs single sample based on "
                            "sampling interval)")
          << QStringLiteral("  -skipsmcmessage                skip send smc message, avoid the potential conflict with "
                            "other client");
    return true;
}

bool CThermalSensorWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    bool result = false;
    for (int a = 1; a < arguments.size(); ++a) {
        const QString& argument = arguments[a];
        auto equals = [&](const char* option) {
            return argument.compare(QLatin1String(option), Qt::CaseInsensitive) == 0;
        };
        auto contains = [&](const char* option) {
            return argument.contains(QLatin1String(option), Qt::CaseInsensitive);
        };
        bool matched = true;
        bool rowResult = true;
        if (equals("-append")) {
            m_Console.append = true;
        } else if (equals("-gfxstatuslog")) {
            m_Console.summaryLoop = m_Console.active = true;
        } else if (equals("-gnbsummarylog")) {
            m_Console.gnbLoop = m_Console.active = true;
        } else if (contains("-export_sensor_list=")) {
            m_Console.exportList = m_Console.active = true;
            m_Console.exportFile = valueOf(argument).toLocal8Bit().toStdString();
        } else if (contains("-log_sensors=")) {
            m_Console.logSensors = m_Console.active = true;
            m_Console.sensorListFile = valueOf(argument).toLocal8Bit().toStdString();
        } else if (equals("-log_sensors")) {
            m_Console.logSensors = m_Console.active = true;
            m_Console.sensorListFile.clear();
        } else if (equals("-log_rdi")) {
            m_Console.logRdi = m_Console.active = true;
        } else if (equals("-log_rdi_average")) {
            m_Console.logRdiAverage = m_Console.active = true;
        } else if (contains("-log_format=")) {
            const QString value = valueOf(argument);
            if (value.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
                m_Console.csv = true;
            else if (value.compare(QLatin1String("legacy"), Qt::CaseInsensitive) == 0)
                m_Console.csv = false;
            else
                rowResult = false;
        } else if (contains("-log_type=")) {
            const QString value = valueOf(argument);
            if (value.compare(QLatin1String("normal"), Qt::CaseInsensitive) == 0)
                m_Console.avgMinMax = false;
            else if (value.compare(QLatin1String("avgminmax"), Qt::CaseInsensitive) == 0)
                m_Console.avgMinMax = true;
            else
                rowResult = false;
        } else if (contains("-log_interval=")) {
            bool ok = false;
            const int interval = valueOf(argument).toInt(&ok, 10);
            m_nInterval = ok ? interval : 0;
            rowResult = ok;
        } else if (contains("-log_file=")) {
            m_sSampleFile = valueOf(argument).toLocal8Bit().toStdString();
        } else if (contains("-skipsmcmessage")) {
            m_bSkipSmcMessage = true;
        } else {
            matched = false;
        }
        if (matched) {
            Record(a).recognised = Record(a).consumed = true;
            result = rowResult;
        }
    }
    SetRecordsValid(true);
    return result;
}

void CThermalSensorWidget::ReportConsoleFile(const char* what, const std::string& fileName, int error)
{
    std::string line = "Thermal Sensors: cannot open the ";
    line += what;
    line += " \"";
    line += fileName;
    line += "\": ";
    line += std::strerror(error);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    CToolLog::Instance().Error << line << std::endl;
}

void CThermalSensorWidget::OpenStopListener()
{
    m_pStopListener = std::make_unique<hvx::app::StopListener>(m_nStopPort);
    if (!m_pStopListener->Listen())
        m_pStopListener.reset();
}

bool CThermalSensorWidget::CheckStopRequest()
{
    return m_pStopListener && m_pStopListener->StopRequested();
}

bool CThermalSensorWidget::Execute(const DeviceInstanceMap&)
{
    DetectDevices();
    m_bConsoleActive = true;
    if (m_Console.exportList) {
        if (m_bDevicesPresent)
            for (std::size_t i = 0; i < m_Devices.size(); ++i)
                AddDeviceSensors(this, m_Devices[i].handle, m_Devices[i].mq2, static_cast<int>(i), nullptr);
        errno = 0;
        if (!ExportSensorList(m_Console.exportFile))
            ReportConsoleFile("sensor list export file", m_Console.exportFile, errno);
    }
    if (m_Console.logSensors)
        return RunSensorLogging();
    if (m_Console.summaryLoop)
        return RunSummaryLoop();
    if (m_Console.gnbLoop)
        return RunGNBSummaryLoop();
    return true;
}

bool CThermalSensorWidget::RunSensorLogging()
{
    DeleteSensors();
    ThermalPageLibrary& library = ThermalLibrary();
    if (m_bDevicesPresent)
        for (std::size_t i = 0; i < m_Devices.size(); ++i) {
            AddDeviceSensors(this, m_Devices[i].handle, m_Devices[i].mq2, static_cast<int>(i), nullptr);
            library.VCTF_SetTemperatureConfig(m_Devices[i].handle, 1, m_Console.logRdiAverage ? 1 : 0);
        }
    if (!m_Console.sensorListFile.empty()) {
        errno = 0;
        if (!LoadSensorList(m_Console.sensorListFile))
            ReportConsoleFile("sensor list file", m_Console.sensorListFile, errno ? errno : ENOENT);
    } else {
        for (CThermalBase* sensor : m_Sensors)
            sensor->SetEnabled(true);
    }
    for (CThermalBase* sensor : m_Sensors) {
        sensor->SetCsvFormat(m_Console.csv);
        sensor->SetAvgMinMax(m_Console.avgMinMax);
    }
    if (m_Console.csv)
        WriteSampleHeader();
    errno = 0;
    std::FILE* file = std::fopen(m_sSampleFile.c_str(), "a");
    if (!file)
        ReportConsoleFile("sample file", m_sSampleFile, errno);
    OpenStopListener();
    QString banner = QStringLiteral("Sensor logging started.\n=======================\nOutput filename = \"");
    banner += QString::fromLocal8Bit(m_sSampleFile.c_str());
    banner += QStringLiteral("\"\nLogging interval (msec) = ");
    banner += QString::number(m_nInterval);
    banner += QStringLiteral("\nSensor list file = ");
    banner += m_Console.sensorListFile.empty() ? QStringLiteral("<All Sensors>")
                                               : QString::fromLocal8Bit(m_Console.sensorListFile.c_str());
    banner += QStringLiteral("\nFile format = ");
    banner += m_Console.csv ? QStringLiteral("CSV") : QStringLiteral("Legacy");
    banner += QStringLiteral("\nLogging style = ");
    banner += m_Console.avgMinMax ? QStringLiteral("Avg/Min/Max") : QStringLiteral("current value");
    banner += QStringLiteral("\n=======================\nLogging runs indefinitely. To stop the logging, please use "
                             "\"Halvex -FinishLooping\".\n");
    Print(banner);
    std::int64_t remaining = 0;
    for (;;) {
        if (CheckStopRequest()) {
            if (file)
                std::fclose(file);
            m_pStopListener.reset();
            return true;
        }
        const std::uint32_t wait = std::min<std::uint32_t>(static_cast<std::uint32_t>(remaining), kStopPollMs);
        if (wait)
            sleepMs(wait);
        remaining -= wait;
        if (remaining > 0)
            continue;
        std::string status;
        WriteSample(file, status, m_Console.csv);
        if (file)
            std::fputs("\n", file);
        remaining = m_nInterval;
    }
}

bool CThermalSensorWidget::WaitWithStopPolls(int milliseconds)
{
    for (int left = milliseconds; left > 0; left -= kStopPollMs) {
        if (CheckStopRequest())
            return true;
        sleepMs(static_cast<std::uint32_t>(std::min(left, kStopPollMs)));
    }
    return CheckStopRequest();
}

bool CThermalSensorWidget::RunSummaryLoop()
{
    ThermalPageLibrary& library = ThermalLibrary();
    m_bFirstSummarySample = true;
    m_nSummarySamples = 0;
    for (const ThermalDeviceEntry& device : m_Devices) {
        library.DC_SetSWCounterStatus(device.handle, 1);
        std::uint32_t controllers = 0;
        if (library.DC_GetNoOfControllers(device.handle, &controllers) == 0)
            for (std::uint32_t j = 0; j < controllers; ++j) {
                library.DC_EnableCounter(device.handle, j, 1);
                library.DC_ResetCounter(device.handle, j);
            }
    }
    OpenStopListener();
    for (;;) {
        ++m_nSummarySamples;
        if (!(m_Console.append && !m_bFirstSummarySample))
            WriteSummaryHeader();
        WriteSummarySample();
        if (WaitWithStopPolls(kSummaryPeriodMs)) {
            m_pStopListener.reset();
            return true;
        }
    }
}

bool CThermalSensorWidget::RunGNBSummaryLoop()
{
    ThermalPageLibrary& library = ThermalLibrary();
    m_bFirstGNBSample = true;
    m_nGNBSamples = 0;
    for (const ThermalDeviceEntry& device : m_Devices) {
        library.DC_SetSWCounterStatus(device.handle, 1);
        library.DC_EnableCommonCounter(device.handle, 1);
        library.DC_ResetCommonCounter(device.handle);
        std::uint32_t controllers = 0;
        if (library.DC_GetNoOfControllers(device.handle, &controllers) == 0)
            for (std::uint32_t j = 0; j < controllers; ++j) {
                library.DC_EnableCounter(device.handle, j, 1);
                library.DC_ResetCounter(device.handle, j);
            }
    }
    OpenStopListener();
    for (;;) {
        ++m_nGNBSamples;
        WriteGNBSummary(m_Console.append);
        if (WaitWithStopPolls(kSummaryPeriodMs)) {
            m_pStopListener.reset();
            return true;
        }
    }
}
