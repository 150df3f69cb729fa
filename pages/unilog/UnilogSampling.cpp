// The unified log's sampling pass and tick, shared by the console run and the GUI run, and the device
// preparation and restore around a GUI run.
#include "UnilogCore.h"

#include "Dialogs.h"
#include "UnilogFormat.h"
#include "UnilogLibrary.h"
#include "Version.h"

namespace {

struct RequestTexts {
    std::uint32_t component;
    const char* line1;
    const char* line2;
    const char* title;
    const char* box;
};

const RequestTexts kRequests[] = {
    {kUnilogPM, "Failed to get PM data update from one of the selected devices after few attempts!\n",
     "Make sure that SMU FW for the device is loaded and running and you're using lates tool's version.\n",
     "Power Management",
     "Failed to get SMU PM data after few attempts!\nMake sure SMU FW is loaded and running.\nIf not, reboot system, "
     "load SMU FW and try again."},
    {kUnilogMP2, "Failed to get MP2 data update from one of the selected devices after few attempts!\n",
     "Make sure that MP2 FW for the device is loaded and running and you're using lates tool's version.\n", "MP2",
     "Failed to get MP2 data after few attempts!\nMake sure MP2 FW is loaded and running.\nIf not, reboot system, load "
     "MP2 FW and try again."},
    {kUnilogBTC, "Failed to get BTC data update from one of the selected devices!\n",
     "Make sure that latest SMU FW for the device is loaded and running and you're using latest version of the "
     "tool.\n",
     "BTC",
     "Failed to get BTC data!\nMake sure SMU FW is loaded and running.\nIf not, reboot system, load SMU FW and try "
     "again."},
    {kUnilogPMF, "Failed to get PMF data update from graphics drivers!\n",
     "Make sure that the drivers with PMF data support are installed and running.\n", "PMF",
     "Failed to get PMF data!\nMake sure that graphics drivers with PMF data support are installed and "
     "running.\nIf not, reboot the system and try again."},
};

bool knownComponent(std::uint32_t bit)
{
    return bit == kUnilogPM || bit == kUnilogBTC || bit == kUnilogTMON || bit == kUnilogPMF || bit == kUnilogCLK ||
           bit == kUnilogMP2;
}

} // namespace

void UnilogCore::ReadSample()
{
    UnilogLibrary& lib = *m_library;
    const bool warmedUp = m_warmedUp;
    const std::int32_t bufferSize = static_cast<std::int32_t>(m_valueBuffer.size());
    for (const auto& devicePointer : m_devices) {
        UnilogDevice& device = *devicePointer;
        bool skipDevice = false;
        for (const RequestTexts& r : kRequests) {
            if (!device.Supports(r.component) || ((device.shown | m_componentMask) & r.component) == 0)
                continue;
            if (lib.RequestData(r.component, device.handle) == 0)
                continue;
            if (m_console) {
                hvx::app::Print(QString::fromLatin1(r.line1));
                hvx::app::Print(QString::fromLatin1(r.line2));
                m_abort = true;
            } else {
                hvx::app::ShowWarning(m_dialogParent, QString::fromLatin1(r.title), QString::fromLatin1(r.box));
                if (m_host)
                    m_host->StopGuiRun();
            }
            m_tickAborted = true;
            device.SetSupported(r.component, false);
            if (r.component == kUnilogBTC || r.component == kUnilogPMF) {
                skipDevice = true;
                break;
            }
        }
        if (skipDevice || !warmedUp || m_valueBuffer.empty())
            continue;
        for (UnilogGroup* group : device.shownGroups) {
            if (!group->enabled || group->parameters.empty())
                continue;
            const std::size_t width = group->parameters.front().cells.size();
            for (std::size_t c = 1; c + 0 < width; ++c) {
                for (UnilogParameter& p : group->parameters) {
                    if ((!m_console && !p.row) || p.captionRow || c >= p.cells.size() || !p.shown)
                        continue;
                    const UnilogVariable& cell = p.cells[c];
                    if (cell.caption || cell.hidden || (cell.readOnce && m_firstPassDone))
                        continue;
                    if (!knownComponent(p.component))
                        continue;
                    std::int32_t type = 0, size = 0;
                    if (lib.GetVariableValue(p.component, device.handle, static_cast<std::uint32_t>(cell.variableIndex),
                                             &type, &size, m_valueBuffer.data()) != 0)
                        continue;
                    // A value larger than the buffer counts as a failed read: the cell keeps its text.
                    if (size < 0 || size > bufferSize)
                        continue;
                    QString text;
                    if (!unilog::FormatValue(m_valueBuffer.data(), static_cast<std::uint32_t>(type), size,
                                             cell.precision, &text))
                        text.clear();
                    const int column = static_cast<int>(c);
                    while (p.columnTexts.size() <= column)
                        p.columnTexts.append(QString());
                    p.columnTexts[column] = text;
                    if (!m_console && m_host)
                        m_host->ShowCell(p, column, text);
                }
            }
        }
    }
    if (warmedUp)
        m_firstPassDone = true;
    if (!m_warmedUp) {
        m_warmedUp = true;
        return;
    }
    BuildCsvLine(false, m_pendingCells);
    if (!m_serverAddress.isEmpty() && !m_serverPort.isEmpty() && !m_tickAborted) {
        if (!m_udpOpen)
            m_udpOpen = m_udp.Open(m_serverAddress, m_serverPort);
        if (m_udpOpen)
            SendRecord(m_pendingCells);
    }
}

void UnilogCore::LogTick()
{
    m_tickAborted = false;
    if (!m_warmedUp) {
        ReadSample();
        return;
    }
    const QString stamp = StampText();
    ++m_sampleCount;
    m_pendingCells.clear();
    ReadSample();
    // A tick whose table request failed writes no line: the file keeps exactly the complete lines.
    if (m_tickAborted || !m_log.is_open())
        return;
    const QByteArray line = (QStringLiteral("--[ ") + stamp + QStringLiteral(" ] --,") + m_pendingCells).toLocal8Bit();
    m_log.write(line.constData(), line.size());
    m_log.put('\n');
    m_log.flush();
}

void UnilogCore::PrepareDevicesForRun()
{
    UnilogLibrary& lib = *m_library;
    for (const auto& devicePointer : m_devices) {
        UnilogDevice& device = *devicePointer;
        std::uint32_t flags = 0;
        if (lib.GetActiveLoggers(device.handle, &flags) == 0)
            lib.SetActiveLoggers(device.handle, flags | 0x4);
        if (device.Supports(kUnilogPM) && lib.ConfigureFeatures(kUnilogPM, device.handle) != 0) {
            if (m_console)
                hvx::app::Print(QStringLiteral("WARNING! Attempt to disable/configure HW/SW features that may interfere "
                                               "with PM log failed.\nPM log will run, but collected data may be not "
                                               "accurate due to SMU FW lower sampling rate.\n"));
            else
                hvx::app::ShowWarning(m_dialogParent, QStringLiteral("Power Management"),
                                      QStringLiteral("WARNING! Attempt to disable/configure HW/SW features which may "
                                                     "interfere with PM log failed.\nPM log will run, but collected data "
                                                     "may be not accurate due to SMU FW lower sampling rate."));
        }
        if (device.Supports(kUnilogMP2) && lib.ConfigureFeatures(kUnilogMP2, device.handle) != 0) {
            if (m_console)
                hvx::app::Print(QStringLiteral("WARNING! Attempt to disable/configure HW/SW features that may interfere "
                                               "with MP2 log failed.\nMP2 log will run, but collected data may be not "
                                               "accurate due to MP2 FW lower sampling rate.\n"));
            else
                hvx::app::ShowWarning(m_dialogParent, QStringLiteral("MP2"),
                                      QStringLiteral("WARNING! Attempt to disable/configure HW/SW features which may "
                                                     "interfere with MP2 log failed.\nMP2 log will run, but collected "
                                                     "data may be not accurate due to MP2 FW lower sampling rate."));
        }
        if (device.Supports(kUnilogPMF) && lib.StartPMFDataSampling() != 0) {
            if (m_console)
                hvx::app::Print(QStringLiteral("WARNING! Attempt to start PMF data sampling failed.\nRest of the data "
                                               "may run, but PMF data will not be collected.\n"));
            else
                hvx::app::ShowWarning(m_dialogParent, QStringLiteral("Power Management Framework (PMF)"),
                                      QStringLiteral("WARNING! Attempt to start PMF data sampling failed.\n Other data "
                                                     "logging will run, but PMF data will not be collected."));
        }
    }
}

void UnilogCore::RestoreDevicesAfterRun()
{
    UnilogLibrary& lib = *m_library;
    for (const auto& devicePointer : m_devices) {
        UnilogDevice& device = *devicePointer;
        std::uint32_t flags = 0;
        if (lib.GetActiveLoggers(device.handle, &flags) == 0)
            lib.SetActiveLoggers(device.handle, flags & ~0x4u);
        for (std::uint32_t component : {kUnilogPM, kUnilogMP2}) {
            if (!device.Supports(component) || lib.RestoreConfiguredFeatures(component, device.handle) == 0)
                continue;
            const QString what = component == kUnilogPM ? QStringLiteral("PM") : QStringLiteral("MP2");
            const QString text = QStringLiteral("WARNING! Attempt to enable/restore HW/SW features which may interfere "
                                                "with ") +
                                 what + QStringLiteral(" log failed.\nYou may need to reboot the system to restore "
                                                       "initial HW/SW features state.");
            Message(component == kUnilogPM ? QStringLiteral("Power Management") : QStringLiteral("MP2"), text);
        }
        if (device.Supports(kUnilogPMF) && lib.StopPMFDataSampling() != 0) {
            if (m_console)
                hvx::app::Print(QStringLiteral("WARNING! Attempt to stop PMF data sampling failed.\nThe PMF data "
                                               "collection will continue to run.\nYou may need to reboot the system to "
                                               "stop it.\n"));
            else
                hvx::app::ShowWarning(
                    m_dialogParent, QStringLiteral("Power Management Framework (PMF)"),
                    QStringLiteral("WARNING! Attempt to stop PMF data sampling failed.\n PMF data sampling may continue "
                                   "and will put extra load on the system.\nTry to start/stop logging again or reboot "
                                   "the system to stop PMF sampling"));
        }
    }
}
