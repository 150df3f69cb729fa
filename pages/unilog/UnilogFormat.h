// The unified log's text routines: value texts by type code, dotted versions, numbers, joins, trimming
// and the CSV cell quoting.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace unilog {

// The value's text by type code: 0 float, 1 double (fixed-point with the precision); 2/3 signed/unsigned
// 32-bit, 4/5 16-bit, 8/9 64-bit, 10/11 signed/unsigned 8-bit (decimal); 12 one character; 13 "0" or "1";
// 17 the bytes up to the first NUL within the length; 18 a dotted version of precision parts. False, text
// unchanged, for any other code, a null buffer or a null text.
bool FormatValue(const void* value, std::uint32_t type, std::int32_t length, std::int32_t precision, QString* text);
// "%d.%d.%d" of bits 16-23, 8-15, 0-7 when v < 0x1000000 and parts is 3, else four parts; buffer of 16 bytes.
void FormatVersion(std::uint32_t value, std::int32_t parts, char* buffer);
QString ToDecimal(std::int32_t value);
QString ToHex(std::uint32_t value, bool prefix);
// Every text followed by the separator (the last too).
QString Join(const QStringList& texts, const QString& separator);
QString Trim(const QString& text);
// One CSV cell: in double quotes with inner quotes doubled when it holds ",", '"', CR or LF; else as is.
QString CsvCell(const QString& text);
// The initial text of a new value cell by type code; false for a code that is not offered.
bool InitialText(std::uint32_t type, std::int32_t precision, QString* text);

} // namespace unilog
