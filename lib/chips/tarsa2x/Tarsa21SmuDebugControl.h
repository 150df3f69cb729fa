// The firmware test-message control of the Tarsa2x GPUs: its catalogue, sending and answer texts.
#pragma once

#include <cstdint>
#include <string>

#include "controls/SMUDebugControl.h"

class CTarsa21GraphicsDevice;

class CTarsa21SmuDebugControl : public CSMUDebugControl {
public:
    struct Message {
        std::uint32_t id;
        const char* name;
        const char* description;
        std::uint8_t reserved;
        std::uint8_t hasOutput;
        std::uint8_t inputCount;
        std::int32_t arguments[5][6];
    };
    static const Message tarsa21_messages[46];

    explicit CTarsa21SmuDebugControl(CTarsa21GraphicsDevice* device);

    std::uint32_t GetMessageCount() override { return 46; }
    bool GetMessageId(std::uint32_t row, std::uint32_t* id) override;
    bool GetMessageName(std::uint32_t row, std::string& name) override;
    bool GetMessageDescription(std::uint32_t row, std::string& description) override;
    bool GetArgumentCount(std::uint32_t row, std::uint32_t* count) override;
    bool GetArgumentInfo(std::uint32_t row, std::uint32_t argument, SMUDebugArgumentDesc* info) override;
    bool HasOutput(std::uint32_t row, bool* hasOutput) override;
    // The answer of the last message with an output: "Unknown", "N\A", hexadecimal or decimal by id.
    bool GetMessageResponseText(std::uint32_t id, std::string& text) override;
    // Sends the first catalogue row with the id through the SMC control's test mailbox; the first argument
    // goes along (none without arguments). An accepted message with an output is remembered.
    bool SendMessage(std::uint32_t id, const std::uint32_t* arguments, std::uint32_t argumentCount,
                     std::uint32_t* output, std::uint32_t* response) override;
    bool IsMessageSupported(std::uint32_t id) override;

    // Forms by row with caller buffers: at most length - 1 characters, always terminated; false past the end.
    bool GetMessageName(std::uint32_t row, char* buffer, std::uint32_t length);
    bool GetMessageDescription(std::uint32_t row, char* buffer, std::uint32_t length);
    bool GetOutputText(std::uint32_t id, char* buffer, std::uint32_t length);
    std::uint32_t GetInputCount(std::uint32_t row);
    bool GetArgumentDescriptor(std::uint32_t row, std::uint32_t argument, std::int32_t values[6]);

    std::uint32_t GetLastMessage() const { return m_nLastMessage; }

private:
    static const Message* find(std::uint32_t id);
    CTarsa21GraphicsDevice* m_pTarsaDevice;
    std::uint32_t m_nLastMessage = 0;
    std::uint32_t m_nLastOutput = 0;
};
