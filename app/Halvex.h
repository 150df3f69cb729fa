// The main window: page registry, docks, workspace files, console dispatch and the remote receiver.
#pragma once

#include "CommandLine.h"
#include "PageRegistry.h"
#include "RemoteChannels.h"

#include <QDockWidget>
#include <QList>
#include <QMainWindow>
#include <QMap>

#include <vector>

class HVXWidget;
class QAction;
class QMenu;
class ToolInterface;

// A dock holding one page, starting its tool on the first show and stopping it when closed.
class ToolDockWidget : public QDockWidget {
    Q_OBJECT

public:
    ToolDockWidget(const QString& title, QWidget* parent, ToolInterface* tool);

    ToolInterface* Tool() const { return m_tool; }
    bool Started() const { return m_started; }
    // Stops the tool when the dock is hidden and its tool was started.
    void StopIfHidden();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ToolInterface* m_tool;
    bool m_started = false;
};

class Halvex : public QMainWindow {
    Q_OBJECT

public:
    // pages: the page table to build from (the program's own by default).
    explicit Halvex(QWidget* parent = nullptr, std::vector<PageEntry> pages = HalvexPages());
    ~Halvex() override;

    // Page registry.
    bool SelectPages(const QString& specification);
    bool CreatePages();
    bool ParsePageSpec(const QString& specification);
    void AddTool(ToolInterface* tool);
    int PageCount() const { return m_pages.size(); }
    HVXWidget* PageAt(int position) const;
    QString PageName(int position) const;
    const QList<int>& SelectedNumbers() const { return m_selected; }
    const QMap<QString, ToolInterface*>& Tools() const { return m_tools; }
    const QList<ToolDockWidget*>& Docks() const { return m_docks; }

    // Console mode.
    bool RunConsole(const QStringList& arguments, std::vector<bool>& consumed, bool& consoleError,
                    const DeviceInstanceMap& instances);
    void PrintUsage();

    // Workspaces.
    void SaveWorkspace(const QString& path);
    void LoadWorkspace(const QString& path);
    // "hvx_default.tmw" in the home directory; empty without a home (HOME unset or empty).
    static QString DefaultWorkspacePath();
    bool RaiseStartPage(const QString& text);
    bool SaveOnExit() const;

    // Remote commands.
    // The program's receiver: 127.0.0.1 port 8998, 3000 ms for a connection's whole message.
    bool StartRemoteReceiver();
    // A receiver on another port (0: the system chooses; the receiver's Port() tells) and message wait.
    bool StartRemoteReceiver(int messageWaitMs, quint16 port);
    void StopRemoteReceiver();
    RemoteReceiverThread* Receiver() const { return m_receiver; }
    bool DispatchRemoteCommand(const QByteArray& message);

public slots:
    void onSaveAs();
    void onLoad();
    void onSaveDefault();
    void onLoadDefault();
    void onClearWorkspace();
    void on_actionSave_workspace_on_exit_triggered();
    void on_actionReset_workspace_triggered();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // The window's questions and alarms; tests answer them without a modal box.
    virtual void ShowCritical(const QString& title, const QString& text);
    virtual bool ConfirmSaveDefault();
    virtual QString ChooseWorkspaceFile(bool forSaving);

private:
    void SetupForm();
    void DeletePage(int position);
    // The default workspace's path; without a home, empty after one Warning in the process.
    static QString DefaultWorkspaceOrWarn();

    std::vector<PageEntry> m_entries;
    QList<HVXWidget*> m_pages;
    QList<int> m_selected;
    QList<int> m_unsupported;
    QMap<QString, ToolInterface*> m_tools;
    QList<ToolDockWidget*> m_docks;
    ToolDockWidget* m_lastDock = nullptr;
    bool m_firstShown = false;
    bool m_saveOnExit = true;
    RemoteReceiverThread* m_receiver = nullptr;

    QAction* actionSave_as_default_workspace = nullptr;
    QAction* actionSave_workspace_as = nullptr;
    QAction* actionLoad_default_workspace = nullptr;
    QAction* actionLoad_workspace = nullptr;
    QAction* actionExit = nullptr;
    QAction* actionSave_workspace_on_exit = nullptr;
    QAction* actionReset_workspace = nullptr;
    QAction* actionClear_workspace = nullptr;
    QWidget* centralWidget = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuTools = nullptr;
};
