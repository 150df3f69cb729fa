// The unified log without widgets: the selection model and device discovery, the data-interface start and
// variable placement, the CSV texts, sampling, the console run with its two threads, the CSV file and the
// UDP stream, and the console options. The page widget owns one core and forwards to it; the console run
// and its tests use the core alone.
#pragma once

#include "UnilogRecords.h"
#include "UnilogUdpSender.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

class CLogSetup;
class QWidget;
class UnilogLibrary;

namespace hvx::platform {
class Clock;
}

// Process-wide: the page's restricted flag (usage variant), and the console run's keep-logging flag.
extern std::atomic<bool> Extern_Unilog_Page;
extern std::atomic<bool> Unilog_Logging_Active;

// What the page around the core does for it in the GUI.
class UnilogHost {
public:
    virtual ~UnilogHost() = default;
    // A sampled cell's new text for the row's tree item.
    virtual void ShowCell(UnilogParameter& parameter, int column, const QString& text) = 0;
    // Stops a GUI run after a failed table request (the Start/Stop button's stop).
    virtual void StopGuiRun() = 0;
    // The GUI configuration (setup files and trees); the console configures through the core alone.
    virtual bool LoadSetupGui() = 0;
};

// Pacing figures of the last console run.
struct UnilogPacing {
    std::uint64_t ticks = 0;
    std::uint64_t skippedDeadlines = 0;
    // Lateness of each tick's start against its deadline (ns), kept only when set.
    std::vector<std::int64_t>* lateness = nullptr;
};

class UnilogCore {
public:
    explicit UnilogCore(bool restricted = false);
    ~UnilogCore();
    UnilogCore(const UnilogCore&) = delete;
    UnilogCore& operator=(const UnilogCore&) = delete;

    // ---- seams ----
    void SetLibrary(UnilogLibrary& library) { m_library = &library; }
    UnilogLibrary& Library() const { return *m_library; }
    // The clock of every stamp and sleep; null: the platform's.
    void SetClock(hvx::platform::Clock* clock) { m_clock = clock; }
    // The clock that paces the console timer thread; null: the stamp clock.
    void SetPacingClock(hvx::platform::Clock* clock) { m_pacingClock = clock; }
    hvx::platform::Clock& StampClock() const;
    hvx::platform::Clock& PacingClock() const;
    // Standard input of the key-wait thread.
    void SetInputDescriptor(int fd) { m_inputFd = fd; }
    // The directory of "unilog.csv", "terminate.txt", "unilogdlg.dat" and "unilogsetup.cfg"; empty: the
    // working directory.
    void SetBaseDirectory(const QString& directory) { m_baseDirectory = directory; }
    QString PathOf(const QString& name) const;
    void SetHost(UnilogHost* host) { m_host = host; }
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    // Sends a remote-command message (default: the shell's TCP sender).
    void SetRemoteSender(std::function<bool(const QByteArray&)> sender) { m_remoteSender = std::move(sender); }

    // One message: printed while the console flag is set, else a box through the pages' dialog seam.
    void Message(const QString& title, const QString& text);

    // ---- selection model and discovery ----
    bool FindDevices();
    bool FindByPath(const QString& key, UnilogGroup*& group, UnilogDevice*& device) const;
    static std::int32_t IndexOfName(const QStringList& names, const QString& name);
    bool FindDeviceInTree(const UnilogTree* tree, const QString& name, std::int32_t& index) const;
    static bool FindShownGroup(const std::vector<UnilogGroup*>& groups, const QString& name, std::int32_t& index);

    // ---- data interfaces and placement ----
    bool InitializeDataInterfaces(const QString& setupFileName);
    bool ReadVariableDescriptor(std::uint32_t component, std::uint32_t handle, std::int32_t index,
                                UnilogVariableDescriptor& descriptor);
    // The console configuration, or the host's GUI configuration.
    bool LoadSetup();
    void CreateTreeRecords();
    // The four tree widgets the records point at (may stay null in the console).
    void SetTreeWidgets(const std::array<QTreeWidget*, 4>& widgets) { m_treeWidgets = widgets; }

    // ---- texts ----
    void BuildCsvLine(bool header, QString& out) const;
    void WriteDeviceLines();

    // ---- sampling and the runs ----
    void ReadSample();
    void LogTick();
    // GUI run: the device preparation of a start (run flags, feature configuration, PMF sampling).
    void PrepareDevicesForRun();
    // GUI run: the device restore of a stop.
    void RestoreDevicesAfterRun();
    bool Execute();
    void WriteHeader();
    bool SendRecord(const QString& text);
    QString UdpTimeText(bool withMilliseconds) const;
    // "dd.MM.yyyy hh:mm:ss.zzz" of the stamp clock's local time.
    QString StampText() const;
    int OpenLogFile();
    bool LogFileOpen() const { return m_log.is_open(); }
    void CloseLogFile();
    bool CheckStopFile();
    void CloseUdp();

    // ---- console options ----
    // Claims per argument in claimed (same length as arguments); records become valid unless the parse
    // stopped for no device. A listing or a fatal option error sets EndRequested.
    bool Parse(const QStringList& arguments, std::vector<bool>& claimed, bool& recordsValid);
    bool GetUsage(QStringList& lines) const;
    bool EndRequested() const { return m_endRequested; }

    // ---- state (the page and the tests reach it directly) ----
    bool m_restricted = false;
    std::vector<std::unique_ptr<UnilogDevice>> m_devices;
    bool m_discovered = false;
    bool m_devicesFound = false;
    QStringList m_selectedKeys;
    QStringList m_cpuKeys, m_graphicsKeys, m_northBridgeKeys;
    bool m_cpuFirst = false;
    QString m_setupFileName;           // the page's setup file ("unilogsetup.cfg" once devices are found)
    std::uint32_t m_pmTableVersion = 0;
    std::uint32_t m_pmfTableVersion = 0;
    std::vector<UnilogTree> m_trees;
    QStringList m_treeNames;
    std::unique_ptr<CLogSetup> m_setupDialog;
    std::vector<std::uint8_t> m_valueBuffer;
    bool m_configured = false;

    // Run state.
    bool m_console = false;
    std::uint32_t m_componentMask = 0;
    bool m_allGroups = false;
    QStringList m_groupPaths;
    QString m_consoleSetupFile; // -unilogsetup=
    bool m_stopCheck = false;
    QString m_outputFileName;   // -unilogoutput=
    QString m_serverAddress, m_serverPort;
    std::uint32_t m_period = 1000;
    std::uint32_t m_sampleLimit = 0;
    std::atomic<std::uint32_t> m_sampleCount{0};
    std::atomic<bool> m_abort{false};
    std::int32_t m_deviceIndex = -1;
    std::atomic<bool> m_warmedUp{false};
    bool m_firstPassDone = false;
    bool m_logSystemInfo = false;
    bool m_udpOpen = false;
    QString m_logFileName = QStringLiteral("unilog.csv");
    QString m_externPmPath, m_externPmfPath;
    bool m_externPm = false, m_externPmf = false;
    bool m_remotePeriod = false, m_remoteSetup = false, m_remoteStart = false, m_remoteStop = false,
         m_remoteDevice = false;
    QString m_remoteSetupName;
    bool m_tipsOn = true;
    UnilogPacing m_pacing;

    // Text of the last device listing or group listing (also printed).
    static const std::array<std::uint32_t, 15> kPeriods;

private:
    friend class UnilogTimerThread;
    bool StartComponents(UnilogDevice& device, std::uint32_t counts[6]);
    bool PlaceVariable(UnilogDevice& device, const UnilogVariableDescriptor& d);
    std::vector<UnilogDevice*> RunDevices();
    bool ChooseGroups(const std::vector<UnilogDevice*>& run, QString& message);
    void RestoreRunDevices(const std::vector<UnilogDevice*>& run);
    bool ExecuteRemote();
    void RangeCheckDevice(std::int32_t index);
    void ListDevices();
    void ListGroups();

    UnilogLibrary* m_library;
    hvx::platform::Clock* m_clock = nullptr;
    hvx::platform::Clock* m_pacingClock = nullptr;
    int m_inputFd = 0;
    QString m_baseDirectory;
    UnilogHost* m_host = nullptr;
    QWidget* m_dialogParent = nullptr;
    std::function<bool(const QByteArray&)> m_remoteSender;
    std::array<QTreeWidget*, 4> m_treeWidgets{};
    std::ofstream m_log;
    UnilogUdpSender m_udp;
    QString m_pendingCells; // the data cells of the current tick
    bool m_tickAborted = false;
    bool m_endRequested = false;
};
