#include "DPMScript.h"

namespace {

struct ScriptKey {
    const char* key;
    int componentId;
};

// The component keys in the order a piece is tested.
const ScriptKey kKeys[] = {
    {"SCLK=", 2}, {"GFX=", 9},   {"SOC=", 10},  {"MCLK=", 3},     {"PCIE=", 4},     {"JOQ=", 5},      {"JEZ=", 6},
    {"SAMU=", 8}, {"OSK=", 11}, {"ACP=", 7},   {"FCLK=", 14},    {"DCEFCLK=", 15}, {"DISPCLK=", 16},
};

bool startsWith(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Only decimal digits, at least one.
bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A line with its comment dropped and its white space simplified.
QString cleanLine(const QString& line)
{
    QString text = line;
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    text = text.simplified();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

class Parser {
public:
    Parser(DPMScript& script, const std::function<bool(int)>& present) : m_script(script), m_present(present) {}

    void line(const QString& text, int index)
    {
        m_line = index + 1;
        if (startsWith(text, "Order=")) {
            const QChar order = text.size() > 6 ? text.at(6).toUpper() : QChar();
            if (order == QLatin1Char('R'))
                m_script.randomOrder = true;
            else if (order != QLatin1Char('S'))
                error(QStringLiteral("order \"%1\" is neither S nor R").arg(text.mid(6)));
        } else if (startsWith(text, "Repeat=")) {
            bool ok = false;
            m_script.repeat = text.mid(7).toInt(&ok, 10);
            const QString value = text.mid(7);
            const bool decimal = isDigits(value.startsWith(QLatin1Char('-')) ? value.mid(1) : value);
            if (!ok || !decimal) {
                m_script.repeat = 0;
                error(QStringLiteral("repeat count \"%1\" is not a whole number").arg(value));
            }
        } else if (startsWith(text, "Repeat")) {
            m_script.repeat = -1;
        } else {
            step(text, index);
        }
    }

private:
    void step(const QString& text, int index)
    {
        DPMScriptStep step;
        step.lineIndex = index;
        bool anyKey = false;
        QStringList unknown;
        for (const QString& raw : text.split(QLatin1Char(','))) {
            const QString piece = raw.simplified();
            if (startsWith(piece, "Time=")) {
                anyKey = true;
                delay(step, piece.mid(5));
                continue;
            }
            const ScriptKey* found = nullptr;
            for (const ScriptKey& key : kKeys)
                if (startsWith(piece, key.key)) {
                    found = &key;
                    break;
                }
            if (found) {
                anyKey = true;
                if (m_present && m_present(found->componentId))
                    level(step, *found, piece.mid(static_cast<int>(qstrlen(found->key))));
            } else if (!piece.isEmpty()) {
                unknown << piece;
            }
        }
        if (!anyKey)
            error(QStringLiteral("\"%1\" is not a script line").arg(text));
        else
            for (const QString& piece : unknown)
                error(QStringLiteral("\"%1\" is not a key of the script").arg(piece));
        if (step.delayMs < kMinStepDelay)
            step.delayMs = kMinStepDelay;
        if (step.delayMs > kMaxStepDelay - 1)
            step.delayMs = kMaxStepDelay;
        if (m_script.repeat == 0)
            m_script.repeat = 1;
        m_script.steps.push_back(step);
    }

    void delay(DPMScriptStep& step, const QString& value)
    {
        bool ok = false;
        const qulonglong ms = value.toULongLong(&ok, 10);
        if (ok && isDigits(value)) {
            step.delayMs = ms > kMaxStepDelay ? kMaxStepDelay : static_cast<std::uint32_t>(ms);
            return;
        }
        // A negative count reads as a large unsigned one; anything else as 0.
        const int signedValue = value.toInt(&ok, 10);
        step.delayMs = ok ? static_cast<std::uint32_t>(signedValue) : 0;
        error(QStringLiteral("delay \"%1\" is not a number of milliseconds").arg(value));
    }

    void level(DPMScriptStep& step, const ScriptKey& key, const QString& value)
    {
        if (value.startsWith(QLatin1Char('X'), Qt::CaseInsensitive)) {
            step.levels[key.componentId] = UNFORCE_LEVEL;
            return;
        }
        bool ok = false;
        const int level = value.toInt(&ok, 10);
        if (ok && isDigits(value)) {
            step.levels[key.componentId] = level;
            return;
        }
        error(QStringLiteral("level \"%1\" of %2 is neither X nor a level number")
                  .arg(value, DPMComponentName(key.componentId)));
    }

    void error(const QString& reason) { m_script.errors << QStringLiteral("Line %1: %2").arg(m_line).arg(reason); }

    DPMScript& m_script;
    const std::function<bool(int)>& m_present;
    int m_line = 0;
};

} // namespace

DPMScript ParseDPMScript(const QString& text, const std::function<bool(int)>& isComponentPresent)
{
    DPMScript script;
    Parser parser(script, isComponentPresent);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = cleanLine(lines.at(index));
        if (!line.isEmpty())
            parser.line(line, index);
    }
    return script;
}

QString SampleDPMScript()
{
    return QStringLiteral(
        "# This is a sample script. Delays are in ms ( 100 - 9999999 ). Level=X means un-forced. 'Repeat' without \n"
        "# parameter means infinitely. Optional 'Repeat' must be last line of script. Order is 'S'equential or "
        "'R'andom.\n"
        "Order=S\n"
        "Time=1000, SCLK=X, MCLK=X, PCIE=X, JOQ=X, JEZ=X, SAMU=X, ACP=X    # un-force everything\n"
        "Time=2000, SCLK=0                            # force SCLK to level 0 for 2 seconds\n"
        "Time=3000, SCLK=1, MCLK=1            # force SCLK and MCLK to level 1 for 3 seconds\n"
        "Repeat=5                                            # loop the states above sequentially 5 times");
}

QString DPMComponentName(int componentId)
{
    static const char* const kNames[] = {"LCLK", "SCLK", "MCLK",    "PCIE",    "JOQ", "JEZ", "ACP",  "SAMU", "GFX",
                                         "SOC",  "OSK",  "JIR",     "ISP",     "FCLK", "DCEFCLK", "DISPCLK", "JIR1"};
    if (componentId >= 1 && componentId <= 17)
        return QString::fromLatin1(kNames[componentId - 1]);
    if (componentId == 90)
        return QStringLiteral("VDDC");
    if (componentId == 91)
        return QStringLiteral("VDDGFX");
    return QString();
}
