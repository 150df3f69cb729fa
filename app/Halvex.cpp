// Main window: form and actions, page registry and selection, docks, workspace files, console dispatch.
#include "Halvex.h"

#include "HVXWidget.h"
#include "RemoteChannels.h"
#include "Version.h"
#include "WorkspaceFile.h"
#include "access/ToolLog.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolBar>

#include <exception>

// The form's icons live in this static library; the program registers them on first use.
static void initResources()
{
    Q_INIT_RESOURCE(Halvex);
}

namespace {

QString formText(const char* text)
{
    return QCoreApplication::translate("HalvexView", text);
}

// Name text without double quotes and blanks, as page names are compared.
QString bareName(QString text)
{
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char(' '));
    return text;
}

// Base-10 integer with an optional leading minus sign, nothing else.
bool parseInteger(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

ToolDockWidget::ToolDockWidget(const QString& title, QWidget* parent, ToolInterface* tool)
    : QDockWidget(title, parent), m_tool(tool)
{
}

void ToolDockWidget::showEvent(QShowEvent* e)
{
    if (!m_started) {
        m_tool->start();
        m_started = true;
    }
    QDockWidget::showEvent(e);
}

void ToolDockWidget::closeEvent(QCloseEvent* e)
{
    m_tool->stop();
    m_started = false;
    QDockWidget::closeEvent(e);
}

void ToolDockWidget::StopIfHidden()
{
    if (!isVisible() && m_started) {
        m_tool->stop();
        m_started = false;
    }
}

Halvex::Halvex(QWidget* parent, std::vector<PageEntry> pages) : QMainWindow(parent), m_entries(std::move(pages))
{
    SetupForm();
    setWindowTitle(QStringLiteral("Halvex v") + QString::fromLatin1(hvx::app::VersionText()));
    centralWidget->hide();
    setDockNestingEnabled(true);
    connect(actionSave_workspace_as, &QAction::triggered, this, &Halvex::onSaveAs);
    connect(actionSave_as_default_workspace, &QAction::triggered, this, &Halvex::onSaveDefault);
    connect(actionLoad_workspace, &QAction::triggered, this, &Halvex::onLoad);
    connect(actionLoad_default_workspace, &QAction::triggered, this, &Halvex::onLoadDefault);
    connect(actionClear_workspace, &QAction::triggered, this, &Halvex::onClearWorkspace);
    connect(actionExit, &QAction::triggered, this, &QWidget::close);
}

Halvex::~Halvex()
{
    StopRemoteReceiver();
    // Pages without a dock (or never shown and closed) have no parent to delete them.
    for (int p = 0; p < m_pages.size(); ++p)
        if (m_pages[p])
            DeletePage(p);
}

void Halvex::SetupForm()
{
    initResources();
    setObjectName(QStringLiteral("HalvexView"));
    resize(400, 300);
    const QIcon save(QStringLiteral(":/Halvex/Resources/Save.png"));
    const QIcon load(QStringLiteral(":/Halvex/Resources/Load.png"));
    const QIcon gear(QStringLiteral(":/Halvex/Resources/Gear.png"));
    auto action = [this](const char* name, const char* text, const QIcon& icon) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setText(formText(text));
        a->setIcon(icon);
        return a;
    };
    actionSave_as_default_workspace = action("actionSave_as_default_workspace", "Save as default workspace", save);
    actionSave_workspace_as = action("actionSave_workspace_as", "Save workspace as", save);
    actionLoad_default_workspace = action("actionLoad_default_workspace", "Load default workspace", load);
    actionLoad_workspace = action("actionLoad_workspace", "Load workspace", load);
    actionExit = action("actionExit", "Exit", QIcon());
    actionSave_workspace_on_exit = action("actionSave_workspace_on_exit", "Save workspace on exit", save);
    actionSave_workspace_on_exit->setCheckable(true);
    actionSave_workspace_on_exit->setChecked(true);
    actionSave_workspace_on_exit->setIconVisibleInMenu(false);
    actionReset_workspace = action("actionReset_workspace", "Reset workspace", gear);
    actionReset_workspace->setToolTip(formText("Reset current workspace to default view"));
    actionClear_workspace = action("actionClear_workspace", "Clear workspace", gear);
    actionClear_workspace->setToolTip(formText("Clear workspace by closing all widgets"));

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(centralWidget);
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    menuFile = new QMenu(bar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuFile->setTitle(formText("File"));
    menuTools = new QMenu(bar);
    menuTools->setObjectName(QStringLiteral("menuTools"));
    menuTools->setTitle(formText("Tools"));
    setMenuBar(bar);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(status);

    bar->addAction(menuFile->menuAction());
    bar->addAction(menuTools->menuAction());
    menuFile->addAction(actionSave_as_default_workspace);
    menuFile->addAction(actionLoad_default_workspace);
    menuFile->addAction(actionSave_workspace_as);
    menuFile->addAction(actionLoad_workspace);
    menuFile->addSeparator();
    menuFile->addAction(actionReset_workspace);
    menuFile->addAction(actionClear_workspace);
    menuFile->addAction(actionSave_workspace_on_exit);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);
    setWindowTitle(formText("Halvex"));
    QMetaObject::connectSlotsByName(this);
}

// ---- page registry -------------------------------------------------------------------------------------

HVXWidget* Halvex::PageAt(int position) const
{
    return position >= 0 && position < m_pages.size() ? m_pages.at(position) : nullptr;
}

QString Halvex::PageName(int position) const
{
    HVXWidget* page = PageAt(position);
    return page ? page->GetName() : QString();
}

void Halvex::DeletePage(int position)
{
    delete m_pages[position];
    m_pages[position] = nullptr;
}

bool Halvex::CreatePages()
{
    for (const PageEntry& entry : m_entries) {
        try {
            m_pages.append(entry.create ? entry.create() : nullptr);
        } catch (const std::exception& error) {
            ShowCritical(QStringLiteral("Fatal Error"), QString::fromLocal8Bit(error.what()));
            return false;
        }
    }
    const QString product = QStringLiteral("Halvex v") + QString::fromLatin1(hvx::app::VersionText());
    for (HVXWidget* page : m_pages) {
        if (!page)
            continue;
        page->hide();
        page->SetProductVersion(product);
    }
    return true;
}

bool Halvex::ParsePageSpec(const QString& specification)
{
    m_selected.clear();
    if (specification.toLower() == QLatin1String("all"))
        return true;
    for (const QString& part : specification.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        int number = 0;
        if (parseInteger(part, number)) {
            m_selected.append(number);
            continue;
        }
        const QStringList range = part.split(QLatin1Char('-'), Qt::KeepEmptyParts);
        int first = 0, last = 0;
        if (range.size() == 2 && parseInteger(range[0], first) && parseInteger(range[1], last) && last >= first &&
            first > 0) {
            for (int n = first; n <= last; ++n)
                m_selected.append(n);
            continue;
        }
        const QString wanted = bareName(part).toLower();
        if (m_pages.isEmpty())
            return false;
        bool matched = false;
        for (int p = 0; p < m_pages.size(); ++p) {
            if (!m_pages[p] || bareName(m_pages[p]->GetName()).toLower() != wanted)
                continue;
            matched = true;
            if (!m_selected.contains(p + 1))
                m_selected.append(p + 1);
        }
        if (!matched)
            return false;
    }
    return true;
}

bool Halvex::SelectPages(const QString& specification)
{
    CreatePages();
    if (!ParsePageSpec(specification))
        return false;
    if (m_selected.isEmpty()) {
        m_unsupported.clear();
        for (int p = 0; p < m_pages.size(); ++p) {
            if (!m_pages[p])
                continue;
            if (m_pages[p]->IsSupported())
                AddTool(m_pages[p]);
            else
                m_unsupported.append(p);
        }
    } else {
        for (int p = 0; p < m_pages.size(); ++p) {
            if (!m_selected.contains(p + 1) || m_selected.contains(-(p + 1))) {
                DeletePage(p);
            } else if (m_pages[p] && m_pages[p]->IsSupported()) {
                AddTool(m_pages[p]);
            }
        }
    }
    return !m_tools.isEmpty();
}

void Halvex::AddTool(ToolInterface* tool)
{
    const QString name = tool->toolName();
    m_tools.insert(name, tool);
    if (QWidget* widget = tool->widget()) {
        auto* dock = new ToolDockWidget(name, this, tool);
        m_docks.append(dock);
        dock->setObjectName(QStringLiteral("dockwidget:") + name);
        dock->setWidget(widget);
        addDockWidget(Qt::TopDockWidgetArea, dock);
        if (m_lastDock)
            tabifyDockWidget(m_lastDock, dock);
        menuTools->addAction(dock->toggleViewAction());
        m_lastDock = dock;
    }
    if (QMenu* menu = tool->menu())
        menuBar()->addMenu(menu);
    if (QToolBar* bar = tool->toolBar()) {
        bar->setObjectName(QStringLiteral("toolbar:") + name);
        bar->setIconSize(QSize(16, 16));
        addToolBar(bar);
    }
}

// ---- console mode --------------------------------------------------------------------------------------

namespace {

HVXWidget* dockPage(ToolDockWidget* dock)
{
    return dynamic_cast<HVXWidget*>(dock->Tool());
}

} // namespace

bool Halvex::RunConsole(const QStringList& arguments, std::vector<bool>& consumed, bool& consoleError,
                        const DeviceInstanceMap& instances)
{
    consoleError = false;
    consumed.resize(static_cast<std::size_t>(arguments.size()), false);
    std::vector<bool> claimed(static_cast<std::size_t>(m_docks.size()), false);
    for (int d = 0; d < m_docks.size(); ++d) {
        HVXWidget* page = dockPage(m_docks[d]);
        if (!page) {
            hvx::app::Print(QStringLiteral("Error: DockWidget ") + m_docks[d]->windowTitle() +
                            QStringLiteral(" does not support command line operation.\n"));
            continue;
        }
        claimed[static_cast<std::size_t>(d)] = page->Parse(arguments);
        if (page->EndRequested())
            return true; // the page's console work is done; the program ends with status 0
        if (!page->RecordsValid())
            continue;
        const auto& records = page->Records();
        for (std::size_t a = 1; a < consumed.size() && a < records.size(); ++a)
            if (records[a].consumed)
                consumed[a] = true;
    }
    for (int a = 1; a < arguments.size(); ++a) {
        if (consumed[static_cast<std::size_t>(a)])
            continue;
        hvx::app::Print(QStringLiteral("Error: command line argument \"") + arguments[a] +
                        QStringLiteral("\" not recognized.\n"));
        consoleError = true;
    }
    if (consoleError)
        return true;
    bool staysInConsole = false;
    for (int d = 0; d < m_docks.size(); ++d) {
        if (!claimed[static_cast<std::size_t>(d)])
            continue;
        HVXWidget* page = dockPage(m_docks[d]);
        if (!page->Execute(instances)) {
            hvx::app::Print(
                QStringLiteral("Error: runtime error occurred while processing command line mode request for ") +
                m_docks[d]->windowTitle() + QStringLiteral("\n"));
            consoleError = true;
        }
        if (page->StaysInConsole())
            staysInConsole = true;
    }
    return staysInConsole;
}

void Halvex::PrintUsage()
{
    for (ToolDockWidget* dock : m_docks) {
        HVXWidget* page = dockPage(dock);
        if (!page) {
            hvx::app::Print(QStringLiteral("Error: DockWidget ") + dock->windowTitle() +
                            QStringLiteral(" does not support command line operation.\n"));
            continue;
        }
        QStringList lines;
        if (page->GetUsage(lines))
            hvx::app::Print(lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n"));
    }
}

// ---- workspaces ----------------------------------------------------------------------------------------

QString Halvex::DefaultWorkspacePath()
{
    const QString home = hvx::app::HomeDirectory();
    return home.isEmpty() ? QString() : home + QStringLiteral("/hvx_default.tmw");
}

QString Halvex::DefaultWorkspaceOrWarn()
{
    const QString path = DefaultWorkspacePath();
    static bool warned = false;
    if (path.isEmpty() && !warned) {
        warned = true;
        CToolLog::Instance().Warning << "Halvex - HOME is not set: the default workspace is neither loaded nor saved"
                                     << std::endl;
    }
    return path;
}

bool Halvex::SaveOnExit() const
{
    return m_saveOnExit;
}

void Halvex::SaveWorkspace(const QString& path)
{
    QFile file;
    QString reason;
    const bool open = hvx::app::OpenWorkspaceFile(file, path, true, reason);
    if (!open)
        CToolLog::Instance().Warning << "Halvex::SaveWorkspace() - cannot write " << path.toStdString() << ": "
                                     << reason.toStdString() << std::endl;
    QTextStream stream(&file);
    // QTemporaryDir makes a fresh directory readable by this user only, under TMPDIR or /tmp.
    QTemporaryDir work;
    const QByteArray layout = saveState(0);
    if (open) {
        stream << "main_window_state\n" << layout.size() << "\n";
        stream.flush();
        file.write(layout);
    }
    for (auto it = m_tools.cbegin(); it != m_tools.cend(); ++it) {
        QFile state(work.filePath(it.key()));
        if (!state.open(QIODevice::WriteOnly))
            continue;
        it.value()->saveState(state);
        state.close();
        if (open) {
            stream << it.key() << "\n" << state.size() << "\n";
            stream.flush();
            if (state.open(QIODevice::ReadOnly)) {
                file.write(state.readAll());
                state.close();
            }
        }
        state.remove();
    }
    if (open)
        file.close();
}

void Halvex::LoadWorkspace(const QString& path)
{
    QFile file;
    QTemporaryDir work;
    QString reason;
    bool missing = false;
    const bool open = hvx::app::OpenWorkspaceFile(file, path, false, reason, &missing);
    // A workspace that does not exist yet leaves the default layout without a word.
    if (!open && !missing)
        CToolLog::Instance().Warning << "Halvex::LoadWorkspace() - cannot read " << path.toStdString() << ": "
                                     << reason.toStdString() << "; the default layout is kept" << std::endl;
    if (open) {
        while (!file.atEnd()) {
            QByteArray nameLine = file.readLine();
            const int nul = nameLine.indexOf('\0');
            if (nul >= 0)
                nameLine.truncate(nul);
            nameLine.chop(1);
            const QString name = QString::fromUtf8(nameLine);
            bool ok = false;
            qint64 size = file.readLine().trimmed().toLongLong(&ok, 10);
            if (!ok)
                size = 0;
            // A size that is negative or runs past the end of the file is no record of ours: stop here
            // rather than read, allocate or skip by it.
            if (size < 0 || size > file.size() - file.pos()) {
                CToolLog::Instance().Warning << "Halvex::LoadWorkspace() - " << path.toStdString()
                                             << ": bad size for record \"" << name.toStdString()
                                             << "\", the rest of the file is ignored" << std::endl;
                break;
            }
            const QByteArray data = file.read(size);
            if (name == QLatin1String("main_window_state")) {
                restoreState(data, 0);
            } else if (ToolInterface* tool = m_tools.value(name, nullptr)) {
                QFile state(work.filePath(name));
                if (!state.open(QIODevice::WriteOnly))
                    continue;
                state.write(data);
                state.close();
                if (state.open(QIODevice::ReadOnly)) {
                    tool->restoreState(state);
                    state.close();
                }
                state.remove();
            }
        }
        file.close();
    }
    for (ToolDockWidget* dock : m_docks)
        dock->StopIfHidden();
}

bool Halvex::RaiseStartPage(const QString& text)
{
    for (ToolDockWidget* dock : m_docks) {
        if (dock->windowTitle().remove(QLatin1Char(' ')) == text) {
            dock->raise();
            return true;
        }
    }
    return false;
}

void Halvex::onSaveAs()
{
    const QString name = ChooseWorkspaceFile(true);
    if (!name.isEmpty())
        SaveWorkspace(name);
}

void Halvex::onLoad()
{
    const QString name = ChooseWorkspaceFile(false);
    if (!name.isEmpty())
        LoadWorkspace(name);
}

void Halvex::onSaveDefault()
{
    if (m_saveOnExit && !ConfirmSaveDefault())
        return;
    const QString path = DefaultWorkspaceOrWarn();
    if (!path.isEmpty())
        SaveWorkspace(path);
}

void Halvex::onLoadDefault()
{
    const QString path = DefaultWorkspaceOrWarn();
    if (!path.isEmpty()) {
        LoadWorkspace(path);
        return;
    }
    for (ToolDockWidget* dock : m_docks)
        dock->StopIfHidden();
}

void Halvex::onClearWorkspace()
{
    for (ToolDockWidget* dock : m_docks) {
        dock->hide();
        dock->StopIfHidden();
    }
}

void Halvex::on_actionSave_workspace_on_exit_triggered()
{
    m_saveOnExit = !m_saveOnExit;
    actionSave_workspace_on_exit->setChecked(m_saveOnExit);
}

void Halvex::on_actionReset_workspace_triggered()
{
    ToolDockWidget* first = nullptr;
    for (ToolDockWidget* dock : m_docks) {
        dock->setFloating(false);
        dock->show();
        if (!first)
            first = dock;
        else
            tabifyDockWidget(first, dock);
    }
}

void Halvex::showEvent(QShowEvent* e)
{
    for (int position : m_unsupported)
        DeletePage(position);
    m_unsupported.clear();
    if (!m_firstShown) {
        for (ToolDockWidget* dock : m_docks) {
            dock->setFloating(false);
            dock->hide();
        }
        onLoadDefault();
        m_firstShown = true;
    }
    QMainWindow::showEvent(e);
}

void Halvex::closeEvent(QCloseEvent* e)
{
    if (m_saveOnExit) {
        const QString path = DefaultWorkspaceOrWarn();
        if (!path.isEmpty())
            SaveWorkspace(path);
    }
    e->accept();
    StopRemoteReceiver();
    for (ToolInterface* tool : m_tools)
        tool->stop();
    for (int p = 0; p < m_pages.size(); ++p)
        if (m_pages[p])
            DeletePage(p);
    QMainWindow::closeEvent(e);
}

void Halvex::ShowCritical(const QString& title, const QString& text)
{
    QMessageBox::critical(this, title, text, QMessageBox::Ok);
}

bool Halvex::ConfirmSaveDefault()
{
    return QMessageBox::warning(this, QStringLiteral("Warning"),
                                QStringLiteral("Save Workspace on Exit is selected. If it is still selected when "
                                               "exiting,\nthis workspace will be overwritten. Continue?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString Halvex::ChooseWorkspaceFile(bool forSaving)
{
    const QString filter = QStringLiteral("Workspace Files (*.tmw)");
    return forSaving ? QFileDialog::getSaveFileName(this, QStringLiteral("Save Workspace"), QString(), filter)
                     : QFileDialog::getOpenFileName(this, QStringLiteral("Load Workspace"), QString(), filter);
}

// ---- remote commands -----------------------------------------------------------------------------------

bool Halvex::StartRemoteReceiver()
{
    return StartRemoteReceiver(hvx::app::kChannelTimeoutMs, hvx::app::kRemoteCommandPort);
}

bool Halvex::StartRemoteReceiver(int messageWaitMs, quint16 port)
{
    if (m_receiver)
        return true;
    m_receiver = new RemoteReceiverThread(this, messageWaitMs, port);
    m_receiver->start(QThread::InheritPriority);
    return true;
}

void Halvex::StopRemoteReceiver()
{
    if (!m_receiver)
        return;
    m_receiver->exit(0);
    m_receiver->wait();
    delete m_receiver;
    m_receiver = nullptr;
}

bool Halvex::DispatchRemoteCommand(const QByteArray& message)
{
    const int toolId = message.size() > 1 ? static_cast<signed char>(message.at(1)) : 0;
    for (HVXWidget* page : m_pages)
        if (page && page->GetToolId() == toolId)
            emit page->remoteCommand(message);
    return true;
}
