#include "DPMConfig.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QLatin1String kSectionStart("=======<<");
const QLatin1String kHeadEnd(">>=======");
const QLatin1String kFamilyMark(">><<(ASIC Family ID: ");

QString pad(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// "<key>,< value >" with the fields padded, and what follows.
QString field(const char* key, const QString& value, const char* tail)
{
    return QStringLiteral("<%1>,< %2 >").arg(pad(QString::fromLatin1(key), 18), pad(value, 9)) +
           QString::fromLatin1(tail);
}

// Only decimal digits: the number, else 0.
std::uint32_t unsignedValue(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

QStringList cutAt(const QString& text, const QRegularExpression& separators)
{
    return text.split(separators, Qt::SkipEmptyParts);
}

} // namespace

QByteArray WriteDPMConfigSection(const QString& deviceText, std::uint32_t familyId, const QString& mode,
                                 const QString& script, const DPMComponent* components, int count)
{
    QString out = QStringLiteral("=======<<%1>><<(ASIC Family ID: %2)>>=======\r\n\r\n").arg(deviceText).arg(familyId);
    out += field("Test Mode", mode, "\r\n\r\n");
    QString flatScript = script;
    flatScript.replace(QLatin1Char('\n'), QLatin1Char('~'));
    out += field("Script", flatScript, "\r\n\r\n");
    for (int i = 0; i < count; ++i) {
        const DPMComponent& c = components[i];
        if (c.isVoltageRail)
            continue;
        QString name = c.displayName;
        name.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += QStringLiteral("<%1>,<%2  >\r\n").arg(pad(QStringLiteral("ID"), 18), pad(name, 9));
        QStringList masks;
        for (std::uint32_t l = 0; l < c.levelCount; ++l)
            masks << QString::fromLatin1(l < c.levelEnabled.size() && c.levelEnabled[l] ? "1" : "0");
        out += field("Masks", masks.join(QLatin1Char(',')), " // Lowest, ., ., ., ., ., Highest (when supported)\r\n");
        out += field("DPM Status", QString::fromLatin1(c.dpmEnabled ? "Enabled" : "Disabled"), "\r\n");
        out += field("Forced Level", QString::number(c.forced ? c.currentLevel : 999), "\r\n");
        out += field("DPM Sweep Base", QString::number(c.sweepBase), "\r\n");
        out += field("DPM Sweep Range", QString::number(c.sweepRange), "\r\n");
        out += field("DPM Sweep", QString::fromLatin1(c.sweepEnabled ? "Enabled" : "Disabled"), "\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toLatin1();
}

std::vector<DPMConfigSection> ReadDPMConfigSections(const QByteArray& bytes)
{
    QByteArray data = bytes;
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    std::vector<DPMConfigSection> sections;
    for (const QString& piece : QString::fromLatin1(data).split(kSectionStart, Qt::SkipEmptyParts)) {
        DPMConfigSection section;
        section.text = piece;
        const int headEnd = piece.indexOf(kHeadEnd);
        const QString head = headEnd >= 0 ? piece.left(headEnd) : piece;
        const int mark = head.indexOf(kFamilyMark);
        if (mark >= 0) {
            section.deviceText = head.left(mark);
            QString family = head.mid(mark + kFamilyMark.size());
            family.remove(QLatin1Char(')'));
            section.familyId = unsignedValue(family);
        } else {
            section.deviceText = head;
        }
        sections.push_back(section);
    }
    return sections;
}

DPMConfigChoice ChooseDPMConfigSection(const std::vector<std::pair<QString, std::uint32_t>>& devices,
                                       const std::vector<DPMConfigSection>& sections)
{
    static const QRegularExpression parentheses(QStringLiteral("[()]"));
    DPMConfigChoice choice;
    int quality = 0;
    for (int d = 0; d < static_cast<int>(devices.size()); ++d) {
        const auto& [text, family] = devices[static_cast<std::size_t>(d)];
        for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
            const DPMConfigSection& section = sections[static_cast<std::size_t>(s)];
            if (section.familyId != family)
                continue;
            if (section.deviceText == text) {
                choice = {d, s};
                quality = 3;
                break;
            }
            if (quality == 0) {
                choice = {d, s};
                quality = 1;
            }
            if (quality < 2) {
                const QStringList mine = cutAt(text, parentheses);
                const QStringList theirs = cutAt(section.deviceText, parentheses);
                if (mine.size() >= 2 && theirs.size() >= 2 && mine[1] == theirs[1]) {
                    choice = {d, s};
                    quality = 2;
                }
            }
        }
    }
    return choice;
}

std::vector<DPMConfigLine> DPMConfigBodyLines(const QString& section)
{
    std::vector<DPMConfigLine> lines;
    const QStringList pieces = section.split(kHeadEnd, Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return lines;
    QString body = pieces[1];
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    static const QRegularExpression separators(QStringLiteral("[<|>]"));
    // Lines end at line ends only, so a script's own "<", ">" or "|" stays in it.
    for (const QString& raw : body.split(QLatin1Char('\n'))) {
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        QString cut = line;
        cut.replace(QLatin1String(">,<"), QLatin1String("|"));
        const QStringList parts = cut.split(separators, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        DPMConfigLine entry{parts[0].simplified(), parts[1].simplified()};
        if (entry.key == QLatin1String("Script")) {
            const int first = line.indexOf(QLatin1String(">,<"));
            const int last = line.lastIndexOf(QLatin1Char('>'));
            if (first >= 0 && last >= first + 3)
                entry.value = line.mid(first + 3, last - first - 3).trimmed();
        }
        lines.push_back(entry);
    }
    return lines;
}
