// The console page base.
#include "DebuggerWidget.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

KeyPressEater::KeyPressEater(CDebuggerWidget* page) : QObject(page), m_pPage(page) {}

bool KeyPressEater::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_pPage->HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

CDebuggerWidget::CDebuggerWidget(const char* name, CUi* ui, const QString& prompt, const QString& welcome,
                                 QWidget* parent)
    : HVXWidget(QString::fromLatin1(name), parent), m_pUi(ui), m_sPrompt(prompt), m_sWelcome(welcome)
{
    m_pUi->setupUi(this);
}

CDebuggerWidget::~CDebuggerWidget()
{
    delete m_pUi;
}

QString CDebuggerWidget::ProcessCommand(const QString&)
{
    return QStringLiteral("Unrecognized command.");
}

QString CDebuggerWidget::CompleteWord(const QString&)
{
    return QString();
}

void CDebuggerWidget::InitializeGUI()
{
    QPlainTextEdit* edit = m_pUi->GetTextEdit();
    edit->installEventFilter(new KeyPressEater(this));
    edit->setFocus();
    edit->appendPlainText(m_sWelcome + m_sPrompt);
    edit->moveCursor(QTextCursor::End);
    m_nInputStart = edit->textCursor().position();
}

void CDebuggerWidget::on_plainTextEdit_cursorPositionChanged()
{
    QPlainTextEdit* edit = m_pUi->GetTextEdit();
    const int position = edit->textCursor().position();
    if (m_nInputStart == position + 1)
        edit->moveCursor(QTextCursor::Right);
    else if (position < m_nInputStart)
        edit->moveCursor(QTextCursor::End);
}

bool CDebuggerWidget::HandleKey(QKeyEvent* event)
{
    QPlainTextEdit* edit = m_pUi->GetTextEdit();
    switch (event->key()) {
    case Qt::Key_Backspace:
        return m_nInputStart >= edit->textCursor().position();
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QString input = edit->textCursor().block().text();
        input.remove(m_sPrompt);
        const QString entry = event->key() == Qt::Key_Up ? PreviousHistoryEntry() : NextHistoryEntry();
        QString text = edit->toPlainText();
        text.chop(input.size());
        edit->setPlainText(text + entry);
        return false;
    }
    case Qt::Key_Tab: {
        QTextCursor cursor = edit->textCursor();
        cursor.select(QTextCursor::WordUnderCursor);
        const QString completion = CompleteWord(cursor.selectedText());
        if (!completion.isEmpty()) {
            edit->setTextCursor(cursor);
            edit->insertPlainText(completion);
        }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        edit->moveCursor(QTextCursor::End);
        QString command = edit->document()->lastBlock().text();
        command.remove(m_sPrompt);
        if (!command.isEmpty())
            AddToHistory(command);
        const QString answer = ProcessCommand(command);
        if (!answer.isEmpty())
            edit->appendPlainText(answer);
        edit->appendPlainText(m_sPrompt);
        edit->moveCursor(QTextCursor::End);
        m_nInputStart = edit->textCursor().position();
        return true;
    }
    default:
        return false;
    }
}

void CDebuggerWidget::AddToHistory(const QString& line)
{
    if (m_nHistoryLast == kHistorySize - 1) {
        m_nHistoryLast = 0;
        m_bHistoryWrapped = true;
    } else {
        ++m_nHistoryLast;
    }
    m_History[m_nHistoryLast] = line;
    m_nHistoryCursor = -1;
}

QString CDebuggerWidget::PreviousHistoryEntry()
{
    if (m_nHistoryCursor == -1) {
        if (m_nHistoryLast == -1)
            return QString();
        m_nHistoryCursor = m_nHistoryLast;
    } else if (m_nHistoryCursor == 0) {
        m_nHistoryCursor = m_bHistoryWrapped ? kHistorySize - 1 : m_nHistoryLast;
    } else {
        --m_nHistoryCursor;
    }
    return m_History[m_nHistoryCursor];
}

QString CDebuggerWidget::NextHistoryEntry()
{
    if (m_nHistoryCursor == -1) {
        if (m_nHistoryLast == -1)
            return QString();
        m_nHistoryCursor = m_nHistoryLast;
    } else if (m_nHistoryCursor == kHistorySize - 1 || (!m_bHistoryWrapped && m_nHistoryCursor >= m_nHistoryLast)) {
        m_nHistoryCursor = 0;
    } else {
        ++m_nHistoryCursor;
    }
    return m_History[m_nHistoryCursor];
}

void CDebuggerWidget::ClearScreen()
{
    m_pUi->GetTextEdit()->setPlainText(QString());
}
