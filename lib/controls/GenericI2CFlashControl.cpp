// The generic I2C flash control: byte-wise EEPROM transfers through the device's I2C control.
#include "controls/GenericI2CFlashControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "controls/I2CControl.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

CGenericI2CFlashControl::CGenericI2CFlashControl(CGraphicsDevice* device)
    : m_pDevice(device), m_pI2CControl(hvx::controls::I2CControlOf(device))
{
}

CGenericI2CFlashControl::~CGenericI2CFlashControl() = default;

bool CGenericI2CFlashControl::SelectLine(std::uint32_t line, const char* operation)
{
    if (m_pI2CControl->SetDDCLineDebug(static_cast<std::int32_t>(line)))
        return true;
    // Writing on whatever line was selected before would reach another part.
    CToolLog::Instance().Error << "CGenericI2CFlashControl::" << operation << "() - cannot select I2C line " << line
                               << std::endl;
    return false;
}

bool CGenericI2CFlashControl::RangeFits(std::uint32_t start, std::uint64_t count, std::uint32_t flags,
                                        const char* operation)
{
    const std::uint64_t limit = (flags & 1) ? 0x10000u : 0x100u;
    if (static_cast<std::uint64_t>(start) + count <= limit)
        return true;
    CToolLog::Instance().Error << "CGenericI2CFlashControl::" << operation
                               << "() - range past the end of the part : " << start << " + " << count << std::endl;
    return false;
}

std::uint16_t CGenericI2CFlashControl::Compose(std::uint8_t* buffer, std::uint8_t address, std::uint32_t offset,
                                               std::uint32_t flags)
{
    std::uint16_t n = 0;
    buffer[n++] = address;
    if (flags & 1)
        buffer[n++] = static_cast<std::uint8_t>(offset >> 8);
    buffer[n++] = static_cast<std::uint8_t>(offset);
    return n;
}

bool CGenericI2CFlashControl::GenericI2CFlash(std::uint32_t line, std::uint8_t address, std::uint32_t start,
                                              const std::string& path, std::uint32_t flags)
{
    if (m_pI2CControl == nullptr)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        CToolLog::Instance().Debug << "Error opening ROM file!" << std::endl;
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!RangeFits(start, bytes.size(), flags, "GenericI2CFlash"))
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_pI2CControl->TransactionMutex());
    if (!SelectLine(line, "GenericI2CFlash"))
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t buffer[4];
        std::uint16_t n = Compose(buffer, address, start + static_cast<std::uint32_t>(i), flags);
        buffer[n++] = static_cast<std::uint8_t>(bytes[i]);
        std::uint32_t status = 0;
        const bool ok = m_pI2CControl->DC_I2C_Setdata(n, buffer, 1, &status);
        hvx::controls::MicroSecondDelay(m_pDevice, BYTE_DELAY_US);
        if (!ok)
            return false;
    }
    return true;
}

bool CGenericI2CFlashControl::GenericI2CErase(std::uint32_t line, std::uint8_t address, std::uint32_t start,
                                              std::uint32_t count, std::uint32_t flags)
{
    if (m_pI2CControl == nullptr || !RangeFits(start, count, flags, "GenericI2CErase"))
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_pI2CControl->TransactionMutex());
    if (!SelectLine(line, "GenericI2CErase"))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t buffer[4];
        std::uint16_t n = Compose(buffer, address, start + i, flags);
        buffer[n++] = 0xFF;
        std::uint32_t status = 0;
        const bool ok = m_pI2CControl->DC_I2C_Setdata(n, buffer, 1, &status);
        hvx::controls::MicroSecondDelay(m_pDevice, BYTE_DELAY_US);
        if (!ok)
            return false;
    }
    return true;
}

bool CGenericI2CFlashControl::GenericI2CRead(std::uint32_t line, std::uint8_t address, std::uint32_t start,
                                             const std::string& path, std::uint32_t count, std::uint32_t flags)
{
    if (m_pI2CControl == nullptr || !RangeFits(start, count, flags, "GenericI2CRead"))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        CToolLog::Instance().Debug << "Error opening output file!" << std::endl;
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_pI2CControl->TransactionMutex());
    if (!SelectLine(line, "GenericI2CRead"))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t buffer[3];
        const std::uint16_t n = Compose(buffer, address, start + i, flags);
        std::uint32_t status = 0;
        if (!m_pI2CControl->DC_I2C_Setdata(n, buffer, 2, &status))
            return false;
        std::uint8_t byte = 0;
        if (!m_pI2CControl->DC_I2C_Getdata(static_cast<std::uint8_t>(address | 1), 1, &byte, 1, &status))
            return false;
        file.put(static_cast<char>(byte));
        if (!file)
            return false;
        hvx::controls::MicroSecondDelay(m_pDevice, BYTE_DELAY_US);
    }
    return true;
}

bool CGenericI2CFlashControl::ToggleGPIO(std::uint32_t pin, std::uint32_t)
{
    auto& log = CToolLog::Instance();
    const std::uint32_t bit = 1u << (pin % 32);
    const std::uint32_t y = hvx::controls::MMRead32(m_pDevice, GPIOPAD_Y);
    const std::uint32_t a = hvx::controls::MMRead32(m_pDevice, GPIOPAD_A);
    const std::uint32_t mask = hvx::controls::MMRead32(m_pDevice, GPIOPAD_MASK);
    const std::uint32_t enable = hvx::controls::MMRead32(m_pDevice, GPIO_EN);
    log.Debug << "GPIOPAD_Y = " << y << std::endl;
    log.Debug << "GPIOPAD_A = " << a << std::endl;
    log.Debug << "GPIOPAD_MASK = " << mask << std::endl;
    log.Debug << "GPIO_EN = " << enable << std::endl;
    const std::uint32_t current = (y & bit) ? 1 : 0;
    log.Debug << "Toggle GPIO " << pin << " from " << current << " to " << 1 - current << std::endl;
    const std::uint32_t newA = current ? (a & ~bit) : (a | bit);
    const std::uint32_t newMask = mask | bit;
    const std::uint32_t newEnable = enable | bit;
    log.Debug << "New GPIOPAD_A = " << newA << std::endl;
    log.Debug << "New GPIOPAD_MASK = " << newMask << std::endl;
    log.Debug << "New GPIO_EN = " << newEnable << std::endl;
    hvx::controls::MMWrite32(m_pDevice, GPIOPAD_A, newA);
    hvx::controls::MMWrite32(m_pDevice, GPIOPAD_MASK, newMask);
    hvx::controls::MMWrite32(m_pDevice, GPIO_EN, newEnable);
    return true;
}
