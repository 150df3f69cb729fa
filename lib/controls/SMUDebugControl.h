// The firmware (SMU) debug-message control base: a family's catalogue of test messages and their sending.
#pragma once

#include <cstdint>
#include <string>

class CDevice;

// One argument of a test message as a catalogue describes it.
struct SMUDebugArgumentDesc {
    std::uint32_t kind = 0;
    std::uint32_t valueListId = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    bool hexadecimal = false;
    std::uint32_t shift = 0;
};

class CSMUDebugControl {
public:
    // device: the node whose firmware the messages go to (not owned).
    explicit CSMUDebugControl(CDevice* device) : m_pDevice(device) {}
    virtual ~CSMUDebugControl();
    CSMUDebugControl(const CSMUDebugControl&) = delete;
    CSMUDebugControl& operator=(const CSMUDebugControl&) = delete;

    // Number of catalogue entries.
    virtual std::uint32_t GetMessageCount() = 0;
    // The message id of catalogue entry index; false past the end.
    virtual bool GetMessageId(std::uint32_t index, std::uint32_t* id) = 0;
    // The accessors below take the catalogue row, not the message id.
    virtual bool GetMessageName(std::uint32_t row, std::string& name) = 0;
    virtual bool GetMessageDescription(std::uint32_t row, std::string& description) = 0;
    virtual bool GetArgumentCount(std::uint32_t row, std::uint32_t* count) = 0;
    virtual bool GetArgumentInfo(std::uint32_t row, std::uint32_t argument, SMUDebugArgumentDesc* info) = 0;
    virtual bool HasOutput(std::uint32_t row, bool* hasOutput) = 0;
    // The text of the response word (or output) of the last message sent.
    virtual bool GetMessageResponseText(std::uint32_t id, std::string& text) = 0;
    // Sends the message through the device's mailbox; keeps the id and the response word.
    virtual bool SendMessage(std::uint32_t id, const std::uint32_t* arguments, std::uint32_t argumentCount,
                             std::uint32_t* output, std::uint32_t* response) = 0;
    // Base: false.
    virtual bool IsMessageSupported(std::uint32_t id);

    // Other names callers use for the same operations.
    bool GetMessageArgCount(std::uint32_t row, std::uint32_t* count) { return GetArgumentCount(row, count); }
    bool GetMessageArgInfo(std::uint32_t row, std::uint32_t argument, SMUDebugArgumentDesc* info)
    {
        return GetArgumentInfo(row, argument, info);
    }
    bool MessageHasOutput(std::uint32_t row, bool* hasOutput) { return HasOutput(row, hasOutput); }
    bool GetResponseText(std::uint32_t id, std::string& text) { return GetMessageResponseText(id, text); }
    bool GetOutputText(std::uint32_t id, std::string& text) { return GetMessageResponseText(id, text); }
    bool IsMessageKnown(std::uint32_t id) { return IsMessageSupported(id); }

    CDevice* GetDevice() const { return m_pDevice; }

protected:
    CDevice* m_pDevice;
};
