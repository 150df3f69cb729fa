// Page base: lazy initialisation on the first show, de-initialisation on stop, remote-command delivery.
#include "HVXWidget.h"

#include "RemoteChannels.h"
#include "access/ToolLog.h"

#include <QCloseEvent>
#include <QEvent>

HVXWidget::HVXWidget(const QString& name, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_name(name)
{
    // Automatic delivery: the receiver thread raises the signal, the slot runs on the page's own thread.
    connect(this, &HVXWidget::remoteCommand, this, &HVXWidget::ProcessRemoteCommand, Qt::AutoConnection);
}

bool HVXWidget::event(QEvent* e)
{
    if (e->type() == QEvent::Show && !m_initialized) {
        InitializeGUI();
        m_initialized = true;
        CToolLog::Instance().Debug << "HVXWidget::event::Show() \"" << m_name.toStdString() << "\" Initializing."
                                   << std::endl;
    }
    return QWidget::event(e);
}

void HVXWidget::stop()
{
    if (m_initialized) {
        DeinitializeGUI();
        m_initialized = false;
        CToolLog::Instance().Debug << "HVXWidget::stop() \"" << m_name.toStdString() << "\" Deinitializing."
                                   << std::endl;
    } else {
        CToolLog::Instance().Debug << "HVXWidget::stop() \"" << m_name.toStdString()
                                   << "\" but Deinitialize already complete." << std::endl;
    }
}

void HVXWidget::closeEvent(QCloseEvent* e)
{
    CToolLog::Instance().Debug << "HVXWidget::closeEvent() \"" << m_name.toStdString()
                               << "\" but Deinitialize already complete." << std::endl;
    QWidget::closeEvent(e);
}

void HVXWidget::ProcessRemoteCommand(const QByteArray&) {}

bool HVXWidget::SendRemoteCommand(const QByteArray& message)
{
    return hvx::app::SendRemoteMessage(message);
}
