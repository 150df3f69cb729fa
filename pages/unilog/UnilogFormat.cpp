// The unified log's text routines.
#include "UnilogFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace unilog {

namespace {

template <typename T>
T load(const void* value)
{
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

QString fixed(double v, std::int32_t precision)
{
    if (precision < 0)
        precision = 0;
    if (precision > 30)
        precision = 30;
    return QString::number(v, 'f', precision);
}

} // namespace

bool FormatValue(const void* value, std::uint32_t type, std::int32_t length, std::int32_t precision, QString* text)
{
    if (!value || !text)
        return false;
    switch (type) {
    case 0: *text = fixed(load<float>(value), precision); return true;
    case 1: *text = fixed(load<double>(value), precision); return true;
    case 2: *text = QString::number(load<std::int32_t>(value)); return true;
    case 3: *text = QString::number(load<std::uint32_t>(value)); return true;
    case 4: *text = QString::number(load<std::int16_t>(value)); return true;
    case 5: *text = QString::number(load<std::uint16_t>(value)); return true;
    case 8: *text = QString::number(static_cast<qlonglong>(load<std::int64_t>(value))); return true;
    case 9: *text = QString::number(static_cast<qulonglong>(load<std::uint64_t>(value))); return true;
    case 10: *text = QString::number(load<std::int8_t>(value)); return true;
    case 11: *text = QString::number(load<std::uint8_t>(value)); return true;
    case 12: *text = QString(QLatin1Char(static_cast<char>(load<std::uint8_t>(value)))); return true;
    case 13: *text = load<std::uint8_t>(value) ? QStringLiteral("1") : QStringLiteral("0"); return true;
    case 17: {
        const char* bytes = static_cast<const char*>(value);
        const std::size_t limit = length > 0 ? static_cast<std::size_t>(length) : 0;
        const void* end = std::memchr(bytes, 0, limit);
        const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) : limit;
        *text = QString::fromLatin1(bytes, static_cast<int>(n));
        return true;
    }
    case 18: {
        char buffer[16];
        FormatVersion(load<std::uint32_t>(value), precision, buffer);
        *text = QString::fromLatin1(buffer);
        return true;
    }
    default: return false;
    }
}

void FormatVersion(std::uint32_t value, std::int32_t parts, char* buffer)
{
    if (!buffer)
        return;
    const unsigned b3 = (value >> 24) & 0xFF, b2 = (value >> 16) & 0xFF, b1 = (value >> 8) & 0xFF, b0 = value & 0xFF;
    if (value < 0x1000000u && parts == 3)
        std::snprintf(buffer, 16, "%u.%u.%u", b2, b1, b0);
    else
        std::snprintf(buffer, 16, "%u.%u.%u.%u", b3, b2, b1, b0);
}

QString ToDecimal(std::int32_t value)
{
    return QString::number(value);
}

QString ToHex(std::uint32_t value, bool prefix)
{
    const QString digits = QString::number(value, 16);
    return prefix ? QStringLiteral("0x") + digits : digits;
}

QString Join(const QStringList& texts, const QString& separator)
{
    QString out;
    for (const QString& t : texts) {
        out += t;
        out += separator;
    }
    return out;
}

QString Trim(const QString& text)
{
    int begin = 0, end = text.size();
    auto space = [](QChar c) { return c.unicode() < 128 && std::isspace(static_cast<unsigned char>(c.unicode())); };
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString CsvCell(const QString& text)
{
    bool quote = false;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool InitialText(std::uint32_t type, std::int32_t precision, QString* text)
{
    switch (type) {
    case 12:
    case 17:
    case 18: *text = QStringLiteral("---"); return true;
    case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 11: *text = QStringLiteral("0"); return true;
    case 0:
    case 1: *text = fixed(0.0, precision); return true;
    default: return false;
    }
}

} // namespace unilog
