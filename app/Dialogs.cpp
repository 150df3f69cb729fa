// The real message boxes and file dialog, and the seam that lets a test stand in for them.
#include "Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace hvx::app {

namespace {

// Modal boxes with the page as parent, one OK button and no default button.
class BoxDialogs : public Dialogs {
public:
    void Warning(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    void Critical(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::critical(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    void Information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    QString SaveFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    }
    QString OpenFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }
    QString ExistingDirectory(QWidget* parent, const QString& title, const QString& start) override
    {
        return QFileDialog::getExistingDirectory(parent, title, start,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    }
};

Dialogs* g_installed = nullptr;

} // namespace

bool Dialogs::Question(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

Dialogs& CurrentDialogs()
{
    static BoxDialogs boxes;
    return g_installed ? *g_installed : boxes;
}

Dialogs* InstallDialogs(Dialogs* dialogs)
{
    Dialogs* previous = g_installed;
    g_installed = dialogs;
    return previous;
}

} // namespace hvx::app
