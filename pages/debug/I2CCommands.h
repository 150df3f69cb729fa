// The I2C debugger's command language: the command table, the line table, the number rules, the
// transfers through the flat I2C entry points and the script reader. It needs no widget: the page (or a
// test) hands it an I2CConsole for its state and an I2CFlatCalls for the bus.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

typedef struct DeviceData DeviceData;

// One I2C line the page offers: display name, row in the line table, id for VESTREL_I2C_SetLine_Debug.
struct I2CLineEntry {
    const char* name;
    int position;
    std::uint16_t id;
};

// The nine lines in table order, and their `setlane` names (same order).
const std::vector<I2CLineEntry>& I2CLineTable();
const char* I2CLaneName(int position);

// The flat I2C calls the interpreter makes; the default forwards to VESTREL_I2C_*. Tests replace it.
class I2CFlatCalls {
public:
    virtual ~I2CFlatCalls() = default;
    virtual std::int32_t SetLine_Debug(DeviceData* device, std::uint32_t line);
    virtual std::int32_t SetData(DeviceData* device, std::int16_t count, std::uint8_t* data, std::uint32_t width,
                                 std::uint32_t* status);
    virtual std::int32_t GetData(DeviceData* device, std::uint8_t address, std::int16_t count, std::uint8_t* buffer,
                                 std::uint32_t width, std::uint32_t* status);
    virtual std::int32_t ReadDataFromOffset(DeviceData* device, std::uint8_t address, std::uint8_t offset,
                                            std::int16_t count, std::uint8_t* buffer, std::uint32_t width,
                                            std::uint32_t* status);
    virtual std::int32_t GetI2CClock(DeviceData* device, std::uint32_t* clock);
    virtual std::int32_t SetI2CClock(DeviceData* device, std::uint32_t clock, std::uint32_t* newClock);
    virtual std::int32_t RequestLock(DeviceData* device);
    virtual std::int32_t ReleaseLock(DeviceData* device);
};

// What the interpreter reads and changes of the page that runs it.
class I2CConsole {
public:
    virtual ~I2CConsole() = default;
    virtual DeviceData* CurrentDevice() const = 0;
    // The current device has lines to offer.
    virtual bool HasValidLine() const = 0;
    virtual std::uint16_t CurrentLineId() const = 0;
    // Makes the line table's row current in the page's line box (the page applies it as a user's choice).
    virtual void ShowLine(int position) = 0;
    // Runs one command line as the console does (loop and script repeat commands through it).
    virtual QString RunCommand(const QString& line) = 0;
    virtual void ClearScreen() = 0;
    virtual void AddToHistory(const QString& line) = 0;
    virtual QString Prompt() const = 0;
};

class CI2CCommands;

// One row of the command table.
struct I2CCommandEntry {
    const char* name;
    const char* help;
    QString (CI2CCommands::*handler)(const QString& line);
};

class CI2CCommands {
public:
    // Transfer status bits and the deepest nesting of `script` and `loop`.
    static constexpr std::uint32_t kNoAck = 1, kTimeout = 2, kPollingTimeout = 4, kLineInvalid = 8;
    static constexpr int kMaxNesting = 16;
    // The DDCVGA line's id: its register reads write the offset, then read.
    static constexpr std::uint16_t kDdcVgaLine = 8;

    // calls: not owned; null uses the VESTREL_I2C_* entry points.
    explicit CI2CCommands(I2CConsole& console, I2CFlatCalls* calls = nullptr);

    static const std::vector<I2CCommandEntry>& Table();

    // The answer to one command line: every table row whose name starts the line runs, the last answer wins.
    QString Process(const QString& line);
    // Runs a command file line by line; the collected echo and answers, or the failure text.
    QString RunScript(const QString& fileName);

    // Transfers on the current device; each selects the line first. Results are bus status words.
    std::uint32_t SelectLine(std::uint16_t lineId);
    std::uint32_t ReadBytes(std::uint8_t address, std::uint16_t lineId, std::uint8_t* buffer, std::uint16_t count);
    std::uint32_t ReadRegister(std::uint8_t address, std::uint8_t offset, std::uint16_t lineId, std::uint8_t* buffer,
                               std::uint16_t count);
    std::uint32_t WriteRegister(std::uint8_t address, std::uint8_t offset, std::uint16_t lineId,
                                const std::uint8_t* data, std::uint16_t count);

private:
    QString Read(const QString& line);
    QString Get(const QString& line);
    QString Write(const QString& line);
    QString SetLane(const QString& line);
    QString SetClock(const QString& line);
    QString GetClock(const QString& line);
    QString Scan(const QString& line);
    QString Loop(const QString& line);
    QString Script(const QString& line);
    QString Cls(const QString& line);
    QString Help(const QString& line);

    I2CConsole& m_console;
    I2CFlatCalls* m_calls;
    int m_nesting = 0;
};
