// The base of the console pages: a plain-text console with a welcome text, a prompt, one input line after
// it, Return to run the line, Tab completion and a 64-line history that Up and Down bring back.
#pragma once

#include "HVXWidget.h"

#include <QObject>
#include <QString>

class QPlainTextEdit;

// Holder of a console page's generated form.
class CUi {
public:
    virtual ~CUi() = default;
    // Builds the form's widgets on the page and connects the page's slots by object name.
    virtual void setupUi(QWidget* page) = 0;
    // The console ("plainTextEdit").
    virtual QPlainTextEdit* GetTextEdit() = 0;
};

class CDebuggerWidget;

// The console's key handling, installed on the text edit.
class KeyPressEater : public QObject {
public:
    explicit KeyPressEater(CDebuggerWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDebuggerWidget* m_pPage;
};

class CDebuggerWidget : public HVXWidget {
    Q_OBJECT

public:
    static constexpr int kHistorySize = 64;

    // ui: owned. The form is built on the page at once.
    CDebuggerWidget(const char* name, CUi* ui, const QString& prompt, const QString& welcome,
                    QWidget* parent = nullptr);
    ~CDebuggerWidget() override;

    QString GetToolName() const { return GetName(); }
    QWidget* GetWidget() { return this; }

    // The answer to one command line; the base knows no command.
    virtual QString ProcessCommand(const QString& line);
    // The text that replaces the word under the cursor on Tab; the base completes nothing.
    virtual QString CompleteWord(const QString& word);

    void AddToHistory(const QString& line);
    QString PreviousHistoryEntry();
    QString NextHistoryEntry();
    void ClearScreen();
    const QString& Prompt() const { return m_sPrompt; }

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    // The key handling of the console (the event filter's work).
    bool HandleKey(QKeyEvent* event);

    CUi* m_pUi;
    int m_nInputStart = 0;
    QString m_History[kHistorySize];
    int m_nHistoryLast = -1;
    int m_nHistoryCursor = -1;
    bool m_bHistoryWrapped = false;
    QString m_sPrompt;
    QString m_sWelcome;

    friend class KeyPressEater;

protected slots:
    void on_plainTextEdit_cursorPositionChanged();
};
