// PMBus command access.
#include "controls/i2c/PmBusControl.h"

#include "access/ToolLog.h"
#include "controls/I2CControl.h"

#include <sstream>
#include <vector>

namespace {

// Reads past this many bytes are refused (the longest PMBus block plus its count).
constexpr std::uint32_t kMaxRead = 256;

} // namespace

CPmBusControl::CPmBusControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address)
    : m_pI2CControl(i2c), m_nLine(line), m_nAddress(address)
{
}

void CPmBusControl::ReadFailed(const char* text) const
{
    CToolLog::Instance().Error << text << std::hex << unsigned(m_nAddress) << " Line: " << m_nLine << std::dec
                               << std::endl;
}

bool CPmBusControl::Read(std::uint8_t command, std::uint8_t* buffer, std::uint32_t length)
{
    if (!m_pI2CControl || !buffer || length == 0 || length > kMaxRead)
        return false;
    m_pI2CControl->SetDDCLine(m_nLine);
    std::uint32_t status = 0;
    return m_pI2CControl->ReadI2CDataFromOffset(m_nAddress, command, buffer, static_cast<std::uint16_t>(length), 1,
                                                &status) &&
           status == 0;
}

bool CPmBusControl::Write(const std::uint8_t* bytes, std::uint16_t count)
{
    if (!m_pI2CControl)
        return false;
    m_pI2CControl->SetDDCLine(m_nLine);
    std::uint32_t status = 0;
    // Every write is a whole transaction, so none leaves the bus open.
    return m_pI2CControl->DC_I2C_Setdata(count, bytes, 1, &status) && status == 0;
}

bool CPmBusControl::SelectPage(std::uint8_t page)
{
    return page == kNoPage || WriteCommandByte(0x00, page);
}

bool CPmBusControl::WriteCommandByte(std::uint8_t command, std::uint8_t value)
{
    const std::uint8_t bytes[3] = {m_nAddress, command, value};
    return Write(bytes, 3);
}

bool CPmBusControl::WriteVoutCommand(std::uint8_t page, std::uint16_t value)
{
    return WriteCommandWord(0x21, page, value);
}

bool CPmBusControl::WriteVoutOvFaultResponse(std::uint8_t page, std::uint8_t value)
{
    if (!SelectPage(page))
        return false;
    const std::uint8_t bytes[4] = {m_nAddress, 0x41, value, 0x00};
    return Write(bytes, 4);
}

bool CPmBusControl::WriteCommandWord(std::uint8_t command, std::uint8_t page, std::uint16_t value)
{
    if (!SelectPage(page))
        return false;
    const std::uint8_t bytes[4] = {m_nAddress, command, static_cast<std::uint8_t>(value & 0xFF),
                                   static_cast<std::uint8_t>(value >> 8)};
    return Write(bytes, 4);
}

bool CPmBusControl::ReadPagedWord(std::uint8_t command, std::uint8_t page, std::uint16_t* value, std::uint32_t length)
{
    if (!value || !SelectPage(page))
        return false;
    std::uint8_t bytes[2] = {};
    const std::uint32_t n = length == 1 ? 1 : 2;
    if (!Read(command, bytes, n)) {
        ReadFailed("Couldn't read PMBus Vout for device: ");
        return false;
    }
    *value = n == 1 ? bytes[0] : static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    CToolLog::Instance().Debug << "PMBus Volt code read for device: " << std::hex << unsigned(m_nAddress)
                               << " Line: " << m_nLine << *value << std::dec << std::endl;
    return true;
}

bool CPmBusControl::ReadVout(std::uint8_t page, std::uint16_t* value)
{
    return ReadPagedWord(0x8B, page, value, 2);
}

bool CPmBusControl::ReadCommandBytes(std::uint8_t command, std::uint32_t length, std::uint8_t* buffer)
{
    if (!Read(command, buffer, length)) {
        ReadFailed("Couldn't read PMBus data for device: ");
        return false;
    }
    std::ostringstream line;
    line << "PM Bus data read for device: " << std::hex << unsigned(m_nAddress) << " Line: " << m_nLine;
    for (std::uint32_t i = 0; i < length; ++i)
        line << "Data[" << i << "]: " << static_cast<char>(buffer[i]);
    CToolLog::Instance().Debug << line.str() << std::endl;
    return true;
}

bool CPmBusControl::ReadCommandBlock(std::uint8_t command, std::uint32_t length, std::uint8_t* buffer)
{
    if (!buffer || length == 0 || length + 1 > kMaxRead) {
        ReadFailed("Couldn't read PMBus data for device: ");
        return false;
    }
    std::vector<std::uint8_t> block(length + 1);
    if (!Read(command, block.data(), length + 1) || block[0] == 0) {
        ReadFailed("Couldn't read PMBus data for device: ");
        return false;
    }
    const std::uint32_t n = block[0] < length ? block[0] : length;
    std::ostringstream line;
    line << "PM Bus data read for device: " << std::hex << unsigned(m_nAddress) << " Line: " << m_nLine;
    for (std::uint32_t i = 0; i < n; ++i) {
        buffer[length - 1 - i] = block[1 + i];
        line << "Data[" << i << "]: " << static_cast<char>(block[1 + i]);
    }
    CToolLog::Instance().Debug << line.str() << std::endl;
    return true;
}

bool CPmBusControl::ReadBlockInto(std::uint8_t command, std::uint8_t* buffer, std::uint32_t length)
{
    return ReadCommandBlock(command, length, buffer);
}

bool CPmBusControl::ReadDeviceId(std::uint8_t* buffer, std::uint32_t length)
{
    return ReadCommandBlock(0xAD, length, buffer);
}

bool CPmBusControl::ReadMfrModel(std::uint8_t* buffer, std::uint32_t length)
{
    return ReadCommandBlock(0x9A, length, buffer);
}

bool CPmBusControl::ReadVoutTransitionRate(std::uint8_t* buffer, std::uint32_t length)
{
    return ReadCommandBytes(0x27, length, buffer);
}

bool CPmBusControl::ReadVoutDroop(std::uint8_t* buffer, std::uint32_t length)
{
    return ReadCommandBytes(0x28, length, buffer);
}

bool CPmBusControl::ReadPmbusRevision(std::uint8_t* value)
{
    std::uint8_t byte = 0;
    if (!value || !Read(0x98, &byte, 1)) {
        ReadFailed("Couldn't read PMBus revision for device: ");
        return false;
    }
    *value = byte;
    CToolLog::Instance().Debug << "PMBus revision for device: " << std::hex << unsigned(m_nAddress)
                               << " Line: " << m_nLine << " Rev: " << unsigned(byte) << std::dec << std::endl;
    return true;
}

bool CPmBusControl::ReadVoutMode(std::uint8_t* mode, std::int8_t* exponent)
{
    std::uint8_t byte = 0;
    if (!mode || !exponent || !Read(0x20, &byte, 1)) {
        ReadFailed("Couldn't read PMBus revision for device: ");
        return false;
    }
    *mode = static_cast<std::uint8_t>(byte >> 5);
    const int low = byte & 0x1F;
    *exponent = static_cast<std::int8_t>(low & 0x10 ? low - 32 : low);
    CToolLog::Instance().Debug << "Vout mode for device: " << std::hex << unsigned(m_nAddress) << " Line: " << m_nLine
                               << " Rev: " << unsigned(byte) << std::dec << std::endl;
    return true;
}

bool CPmBusControl::ReadVidStep(std::uint8_t* step)
{
    std::uint8_t bytes[2] = {};
    if (!step || !Read(0xC1, bytes, 2)) {
        ReadFailed("Couldn't read MFR_VR_CONFIG1 revision for device: ");
        return false;
    }
    *step = static_cast<std::uint8_t>(bytes[1] >> 6);
    CToolLog::Instance().Debug << "VidStep for device: " << std::hex << unsigned(m_nAddress) << " Line: " << m_nLine
                               << " Rev: " << unsigned(bytes[0]) << " and " << unsigned(bytes[1])
                               << ", vidStep:" << unsigned(*step) << std::dec << std::endl;
    return true;
}

bool CPmBusControl::ReadVoutScaleLoop(std::uint8_t* value)
{
    std::uint8_t byte = 0;
    if (!value || !Read(0x29, &byte, 1)) {
        ReadFailed("Couldn't read VOUT_SCALE_LOOP revision for device: ");
        return false;
    }
    *value = byte;
    CToolLog::Instance().Debug << "VoutScaleLoop for device: " << std::hex << unsigned(m_nAddress)
                               << " Line: " << m_nLine << " Rev: " << unsigned(byte) << std::dec << std::endl;
    return true;
}

bool CPmBusControl::SetControlBits(std::uint8_t command, std::uint8_t page, bool enable)
{
    if (!SelectPage(page))
        return false;
    std::uint8_t bytes[4] = {};
    if (!Read(command, bytes, 4)) {
        ReadFailed("Couldn't read PMBus data for device: ");
        return false;
    }
    bytes[0] = static_cast<std::uint8_t>(enable ? (bytes[0] | 0x30) : (bytes[0] & ~0x30));
    const std::uint8_t out[6] = {m_nAddress, command, bytes[0], bytes[1], bytes[2], bytes[3]};
    return Write(out, 6);
}
