// S-record images: the check of a whole file as a table {file -> result, version, records} and the
// download words of a record.
#include "debug/SRecordImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

// One record line with its count and checksum: type, address digits, data bytes in hex.
std::string record(char type, const std::string& address, const std::string& data)
{
    const unsigned count = static_cast<unsigned>((address.size() + data.size()) / 2 + 1);
    unsigned sum = count;
    const std::string fields = address + data;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        sum += std::stoul(fields.substr(i, 2), nullptr, 16);
    char head[8], tail[4];
    std::snprintf(head, sizeof head, "S%c%02X", type, count);
    std::snprintf(tail, sizeof tail, "%02X", (0xFF - (sum & 0xFF)) & 0xFF);
    return head + fields + tail;
}

const std::string kHeader = record('0', "0000", "534D55");
const std::string kVersion = record('1', "9000", "00120A4B");
const std::string kData = record('1', "1000", "0102030405");
const std::string kEnd = record('9', "0000", "");

std::string lines(const std::vector<std::string>& records, const char* end = "\n")
{
    std::string text;
    for (const std::string& r : records)
        text += r + end;
    return text;
}

struct Case {
    const char* name;
    std::string text;
    SRecordImage::Result result;
    std::uint32_t version;
    std::size_t records;
};

class SRecordCheck : public ::testing::TestWithParam<Case> {};

TEST_P(SRecordCheck, ChecksTheWholeFile)
{
    const Case& c = GetParam();
    SRecordImage image;
    EXPECT_EQ(image.Parse(QByteArray::fromStdString(c.text)), c.result);
    if (c.result == SRecordImage::Valid) {
        EXPECT_EQ(image.Version(), c.version);
        EXPECT_EQ(image.Records().size(), c.records);
    }
}

std::string corrupt(std::string line, std::size_t at, char with)
{
    line[at] = with;
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SRecordCheck,
    ::testing::Values(
        Case{"plain", lines({kHeader, kVersion, kData, kEnd}), SRecordImage::Valid, 0x00120A4B, 2},
        Case{"crlf", lines({kHeader, kVersion, kData, kEnd}, "\r\n"), SRecordImage::Valid, 0x00120A4B, 2},
        Case{"lowercase", lines({kHeader, "s1079000" "00120a4b" "0b", kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"lowercasedigits", lines({kHeader, record('1', "9000", "00120a4b"), kEnd}), SRecordImage::Valid,
             0x00120A4B, 1},
        Case{"badmark", lines({kHeader, "X" + kVersion.substr(1), kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"emptyline", lines({kHeader, "", kVersion, kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"type4", lines({kHeader, record('4', "0000", "00"), kVersion, kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"noversion", lines({kHeader, kData, kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"version0", lines({kHeader, record('1', "9000", "00000000"), kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"countequal", lines({kHeader, kVersion, kData, record('5', "0002", ""), kEnd}), SRecordImage::Valid,
             0x00120A4B, 2},
        Case{"countdiffers", lines({kHeader, kVersion, kData, record('5', "0003", ""), kEnd}), SRecordImage::Invalid,
             0, 0},
        Case{"noend", lines({kHeader, kVersion, kData}), SRecordImage::Invalid, 0, 0},
        Case{"afterend", lines({kHeader, kVersion, kEnd, "garbage"}), SRecordImage::Valid, 0x00120A4B, 1},
        Case{"checksum", lines({kHeader, kVersion, corrupt(kData, kData.size() - 1, kData.back() == '0' ? '1' : '0'), kEnd}),
             SRecordImage::ChecksumFailed, 0, 0},
        Case{"checksumthenbroken", lines({kHeader, corrupt(kData, kData.size() - 1, kData.back() == '0' ? '1' : '0'), "S1", kEnd}),
             SRecordImage::Invalid, 0, 0},
        Case{"nonhexdata", lines({kHeader, kVersion, corrupt(kData, 9, 'G'), kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"shortline", lines({kHeader, kVersion, kData.substr(0, kData.size() - 2), kEnd}), SRecordImage::Invalid,
             0, 0},
        Case{"longline", lines({kHeader, kVersion, kData + "00", kEnd}), SRecordImage::Invalid, 0, 0},
        Case{"type3high", lines({record('3', "00009000", "80000001"), record('3', "0012ABCD", "FF"),
                                 record('7', "00000000", "")}),
             SRecordImage::Valid, 0x80000001, 2},
        Case{"type2", lines({record('2', "009000", "FFFFFFFF"), record('8', "000000", "")}), SRecordImage::Valid,
             0xFFFFFFFF, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SRecordImage, ChecksumAndDownloadWords)
{
    EXPECT_TRUE(SRecordImage::RecordChecksumValid(QString::fromStdString(kData)));
    EXPECT_FALSE(SRecordImage::RecordChecksumValid(QStringLiteral("S1")));
    // An odd data length ends with a word whose high byte is 0; the address keeps its low 16 bits.
    SRecord r;
    r.address = 0x0012ABCD;
    r.data = QByteArray::fromHex("0102030405");
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> expected = {
        {11, 0xABCD}, {5, 0x0201}, {6, 0x0403}, {5, 0x0005}};
    EXPECT_EQ(SRecordImage::RecordWrites(r), expected);
    r.data = QByteArray::fromHex("0A0B");
    EXPECT_EQ(SRecordImage::RecordWrites(r), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{11, 0xABCD}, {5, 0x0B0A}}));
}

TEST(SRecordImage, ReadsTheFileOnce)
{
    TempDir dir;
    writeFile(dir.file("fw.s19"), lines({kHeader, kVersion, kData, kEnd}));
    SRecordImage image;
    EXPECT_EQ(image.Load(QString::fromStdString(dir.file("missing.s19"))), SRecordImage::CannotOpen);
    EXPECT_EQ(image.Load(QString()), SRecordImage::CannotOpen);
    ASSERT_EQ(image.Load(QString::fromStdString(dir.file("fw.s19"))), SRecordImage::Valid);
    // A later change of the file does not reach the checked copy.
    writeFile(dir.file("fw.s19"), lines({kHeader, record('1', "9000", "DEADBEEF"), kEnd}));
    EXPECT_EQ(image.Version(), 0x00120A4Bu);
    EXPECT_EQ(image.Records().at(1).data, QByteArray::fromHex("0102030405"));
}

} // namespace
} // namespace hvx::test
