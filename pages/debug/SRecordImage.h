// An SMU firmware image in S-record form, read once into memory and checked as a whole: record syntax,
// checksums, the record count and the version word at 0x9000. The download streams the checked records,
// so what is written is exactly what was checked.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// One data record (types 1, 2, 3) of a checked image.
struct SRecord {
    char type = 0;
    std::uint32_t address = 0;
    QByteArray data;
};

class SRecordImage {
public:
    enum Result {
        Valid,
        CannotOpen,
        // A record that is not well formed, an unknown type, no termination, a wrong record count, or no
        // version (no record at 0x9000, or version 0).
        Invalid,
        // Every record is well formed but at least one checksum fails.
        ChecksumFailed,
    };

    // The download's register numbers.
    static constexpr std::uint32_t kAddressRegister = 11;
    static constexpr std::uint32_t kDataRegisters[2] = {5, 6};
    // The load address of the record that holds the version word.
    static constexpr std::uint32_t kVersionAddress = 0x9000;

    // Reads the file once and checks it.
    Result Load(const QString& path);
    // Checks a whole file's text.
    Result Parse(const QByteArray& text);

    // The version word of a checked image (0 until one was found).
    std::uint32_t Version() const { return m_nVersion; }
    // The data records before the termination record, in file order.
    const std::vector<SRecord>& Records() const { return m_Records; }

    // The sum of the count, address, data and checksum bytes of a record line is 0xFF modulo 256.
    static bool RecordChecksumValid(const QString& line);
    // The download writes of one record: register 11 with the address's low 16 bits, then the data as
    // 16-bit words (file order, low byte first; an odd last byte gets a 0 high byte) to registers 5 and 6
    // alternately.
    static std::vector<std::pair<std::uint32_t, std::uint16_t>> RecordWrites(const SRecord& record);

private:
    std::uint32_t m_nVersion = 0;
    std::vector<SRecord> m_Records;
};
