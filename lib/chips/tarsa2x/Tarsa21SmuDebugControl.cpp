// The firmware test-message control of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21SmuDebugControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"

namespace {
constexpr std::uint32_t kCount = 46;

bool copyText(const std::string& text, char* buffer, std::uint32_t length)
{
    if (buffer == nullptr || length == 0)
        return false;
    const std::size_t n = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}
} // namespace

CTarsa21SmuDebugControl::CTarsa21SmuDebugControl(CTarsa21GraphicsDevice* device)
    : CSMUDebugControl(device), m_pTarsaDevice(device)
{
}

const CTarsa21SmuDebugControl::Message* CTarsa21SmuDebugControl::find(std::uint32_t id)
{
    for (const Message& m : tarsa21_messages)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool CTarsa21SmuDebugControl::GetMessageId(std::uint32_t row, std::uint32_t* id)
{
    if (id)
        *id = row < kCount ? tarsa21_messages[row].id : 0;
    return row < kCount;
}

bool CTarsa21SmuDebugControl::GetMessageName(std::uint32_t row, std::string& name)
{
    if (row >= kCount)
        return false;
    name = tarsa21_messages[row].name;
    return true;
}

bool CTarsa21SmuDebugControl::GetMessageDescription(std::uint32_t row, std::string& description)
{
    if (row >= kCount)
        return false;
    description = tarsa21_messages[row].description;
    return true;
}

bool CTarsa21SmuDebugControl::GetArgumentCount(std::uint32_t row, std::uint32_t* count)
{
    if (count)
        *count = GetInputCount(row);
    return row < kCount;
}

std::uint32_t CTarsa21SmuDebugControl::GetInputCount(std::uint32_t row)
{
    return row < kCount ? tarsa21_messages[row].inputCount : 0;
}

bool CTarsa21SmuDebugControl::GetArgumentDescriptor(std::uint32_t row, std::uint32_t argument, std::int32_t values[6])
{
    if (row >= kCount || argument >= tarsa21_messages[row].inputCount || values == nullptr)
        return false;
    std::memcpy(values, tarsa21_messages[row].arguments[argument], 6 * sizeof(std::int32_t));
    return true;
}

bool CTarsa21SmuDebugControl::GetArgumentInfo(std::uint32_t row, std::uint32_t argument, SMUDebugArgumentDesc* info)
{
    std::int32_t v[6] = {};
    if (info == nullptr || !GetArgumentDescriptor(row, argument, v))
        return false;
    info->kind = static_cast<std::uint32_t>(v[0]);
    info->valueListId = static_cast<std::uint32_t>(v[1]);
    info->minimum = static_cast<std::uint32_t>(v[2]);
    info->maximum = static_cast<std::uint32_t>(v[3]);
    info->hexadecimal = v[4] != 0;
    info->shift = static_cast<std::uint32_t>(v[5]);
    return true;
}

bool CTarsa21SmuDebugControl::HasOutput(std::uint32_t row, bool* hasOutput)
{
    const bool has = row < kCount && tarsa21_messages[row].hasOutput != 0;
    if (hasOutput)
        *hasOutput = has;
    return has;
}

bool CTarsa21SmuDebugControl::GetMessageName(std::uint32_t row, char* buffer, std::uint32_t length)
{
    std::string name;
    return GetMessageName(row, name) && copyText(name, buffer, length);
}

bool CTarsa21SmuDebugControl::GetMessageDescription(std::uint32_t row, char* buffer, std::uint32_t length)
{
    std::string text;
    return GetMessageDescription(row, text) && copyText(text, buffer, length);
}

bool CTarsa21SmuDebugControl::GetMessageResponseText(std::uint32_t id, std::string& text)
{
    const Message* m = find(id);
    if (m == nullptr) {
        text = "Unknown";
        return false;
    }
    if (!m->hasOutput) {
        text = "N\\A";
        return false;
    }
    if (m_nLastMessage != id) {
        text = "Unknown";
        return true;
    }
    char number[16];
    switch (id) {
    case 0x2:
    case 0x7:
    case 0x8:
    case 0x14:
    case 0x20:
    case 0x2E:
    case 0x2F:
        std::snprintf(number, sizeof number, "0x%X", m_nLastOutput);
        text = number;
        break;
    case 0x1:
        text = std::to_string(m_nLastOutput);
        break;
    default:
        text = "Unknown";
        break;
    }
    return true;
}

bool CTarsa21SmuDebugControl::GetOutputText(std::uint32_t id, char* buffer, std::uint32_t length)
{
    std::string text;
    const bool result = GetMessageResponseText(id, text);
    copyText(text, buffer, length);
    return result;
}

bool CTarsa21SmuDebugControl::SendMessage(std::uint32_t id, const std::uint32_t* arguments, std::uint32_t argumentCount,
                                          std::uint32_t* output, std::uint32_t* response)
{
    if (find(id) == nullptr)
        return false;
    auto* smc = dynamic_cast<CTarsa21SMCControl*>(m_pTarsaDevice->GetSmcControl());
    if (smc == nullptr)
        return false;
    std::uint32_t argument = argumentCount > 0 && arguments ? arguments[0] : 0;
    std::uint32_t* argumentPointer = argumentCount > 0 && arguments ? &argument : nullptr;
    std::uint32_t status = 0;
    const bool ok = smc->send_cmd_return_value(id, argumentPointer, output, &status);
    if (response)
        *response = status;
    if (ok && output) {
        m_nLastMessage = id;
        m_nLastOutput = *output;
    }
    return ok;
}

bool CTarsa21SmuDebugControl::IsMessageSupported(std::uint32_t id)
{
    return find(id) != nullptr || (id >= 0x80000001u && id <= 0x80000003u) || (id >= 0x80000010u && id <= 0x80000013u);
}
