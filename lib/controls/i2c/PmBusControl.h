// PMBus commands to one device (one address on one line of a device's I2C control): output voltage,
// voltage command, voltage mode, identification blocks, configuration registers and page selection.
#pragma once

#include <cstdint>

class CI2CControl;

class CPmBusControl {
public:
    // Page 0xFF: no PAGE write is made.
    static constexpr std::uint8_t kNoPage = 0xFF;

    CPmBusControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address);
    virtual ~CPmBusControl() = default;

    virtual bool WriteVoutCommand(std::uint8_t page, std::uint16_t value);
    virtual bool WriteVoutOvFaultResponse(std::uint8_t page, std::uint8_t value);
    virtual bool ReadVout(std::uint8_t page, std::uint16_t* value);
    virtual bool ReadDeviceId(std::uint8_t* buffer, std::uint32_t length);
    virtual bool ReadCommandBytes(std::uint8_t command, std::uint32_t length, std::uint8_t* buffer);
    // SMBus block read: the data bytes are stored in reverse order at the end of the buffer.
    virtual bool ReadCommandBlock(std::uint8_t command, std::uint32_t length, std::uint8_t* buffer);
    virtual bool WriteCommandByte(std::uint8_t command, std::uint8_t value);
    virtual bool ReadPmbusRevision(std::uint8_t* value);
    // mode = VOUT_MODE >> 5, exponent = its low five bits as a signed number.
    virtual bool ReadVoutMode(std::uint8_t* mode, std::int8_t* exponent);
    virtual bool ReadMfrModel(std::uint8_t* buffer, std::uint32_t length);
    virtual bool ReadVoutTransitionRate(std::uint8_t* buffer, std::uint32_t length);
    virtual bool ReadVoutDroop(std::uint8_t* buffer, std::uint32_t length);
    virtual bool ReadVidStep(std::uint8_t* step);
    virtual bool ReadVoutScaleLoop(std::uint8_t* value);

    bool ReadBlockInto(std::uint8_t command, std::uint8_t* buffer, std::uint32_t length);
    bool WriteCommandWord(std::uint8_t command, std::uint8_t page, std::uint16_t value);
    bool ReadPagedWord(std::uint8_t command, std::uint8_t page, std::uint16_t* value, std::uint32_t length);
    // Sets or clears bits 4 and 5 of the first of the command's four bytes.
    bool SetControlBits(std::uint8_t command, std::uint8_t page, bool enable);

    std::uint8_t GetAddress() const { return m_nAddress; }
    std::int32_t GetLine() const { return m_nLine; }

private:
    // A failed PAGE write ends the operation: nothing goes to another rail.
    bool SelectPage(std::uint8_t page);
    bool Read(std::uint8_t command, std::uint8_t* buffer, std::uint32_t length);
    bool Write(const std::uint8_t* bytes, std::uint16_t count);
    void ReadFailed(const char* text) const;

    CI2CControl* m_pI2CControl;
    std::int32_t m_nLine;
    std::uint8_t m_nAddress;
};
