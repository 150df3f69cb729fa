// The base of every tool page: a dockable widget, a console command handler and a workspace tool.
#pragma once

#include "CommandLine.h"
#include "ToolInterface.h"

#include <QByteArray>
#include <QWidget>

class HVXWidget : public QWidget, public CCommandLine, public HVXToolInterface {
    Q_OBJECT

public:
    explicit HVXWidget(const QString& name, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    virtual QString GetName() const override { return m_name; }
    virtual int GetToolId() const = 0;
    // De-initialises the page when it is initialised; also the tool's stop.
    void stop() override;

    QString toolName() const override { return GetName(); }
    QWidget* widget() override { return this; }

    // The text the unified log writes into its files ("Halvex v" and the version).
    const QString& ProductVersion() const { return m_productVersion; }
    void SetProductVersion(const QString& text) { m_productVersion = text; }
    bool IsInitialized() const { return m_initialized; }

    // Sends one remote-command message to the copy of the program that has the window open; true when
    // every byte was written within the time limit.
    static bool SendRemoteCommand(const QByteArray& message);

signals:
    void remoteCommand(const QByteArray& message);

public slots:
    virtual void ProcessRemoteCommand(const QByteArray& message);

protected:
    virtual void InitializeGUI() = 0;
    virtual void DeinitializeGUI() = 0;

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_initialized = false;
    QString m_name;
    QString m_productVersion = QStringLiteral(" ");
};
