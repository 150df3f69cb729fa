// The I2C debugger's command interpreter.
#include "I2CCommands.h"

#include "api/VestrelI2C.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

const char* const kUnsupported = "ERROR: Unsupported request! - type 'help' for a list of commands.";
const char* const kSyntax = "ERROR: Incorrect command syntax!";
const char* const kNoLine = "ERROR: No valid I2C line!";

const char* const kLaneNames[] = {"hwi2c", "ddcvga", "sdl1sda1", "ddc1", "ddc2", "ddc3", "ddc4", "ddc5", "ddc6"};

// The arguments of a command line: the blank-separated parts after the command word.
QStringList arguments(const QString& line)
{
    QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeFirst();
    return parts;
}

bool hexValue(const QString& text, std::uint32_t& value)
{
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok;
}

bool decimalValue(const QString& text, std::uint32_t& value)
{
    bool ok = false;
    value = text.toUInt(&ok, 10);
    return ok;
}

// A byte count: its low 16 bits, 0 meaning 1 and at most 256.
bool byteCount(const QString& text, std::uint16_t& count)
{
    std::uint32_t value = 0;
    if (!decimalValue(text, value))
        return false;
    std::uint32_t low = value & 0xFFFFu;
    if (low == 0)
        low = 1;
    count = static_cast<std::uint16_t>(std::min<std::uint32_t>(low, 256));
    return true;
}

// The text of a failed transfer; `decimal` writes an unknown status in decimal instead of hexadecimal.
QString statusText(std::uint32_t status, bool decimal)
{
    switch (status) {
    case CI2CCommands::kNoAck:
        return QStringLiteral("FAIL: No ACK!");
    case CI2CCommands::kTimeout:
        return QStringLiteral("FAIL: TIMEOUT!");
    case CI2CCommands::kPollingTimeout:
        return QStringLiteral("FAIL: SW polling TIMEOUT!");
    case CI2CCommands::kLineInvalid:
        return QStringLiteral("FAIL: I2C_LINE_INVALID!");
    default:
        if (decimal)
            return QStringLiteral("FAIL: Unknown Error! (code = %1)").arg(status);
        return QStringLiteral("FAIL: Unknown Error! (code = 0x%1)").arg(status, 0, 16);
    }
}

// Two upper-case hexadecimal digits.
QString hexByte(std::uint32_t value)
{
    return QString::number(value & 0xFFu, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString bytesText(const std::uint8_t* bytes, std::uint16_t count)
{
    QString text = QStringLiteral("= ");
    for (std::uint16_t i = 0; i < count; ++i)
        text += hexByte(bytes[i]) + QLatin1Char(' ');
    return text;
}

// Counts one level of `script` or `loop` for as long as it lives.
class Nesting {
public:
    explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    bool TooDeep() const { return m_depth > CI2CCommands::kMaxNesting; }

private:
    int& m_depth;
};

const char* const kTooDeep = "ERROR: Script or loop nested deeper than 16!";

} // namespace

std::int32_t I2CFlatCalls::SetLine_Debug(DeviceData* device, std::uint32_t line)
{
    return VESTREL_I2C_SetLine_Debug(device, line);
}

std::int32_t I2CFlatCalls::SetData(DeviceData* device, std::int16_t count, std::uint8_t* data, std::uint32_t width,
                                   std::uint32_t* status)
{
    return VESTREL_I2C_SetData(device, count, data, width, status);
}

std::int32_t I2CFlatCalls::GetData(DeviceData* device, std::uint8_t address, std::int16_t count, std::uint8_t* buffer,
                                   std::uint32_t width, std::uint32_t* status)
{
    return VESTREL_I2C_GetData(device, address, count, buffer, width, status);
}

std::int32_t I2CFlatCalls::ReadDataFromOffset(DeviceData* device, std::uint8_t address, std::uint8_t offset,
                                              std::int16_t count, std::uint8_t* buffer, std::uint32_t width,
                                              std::uint32_t* status)
{
    return VESTREL_I2C_ReadDataFromOffset(device, address, offset, count, buffer, width, status);
}

std::int32_t I2CFlatCalls::GetI2CClock(DeviceData* device, std::uint32_t* clock)
{
    return VESTREL_I2C_GetI2CClock(device, clock);
}

std::int32_t I2CFlatCalls::SetI2CClock(DeviceData* device, std::uint32_t clock, std::uint32_t* newClock)
{
    return VESTREL_I2C_SetI2CClock(device, clock, newClock);
}

std::int32_t I2CFlatCalls::RequestLock(DeviceData* device)
{
    return VESTREL_I2C_RequestLock(device);
}

std::int32_t I2CFlatCalls::ReleaseLock(DeviceData* device)
{
    return VESTREL_I2C_ReleaseLock(device);
}

const std::vector<I2CLineEntry>& I2CLineTable()
{
    static const std::vector<I2CLineEntry> lines = {
        {"HW I2C", 0, 4}, {"DDCVGA", 1, 8}, {"SDL1SDA1", 2, 9}, {"DDC1", 3, 0}, {"DDC2", 4, 1},
        {"DDC3", 5, 2},   {"DDC4", 6, 3},   {"DDC5", 7, 5},     {"DDC6", 8, 6},
    };
    return lines;
}

const char* I2CLaneName(int position)
{
    if (position < 0 || position >= static_cast<int>(sizeof kLaneNames / sizeof kLaneNames[0]))
        return "";
    return kLaneNames[position];
}

CI2CCommands::CI2CCommands(I2CConsole& console, I2CFlatCalls* calls) : m_console(console), m_calls(calls)
{
    if (m_calls == nullptr) {
        static I2CFlatCalls vestrel;
        m_calls = &vestrel;
    }
}

const std::vector<I2CCommandEntry>& CI2CCommands::Table()
{
    static const std::vector<I2CCommandEntry> table = {
        {"r", "r [Address] [Offset] [No. of Bytes] \t... Read bytes from specificed register offset",
         &CI2CCommands::Read},
        {"g", "g [Address] [No. of Bytes] \t... Read series of data bytes", &CI2CCommands::Get},
        {"w", "w [Address] [offset] [Byte0] \t... Write series of data bytes from offset", &CI2CCommands::Write},
        {"setlane", "setlane [I2C Interface] \t... Select I2C interface: HWI2C, DDC1, DDC2, DDC3 etc.",
         &CI2CCommands::SetLane},
        {"setclock", "setclock [Speed] \t... Change clock of selected I2C line in kHz", &CI2CCommands::SetClock},
        {"getclock", "getclock \t\t... Get clock of current I2C line", &CI2CCommands::GetClock},
        {"scan", "scan \t\t... Scan the current I2C line", &CI2CCommands::Scan},
        {"loop", "loop [num] [command] \t... Loop above commands", &CI2CCommands::Loop},
        {"script", "script [filename]", &CI2CCommands::Script},
        {"cls", "clear screen", &CI2CCommands::Cls},
        {"help", "display help information", &CI2CCommands::Help},
    };
    return table;
}

QString CI2CCommands::Process(const QString& line)
{
    QString answer = QLatin1String(kUnsupported);
    for (const I2CCommandEntry& entry : Table())
        if (line.startsWith(QLatin1String(entry.name), Qt::CaseInsensitive))
            answer = (this->*entry.handler)(line);
    return answer;
}

std::uint32_t CI2CCommands::SelectLine(std::uint16_t lineId)
{
    return m_calls->SetLine_Debug(m_console.CurrentDevice(), lineId) == 0 ? 0 : 1;
}

std::uint32_t CI2CCommands::ReadBytes(std::uint8_t address, std::uint16_t lineId, std::uint8_t* buffer,
                                      std::uint16_t count)
{
    if (SelectLine(lineId) == 1)
        return kLineInvalid;
    std::uint32_t status = 0;
    if (m_calls->GetData(m_console.CurrentDevice(), static_cast<std::uint8_t>(address | 1u),
                         static_cast<std::int16_t>(count), buffer, 0, &status) == 1)
        return kNoAck;
    return status;
}

std::uint32_t CI2CCommands::ReadRegister(std::uint8_t address, std::uint8_t offset, std::uint16_t lineId,
                                         std::uint8_t* buffer, std::uint16_t count)
{
    std::vector<std::uint8_t> scratch(count + 2u, 0);
    scratch[0] = address;
    scratch[1] = offset;
    if (SelectLine(lineId) == 1)
        return kLineInvalid;
    DeviceData* device = m_console.CurrentDevice();
    m_calls->RequestLock(device);
    std::uint32_t status = 0;
    std::uint32_t result = 0;
    const std::uint8_t readAddress = static_cast<std::uint8_t>(address | 1u);
    if (lineId == kDdcVgaLine) {
        if (m_calls->SetData(device, 2, scratch.data(), 1, &status) == 1)
            result = kNoAck;
        else if (status != 0)
            result = status;
        else if (m_calls->GetData(device, readAddress, static_cast<std::int16_t>(count), scratch.data(), 0, &status) ==
                 1)
            result = kNoAck;
        else {
            std::memcpy(buffer, scratch.data(), count);
            result = status;
        }
    } else {
        if (m_calls->ReadDataFromOffset(device, readAddress, offset, static_cast<std::int16_t>(count), scratch.data(),
                                        0, &status) == 1)
            result = kNoAck;
        else if (status != 0)
            result = status;
        else
            std::memcpy(buffer, scratch.data(), count);
    }
    m_calls->ReleaseLock(device);
    return result;
}

std::uint32_t CI2CCommands::WriteRegister(std::uint8_t address, std::uint8_t offset, std::uint16_t lineId,
                                          const std::uint8_t* data, std::uint16_t count)
{
    std::vector<std::uint8_t> bytes(count + 2u, 0);
    bytes[0] = address;
    bytes[1] = offset;
    if (count > 0)
        std::memcpy(bytes.data() + 2, data, count);
    if (SelectLine(lineId) == 1)
        return kLineInvalid;
    std::uint32_t status = 0;
    if (m_calls->SetData(m_console.CurrentDevice(), static_cast<std::int16_t>(bytes.size()), bytes.data(), 0,
                         &status) == 1)
        return kNoAck;
    return status;
}

QString CI2CCommands::Read(const QString& line)
{
    if (!m_console.HasValidLine())
        return QLatin1String(kNoLine);
    const QStringList args = arguments(line);
    if (args.size() != 2 && args.size() != 3)
        return QLatin1String(kSyntax);
    std::uint32_t address = 0, offset = 0;
    std::uint16_t count = 1;
    if (!hexValue(args[0], address) || !hexValue(args[1], offset) || (args.size() == 3 && !byteCount(args[2], count)))
        return QLatin1String(kSyntax);
    std::uint8_t buffer[256] = {};
    const std::uint32_t status = ReadRegister(static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(offset),
                                              m_console.CurrentLineId(), buffer, count);
    return status == 0 ? bytesText(buffer, count) : statusText(status, false);
}

QString CI2CCommands::Get(const QString& line)
{
    const QStringList args = arguments(line);
    std::uint32_t address = 0;
    std::uint16_t count = 1;
    if (args.size() != 2 || !hexValue(args[0], address) || !byteCount(args[1], count))
        return QLatin1String(kSyntax);
    if (!m_console.HasValidLine())
        return QLatin1String(kNoLine);
    std::uint8_t buffer[256] = {};
    const std::uint32_t status =
        ReadBytes(static_cast<std::uint8_t>(address), m_console.CurrentLineId(), buffer, count);
    return status == 0 ? bytesText(buffer, count) : statusText(status, true);
}

QString CI2CCommands::Write(const QString& line)
{
    if (!m_console.HasValidLine())
        return QLatin1String(kNoLine);
    const QStringList args = arguments(line);
    if (args.size() < 2)
        return QLatin1String(kSyntax);
    if (args.size() > 34)
        return QStringLiteral("ERROR: Maximum 32 data bytes for one transfer!");
    // Every value is a byte: an address or offset above FF would reach another slave or register.
    std::uint32_t address = 0, offset = 0;
    if (!hexValue(args[0], address) || !hexValue(args[1], offset) || address > 0xFF || offset > 0xFF)
        return QLatin1String(kSyntax);
    std::vector<std::uint8_t> data;
    for (int i = 2; i < args.size(); ++i) {
        std::uint32_t value = 0;
        if (!hexValue(args[i], value) || value > 0xFF)
            return QLatin1String(kSyntax);
        data.push_back(static_cast<std::uint8_t>(value));
    }
    const std::uint32_t status =
        WriteRegister(static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(offset), m_console.CurrentLineId(),
                      data.data(), static_cast<std::uint16_t>(data.size()));
    return status == 0 ? QString() : statusText(status, false);
}

QString CI2CCommands::SetLane(const QString& line)
{
    if (!m_console.HasValidLine())
        return QLatin1String(kNoLine);
    const QStringList args = arguments(line.toLower());
    if (args.size() != 1)
        return QLatin1String(kSyntax);
    for (const I2CLineEntry& entry : I2CLineTable()) {
        if (args[0] != QLatin1String(I2CLaneName(entry.position)))
            continue;
        if (SelectLine(entry.id) != 0)
            return QStringLiteral("ERROR: Failed to set I2C line!");
        m_console.ShowLine(entry.position);
        return QString();
    }
    return QStringLiteral("ERROR: Invalid I2C interface!");
}

QString CI2CCommands::SetClock(const QString& line)
{
    const QStringList args = arguments(line);
    std::uint32_t speed = 0;
    if (args.size() != 1 || !decimalValue(args[0], speed))
        return QLatin1String(kSyntax);
    DeviceData* device = m_console.CurrentDevice();
    std::uint32_t old = 0;
    if (m_calls->GetI2CClock(device, &old) != 0)
        old = 0;
    std::uint32_t now = 0;
    if (m_calls->SetI2CClock(device, speed, &now) != 0)
        now = 0;
    QString answer = QStringLiteral("Old I2C Clock = %1 kHz").arg(old);
    if (now != 0)
        answer += QStringLiteral("\nNew I2C Clock = %1 kHz").arg(now);
    return answer;
}

QString CI2CCommands::GetClock(const QString&)
{
    std::uint32_t clock = 0;
    if (m_calls->GetI2CClock(m_console.CurrentDevice(), &clock) != 0)
        clock = 0;
    return clock != 0 ? QStringLiteral("I2C Clock = %1 kHz").arg(clock) : QString();
}

QString CI2CCommands::Scan(const QString&)
{
    if (!m_console.HasValidLine())
        return QLatin1String(kNoLine);
    QString answer;
    for (std::uint32_t address = 0; address <= 0xFE; address += 2) {
        std::uint8_t byte = 0;
        if (ReadBytes(static_cast<std::uint8_t>(address), m_console.CurrentLineId(), &byte, 1) == 0)
            answer += QStringLiteral("Addr = 0x") + hexByte(address) + QLatin1Char(' ');
    }
    return answer;
}

QString CI2CCommands::Loop(const QString& line)
{
    QStringList args = arguments(line);
    if (args.isEmpty())
        return QString();
    bool ok = false;
    const int count = args.takeFirst().toInt(&ok, 10);
    if (!ok)
        return QStringLiteral("ERROR: Invalid count number.");
    Nesting nesting(m_nesting);
    if (nesting.TooDeep())
        return QLatin1String(kTooDeep);
    const QString command = args.join(QLatin1Char(' '));
    QString answer;
    for (int i = 0; i < count; ++i) {
        const QString one = m_console.RunCommand(command);
        answer += one;
        if (!one.isEmpty() && i + 1 < count)
            answer += QLatin1Char('\n');
    }
    return answer;
}

QString CI2CCommands::Script(const QString& line)
{
    const QStringList args = arguments(line);
    if (args.size() != 1)
        return QLatin1String(kSyntax);
    return RunScript(args[0]);
}

QString CI2CCommands::RunScript(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return QStringLiteral("FAIL: Can't find %1 file!").arg(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("FAIL: Can't open %1 file!").arg(fileName);
    Nesting nesting(m_nesting);
    if (nesting.TooDeep())
        return QLatin1String(kTooDeep);
    QString answer;
    for (;;) {
        const QByteArray read = file.readLine(1024);
        if (read.isEmpty())
            break;
        QString text = QString::fromUtf8(read);
        answer += m_console.Prompt() + text;
        if (!text.endsWith(QLatin1Char('\n')))
            answer += QLatin1Char('\n');
        else
            text.chop(1);
        answer += m_console.RunCommand(text);
        m_console.AddToHistory(text);
    }
    return answer;
}

QString CI2CCommands::Cls(const QString&)
{
    m_console.ClearScreen();
    return QStringLiteral("clear screen");
}

QString CI2CCommands::Help(const QString&)
{
    QString answer;
    for (const I2CCommandEntry& entry : Table()) {
        answer += QLatin1String(entry.name);
        answer += QLatin1Char('\t');
        answer += QLatin1String(entry.help);
        answer += QLatin1Char('\n');
    }
    return answer;
}
