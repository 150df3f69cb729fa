// The generic I2C flash control: programs, erases and reads a serial EEPROM on one of the board's I2C
// lines byte by byte, and toggles a GPIO pin of the GPU.
#pragma once

#include <cstdint>
#include <string>

class CGraphicsDevice;
class CI2CControl;

class CGenericI2CFlashControl {
public:
    // GPIO registers (MMIO dword indexes).
    static constexpr std::uint32_t GPIOPAD_MASK = 0x5E6;
    static constexpr std::uint32_t GPIOPAD_A = 0x5E7;
    static constexpr std::uint32_t GPIO_EN = 0x5E8;
    static constexpr std::uint32_t GPIOPAD_Y = 0x5E9;
    // Pause after every byte.
    static constexpr std::uint32_t BYTE_DELAY_US = 5000;

    // Takes the device's I2C control (may be null).
    explicit CGenericI2CFlashControl(CGraphicsDevice* device);
    virtual ~CGenericI2CFlashControl();
    CGenericI2CFlashControl(const CGenericI2CFlashControl&) = delete;
    CGenericI2CFlashControl& operator=(const CGenericI2CFlashControl&) = delete;

    // flags bit 0: two offset bytes (high first) instead of one. A range past the offset width (256 or
    // 65536 bytes) is refused, and so is a line that cannot be selected.
    virtual bool GenericI2CFlash(std::uint32_t line, std::uint8_t address, std::uint32_t start, const std::string& path,
                                 std::uint32_t flags);
    virtual bool GenericI2CErase(std::uint32_t line, std::uint8_t address, std::uint32_t start, std::uint32_t count,
                                 std::uint32_t flags);
    virtual bool GenericI2CRead(std::uint32_t line, std::uint8_t address, std::uint32_t start, const std::string& path,
                                std::uint32_t count, std::uint32_t flags);
    virtual bool ToggleGPIO(std::uint32_t pin, std::uint32_t unused);

protected:
    bool SelectLine(std::uint32_t line, const char* operation);
    bool RangeFits(std::uint32_t start, std::uint64_t count, std::uint32_t flags, const char* operation);
    // The data buffer: address, the offset bytes, then the payload.
    static std::uint16_t Compose(std::uint8_t* buffer, std::uint8_t address, std::uint32_t offset, std::uint32_t flags);

    CGraphicsDevice* m_pDevice;
    CI2CControl* m_pI2CControl;
};
