// The pages' message boxes and file dialogs, behind one seam: the program shows real modal boxes, a test
// installs a recorder that keeps what was asked and answers without blocking.
#pragma once

#include <QString>

class QWidget;

namespace hvx::app {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal boxes with one OK button.
    virtual void Warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
    // A save-file dialog; the chosen path, empty when the user cancels.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) = 0;
    // A modal question with the buttons Yes and No, No the default; true when the answer is Yes.
    virtual bool Question(QWidget* parent, const QString& title, const QString& text);
    // An open-file dialog for an existing file; the chosen path, empty when the user cancels (also the
    // answer of dialogs that do not offer it).
    virtual QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) { return QString(); }
    // A directory dialog showing directories only, symbolic links not resolved; the chosen directory,
    // empty when the user cancels (also the answer of dialogs that do not offer it).
    virtual QString ExistingDirectory(QWidget*, const QString&, const QString&) { return QString(); }
};

// The dialogs in use: the installed ones, else the real boxes.
Dialogs& CurrentDialogs();
// Installs dialogs (not owned; null puts the real boxes back). Returns the previously installed ones.
Dialogs* InstallDialogs(Dialogs* dialogs);

inline void ShowWarning(QWidget* parent, const QString& title, const QString& text)
{
    CurrentDialogs().Warning(parent, title, text);
}
inline void ShowCritical(QWidget* parent, const QString& title, const QString& text)
{
    CurrentDialogs().Critical(parent, title, text);
}
inline void ShowInformation(QWidget* parent, const QString& title, const QString& text)
{
    CurrentDialogs().Information(parent, title, text);
}
inline bool AskQuestion(QWidget* parent, const QString& title, const QString& text)
{
    return CurrentDialogs().Question(parent, title, text);
}
inline QString ChooseOpenFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    return CurrentDialogs().OpenFileName(parent, title, start, filter);
}
inline QString ChooseExistingDirectory(QWidget* parent, const QString& title, const QString& start)
{
    return CurrentDialogs().ExistingDirectory(parent, title, start);
}
inline QString ChooseSaveFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    return CurrentDialogs().SaveFileName(parent, title, start, filter);
}

} // namespace hvx::app
