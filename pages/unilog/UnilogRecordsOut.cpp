// The unified log's records: CSV header and data cells, device description lines, the file header, the
// UDP records, the time stamps, the output file and the stop file.
#include "UnilogCore.h"

#include "Dialogs.h"
#include "UnilogFormat.h"
#include "platform/Platform.h"

#include <QFile>

#include <cstdio>
#include <ctime>
#include <set>

namespace {

struct LocalTime {
    std::tm tm{};
    unsigned milliseconds = 0;
};

LocalTime localTime(hvx::platform::Clock& clock)
{
    std::uint64_t seconds = 0, microseconds = 0;
    clock.timeOfDay(seconds, microseconds);
    LocalTime t;
    const std::time_t s = static_cast<std::time_t>(seconds);
    localtime_r(&s, &t.tm);
    t.milliseconds = static_cast<unsigned>(microseconds / 1000);
    return t;
}

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void UnilogCore::BuildCsvLine(bool header, QString& out) const
{
    QStringList cells;
    for (const auto& devicePointer : m_devices) {
        const UnilogDevice& device = *devicePointer;
        if (device.shownGroups.empty())
            continue;
        cells.append(unilog::CsvCell(header ? device.label + QStringLiteral(" [FW ") + device.firmware + QLatin1Char(']')
                                            : device.label));
        for (const UnilogGroup* group : device.shownGroups) {
            if (!group->enabled || group->parameters.empty())
                continue;
            const std::size_t width = group->parameters.front().cells.size();
            if (width < 2)
                continue;
            for (std::size_t d = 1; d < width; ++d) {
                for (const UnilogParameter& p : group->parameters) {
                    if (p.captionRow || d >= p.cells.size() || p.cells[d].hidden)
                        continue;
                    if (header)
                        cells.append(unilog::CsvCell(unilog::Trim(device.name + QLatin1Char(' ') + group->name +
                                                                  QLatin1Char(' ') + p.name + QLatin1Char(' ') +
                                                                  p.cells[d].valueLabel)));
                    else
                        cells.append(unilog::CsvCell(static_cast<int>(d) < p.columnTexts.size()
                                                         ? p.columnTexts[static_cast<int>(d)]
                                                         : QString()));
                }
            }
        }
    }
    out = unilog::Join(cells, QStringLiteral(","));
}

void UnilogCore::WriteDeviceLines()
{
    std::set<QByteArray> texts;
    for (const QString& key : m_selectedKeys) {
        UnilogGroup* group = nullptr;
        UnilogDevice* device = nullptr;
        if (FindByPath(key, group, device) && device && device->kind != kUnilogKindSystem)
            texts.insert(device->description.toLocal8Bit());
    }
    for (const QByteArray& text : texts) {
        const int did = text.indexOf("DID");
        m_log << (did < 0 ? text : text.left(did)).toStdString() << '\n';
    }
}

void UnilogCore::WriteHeader()
{
    QString cells;
    BuildCsvLine(true, cells);
    if (m_log.is_open()) {
        if (m_logSystemInfo) {
            m_log << "Unilog\n";
            WriteDeviceLines();
        }
        m_log << "Time Stamp," << cells.toLocal8Bit().toStdString() << '\n';
        m_log.flush();
    }
    if (!m_udpOpen)
        m_udpOpen = m_udp.Open(m_serverAddress, m_serverPort);
    if (m_udpOpen)
        SendRecord(QStringLiteral("Time Stamp,") + cells);
}

bool UnilogCore::SendRecord(const QString& text)
{
    if (!m_udpOpen || !m_udp.IsOpen())
        return true;
    const QByteArray record = (QStringLiteral("--[ ") + UdpTimeText(true) + QStringLiteral(" ] --,")).toLatin1() +
                              text.toLocal8Bit();
    constexpr int kPiece = 16384;
    for (int at = 0; at < record.size(); at += kPiece) {
        if (!m_udp.Send(record.mid(at, kPiece)))
            return false;
    }
    return true;
}

QString UnilogCore::UdpTimeText(bool withMilliseconds) const
{
    const LocalTime t = localTime(StampClock());
    char buffer[32];
    if (withMilliseconds)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03u", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec,
                      t.milliseconds);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
    return QString::fromLatin1(buffer);
}

QString UnilogCore::StampText() const
{
    const LocalTime t = localTime(StampClock());
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d.%03u", t.tm.tm_mday, t.tm.tm_mon + 1,
                  t.tm.tm_year + 1900, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.milliseconds);
    return QString::fromLatin1(buffer);
}

int UnilogCore::OpenLogFile()
{
    if (m_log.is_open())
        m_log.close();
    m_log.clear();
    if (QFile(PathOf(m_logFileName)).open(QIODevice::ReadOnly)) {
        const LocalTime t = localTime(StampClock());
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y_%m%d_%H%M", &t.tm);
        const int dot = m_logFileName.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            m_logFileName += QString::fromLatin1(stamp);
        else
            m_logFileName.insert(dot, QString::fromLatin1(stamp));
    }
    m_log.open(nativePath(PathOf(m_logFileName)), std::ios::out | std::ios::app);
    if (!m_log.is_open() && !m_console)
        hvx::app::ShowWarning(m_dialogParent, QStringLiteral("Power Management"),
                              QStringLiteral("Can't open log file to write!\n Make sure your application runs as "
                                             "Administrator (on Windows OS).\n"));
    return 1;
}

void UnilogCore::CloseLogFile()
{
    if (m_log.is_open())
        m_log.close();
}

void UnilogCore::CloseUdp()
{
    m_udp.Close();
    m_udpOpen = false;
}

bool UnilogCore::CheckStopFile()
{
    if (!m_stopCheck)
        return false;
    const QString path = PathOf(QStringLiteral("terminate.txt"));
    if (!QFile::exists(path))
        return false;
    QFile::remove(path);
    return true;
}
