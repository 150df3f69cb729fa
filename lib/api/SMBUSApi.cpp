// First-generation SMBus entry points over the SMBus manager's controllers.
#include "api/VestrelSMBUS.h"

#include "access/ToolLog.h"
#include "controls/i2c/SMBUS.h"

#include <exception>

namespace {
// Runs one operation on controller `index`: 0 when it answered true, 1 for false, no controller or an
// exception.
template <typename Operation> int32_t onController(uint8_t index, Operation operation)
{
    try {
        CSMBUSManager& manager = CSMBUSManager::Instance();
        if (manager.GetSMBUSCount() == 0)
            return 1;
        return operation(*manager.GetSMBUS(index)) ? 0 : 1;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "VESTREL_SMBUS: " << e.what() << std::endl;
        return 1;
    }
}

void littleEndian(uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

extern "C" {

int32_t VESTREL_SMBUS_BlockWrite(uint8_t index, uint8_t address, uint8_t command, uint8_t* data, uint8_t count)
{
    if (data == nullptr && count > 0)
        return 1;
    return onController(index, [&](CSMBUS& s) { return s.BlockWrite(command, data, address, count); });
}

int32_t VESTREL_SMBUS_BlockRead(uint8_t index, uint8_t address, uint8_t command, uint8_t* buffer, uint8_t count)
{
    if (buffer == nullptr && count > 0)
        return 1;
    return onController(index, [&](CSMBUS& s) { return s.BlockRead(command, buffer, address, count); });
}

int32_t VESTREL_SMBUS_ByteWrite(uint8_t index, uint8_t address, uint8_t value)
{
    return onController(index, [&](CSMBUS& s) { return s.ByteWrite(value, address); });
}

int32_t VESTREL_SMBUS_ByteRead(uint8_t index, uint8_t address, uint8_t* value)
{
    return onController(index, [&](CSMBUS& s) { return s.ByteRead(value, address); });
}

int32_t VESTREL_SMBUS_ByteDataWrite(uint8_t index, uint8_t address, uint8_t command, uint8_t value)
{
    return onController(index, [&](CSMBUS& s) { return s.ByteDataWrite(command, value, address); });
}

int32_t VESTREL_SMBUS_ByteDataRead(uint8_t index, uint8_t address, uint8_t command, uint8_t* value)
{
    return onController(index, [&](CSMBUS& s) { return s.ByteDataRead(command, value, address); });
}

int32_t VESTREL_SMBUS_WordDataWrite(uint8_t index, uint8_t address, uint8_t command, uint16_t value)
{
    return onController(index, [&](CSMBUS& s) { return s.WordDataWrite(command, value, address); });
}

int32_t VESTREL_SMBUS_WordDataRead(uint8_t index, uint8_t address, uint8_t command, uint16_t* value)
{
    return onController(index, [&](CSMBUS& s) { return s.WordDataRead(command, value, address); });
}

// A receive byte probes without writing anything into the slave (a block write at command 1 would land
// in an EEPROM's bytes).
int32_t VESTREL_SMBUS_Detect(uint8_t address)
{
    uint8_t byte = 0;
    if (VESTREL_SMBUS_ByteRead(0, address, &byte) == 0)
        return 0;
    return VESTREL_SMBUS_ByteRead(1, address, &byte);
}

int32_t VESTREL_SMBUS_MMRegRead32(uint8_t index, uint8_t address, uint32_t reg, uint32_t* value)
{
    if (value == nullptr)
        return 1;
    uint8_t bytes[4];
    littleEndian(reg, bytes);
    return onController(index, [&](CSMBUS& s) {
        uint8_t out[4] = {};
        if (!s.BlockWrite(1, bytes, address, 4) || !s.BlockRead(3, out, address, 4))
            return false;
        *value = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
        return true;
    });
}

int32_t VESTREL_SMBUS_MMRegWrite32(uint8_t index, uint8_t address, uint32_t reg, uint32_t value)
{
    uint8_t regBytes[4], valueBytes[4];
    littleEndian(reg, regBytes);
    littleEndian(value, valueBytes);
    return onController(index, [&](CSMBUS& s) {
        return s.BlockWrite(1, regBytes, address, 4) && s.BlockWrite(2, valueBytes, address, 4);
    });
}

} // extern "C"
