// S-record image check and data walk.
#include "SRecordImage.h"

#include <QFile>

namespace {

bool isHex(const QString& text)
{
    for (QChar c : text) {
        const char l = c.toLatin1();
        if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || (l >= 'A' && l <= 'F')))
            return false;
    }
    return !text.isEmpty();
}

// Digits of the address field by record type; 0 for a type that is not known.
int addressDigits(QChar type)
{
    switch (type.toLatin1()) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 4;
    case '2':
    case '8':
        return 6;
    case '3':
    case '7':
        return 8;
    default:
        return 0;
    }
}

} // namespace

SRecordImage::Result SRecordImage::Load(const QString& path)
{
    if (path.isEmpty())
        return CannotOpen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    return Parse(file.readAll());
}

bool SRecordImage::RecordChecksumValid(const QString& line)
{
    if (line.size() < 4)
        return false;
    bool ok = false;
    const unsigned count = line.mid(2, 2).toUInt(&ok, 16);
    if (!ok || line.size() < 4 + 2 * static_cast<int>(count))
        return false;
    unsigned sum = 0;
    for (unsigned i = 0; i <= count; ++i) {
        const unsigned byte = line.mid(2 + 2 * static_cast<int>(i), 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        sum += byte;
    }
    return (sum & 0xFF) == 0xFF;
}

SRecordImage::Result SRecordImage::Parse(const QByteArray& text)
{
    m_nVersion = 0;
    m_Records.clear();
    std::uint32_t dataRecords = 0;
    bool counted = false;
    std::uint32_t declared = 0;
    bool checksumFailed = false;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromLatin1(raw).simplified();
        // Every line up to the termination record is a record: mark, type, count, fields of hex digits.
        if (line.size() < 4 || line[0] != QLatin1Char('S'))
            return Invalid;
        const QChar type = line[1];
        const int digits = addressDigits(type);
        if (digits == 0 || !isHex(line.mid(2)))
            return Invalid;
        const std::uint32_t count = line.mid(2, 2).toUInt(nullptr, 16);
        if (line.size() != 4 + 2 * static_cast<int>(count) || 2 * static_cast<int>(count) < digits + 2)
            return Invalid;
        const std::uint32_t address = line.mid(4, digits).toUInt(nullptr, 16);
        const QString data = line.mid(4 + digits, 2 * static_cast<int>(count) - digits - 2);
        if (!RecordChecksumValid(line))
            checksumFailed = true;
        if (address == kVersionAddress && data.size() >= 8)
            m_nVersion = data.left(8).toUInt(nullptr, 16);
        const char kind = type.toLatin1();
        if (kind == '1' || kind == '2' || kind == '3') {
            ++dataRecords;
            SRecord record;
            record.type = kind;
            record.address = address;
            record.data = QByteArray::fromHex(data.toLatin1());
            m_Records.push_back(std::move(record));
        } else if (kind == '5') {
            counted = true;
            declared = address;
        } else if (kind == '7' || kind == '8' || kind == '9') {
            if (checksumFailed)
                return ChecksumFailed;
            if ((counted && declared != dataRecords) || m_nVersion == 0)
                return Invalid;
            return Valid;
        }
    }
    // The text ended without a termination record.
    return Invalid;
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> SRecordImage::RecordWrites(const SRecord& record)
{
    std::vector<std::pair<std::uint32_t, std::uint16_t>> writes;
    writes.emplace_back(kAddressRegister, static_cast<std::uint16_t>(record.address & 0xFFFF));
    const QByteArray& data = record.data;
    int which = 0;
    for (int i = 0; i < data.size(); i += 2) {
        std::uint16_t word = static_cast<std::uint8_t>(data[i]);
        if (i + 1 < data.size())
            word = static_cast<std::uint16_t>(word | static_cast<std::uint8_t>(data[i + 1]) << 8);
        writes.emplace_back(kDataRegisters[which], word);
        which ^= 1;
    }
    return writes;
}
