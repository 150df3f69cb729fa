// The display controller's I2C engine: arbitration, line programming, the 128-entry data buffer and the
// chunked transactions.
#include "controls/i2c/DCI2CControl.h"

#include "access/DevicePorts.h"
#include "access/ResourceManager.h"
#include "platform/Platform.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr const char* kName = "CDCI2CControl";

std::string hexByte(std::uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

std::uint64_t nowUs()
{
    return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
}

} // namespace

CDCI2CControl::CDCI2CControl(hvx::access::GpuDevicePort* device, std::uint32_t line, DCI2CLineRegisters lineRegisters,
                             DCI2CMaskRegisters maskRegisters, DCI2CEngineRegisters engineRegisters)
    : CDCI2CControl(device, kName, line, DCI2CRegisterSet{lineRegisters, maskRegisters, engineRegisters})
{
}

CDCI2CControl::CDCI2CControl(hvx::access::GpuDevicePort* device, const char* className, std::uint32_t line,
                             const DCI2CRegisterSet& registers)
    : CI2CEngineBase(device, className, 50, RESOURCE_LOCK_I2C_HANDSHAKE2), m_line(line), m_regs(registers)
{
}

std::uint32_t CDCI2CControl::SelectDdcLine(std::uint32_t line)
{
    switch (line) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 9:
        return 6;
    default:
        return 0;
    }
}

std::uint32_t CDCI2CControl::SetI2CClock(std::uint32_t speed)
{
    m_speed = speed;
    return m_speed;
}

bool CDCI2CControl::WaitEngineIdle()
{
    for (unsigned i = 0; i < kIdleReads; ++i)
        if ((Read(m_regs.engine.status) & 3) == 0)
            return true;
    return false;
}

void CDCI2CControl::ResetEngine()
{
    Write(m_regs.engine.control, 0x0A);
    Write(m_regs.engine.control, 0);
}

bool CDCI2CControl::AcquireEngine()
{
    // A busy engine belongs to its other user until the arbiter says otherwise: it is reset only once the
    // grant is ours.
    const bool idle = WaitEngineIdle();
    const std::uint32_t v = Read(m_regs.engine.arbitration) & ~3u;
    Write(m_regs.engine.arbitration, v | 1);
    Write(m_regs.engine.arbitration, v | 0x100001);
    for (unsigned i = 0; i < kGrantReads; ++i) {
        if ((Read(m_regs.engine.arbitration) & 0xC) == 4) {
            if (!idle)
                ResetEngine();
            return true;
        }
    }
    return false;
}

void CDCI2CControl::I2C_SetClock(std::uint32_t speed)
{
    const std::uint32_t r = Read(m_regs.engine.referenceDivider);
    float factor;
    if (r & (1u << 17)) {
        const std::uint32_t divider = (r >> 8) & 0x7F;
        factor = divider == 0 ? 1.0f : 1.0f / static_cast<float>(divider);
    } else {
        factor = static_cast<float>(1 + ((r >> 16) & 1));
    }
    const double exact = speed == 0 ? 1e300 : static_cast<double>(factor) * 100000000.0 / (speed * 1000.0);
    std::uint32_t prescale;
    if (exact > 65535.0) {
        // The field is 16 bits wide: the slowest speed the line offers instead of a wrapped value.
        prescale = 0xFFFF;
        LogDebug("CDCI2CControl::I2C_SetClock - speed " + std::to_string(speed) +
                 " kHz is below the line's range, prescale limited to 0xffff");
    } else {
        prescale = static_cast<std::uint32_t>(exact);
    }
    LogDebug("CDCI2CControl::I2C_SetClock - Prescale = 0x" + hexByte(prescale));
    const std::uint32_t old = Read(m_regs.line.speed);
    const std::uint32_t timing = speed > 50 ? 1u : 0u;
    Write(m_regs.line.speed, (prescale << 16) | (old & 0xFCFF) | (timing << 8));
}

void CDCI2CControl::InitEngine()
{
    Write(m_regs.engine.extra1, 0);
    Write(m_regs.engine.extra2, 0);
    Write(m_regs.mask.mask, Read(m_regs.mask.mask) & 0xFFFEAFBE);
    I2C_SetClock(m_speed);
    Write(m_regs.engine.control, SelectDdcLine(m_line) << 8);
    Write(m_regs.engine.interrupt, Read(m_regs.engine.interrupt) | 2);
    ProgramLineSetup();
}

void CDCI2CControl::ProgramLineSetup()
{
    Write(m_regs.line.setup, (DC_I2C_TIME_LIMIT_DEFAULT << 24) | 0x140);
}

void CDCI2CControl::ReleaseEngine()
{
    Write(m_regs.engine.arbitration, Read(m_regs.engine.arbitration) | (1u << 21));
}

int CDCI2CControl::FillDataBuffer(std::uint32_t index, const std::uint8_t* bytes, int n)
{
    if (n < 0 || index + static_cast<std::uint32_t>(n) > 128)
        return -1;
    if (n == 0)
        return 0;
    Write(m_regs.engine.data, ((index & 0x3FF) << 16) | 0x80000000u | (std::uint32_t(bytes[0]) << 8));
    for (int k = 1; k < n; ++k)
        Write(m_regs.engine.data, std::uint32_t(bytes[k]) << 8);
    return n;
}

int CDCI2CControl::ReadDataBuffer(std::uint32_t index, std::uint8_t* destination, int n)
{
    if (n < 0 || index + static_cast<std::uint32_t>(n) > 128)
        return -1;
    if (n == 0)
        return 0;
    Write(m_regs.engine.data, ((index & 0x3FF) << 16) | 0x80000001u);
    for (int k = 0; k < n; ++k)
        destination[k] = static_cast<std::uint8_t>(Read(m_regs.engine.data) >> 8);
    return n;
}

void CDCI2CControl::StartTransaction()
{
    Write(m_regs.engine.control, Read(m_regs.engine.control) & 0xFFCFFFF8u);
    Write(m_regs.engine.control, Read(m_regs.engine.control) | 1);
}

std::uint32_t CDCI2CControl::WaitTransactionDone()
{
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t deadline = nowUs() + kTransactionDeadlineUs;
    std::uint32_t status = Read(m_regs.engine.status);
    if (status & 4)
        return 0;
    for (;;) {
        if (nowUs() >= deadline || (status & 0x20))
            return I2C_SW_TIMEOUT;
        if (status & 0x1100)
            return I2C_NAK;
        clock.sleepMicroseconds(kStatusPollUs);
        status = Read(m_regs.engine.status);
        if (status & 4)
            return 0;
    }
}

void CDCI2CControl::AcknowledgeDone()
{
    Write(m_regs.engine.interrupt, Read(m_regs.engine.interrupt) | 2);
}

std::uint32_t CDCI2CControl::I2C_Transmit(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                          std::uint32_t mode, std::uint32_t* done)
{
    *done = 0;
    std::ostringstream line;
    line << "CDCI2CControl::I2C_Transmit(), address = 0x" << std::hex << unsigned(address) << ", bytes = " << std::dec
         << count << ", data : ";
    for (std::uint32_t i = 0; data && i < count; ++i)
        line << " 0x" << std::hex << unsigned(data[i]);
    LogDebug(line.str());
    if (!WaitEngineIdle()) {
        LogError("I2C busy !");
        return I2C_TIMEOUT;
    }
    if (count == 0)
        return 0;
    if (!data) {
        LogError("CDCI2CControl::I2C_Transmit - no data for " + std::to_string(count) + " bytes");
        return I2C_NAK;
    }
    std::uint32_t remaining = count;
    bool first = true;
    while (remaining > 0) {
        std::uint32_t n;
        std::uint32_t start = 0;
        if (first) {
            FillDataBuffer(0, &address, 1);
            n = std::min<std::uint32_t>(remaining, 127);
            FillDataBuffer(1, data + *done, static_cast<int>(n));
            start = (mode == I2C_MODE_COMPLETE || mode == I2C_MODE_BEGIN) ? 1 : 0;
        } else {
            n = std::min<std::uint32_t>(remaining, 128);
            FillDataBuffer(0, data + *done, static_cast<int>(n));
        }
        const std::uint32_t stop = (n == remaining && mode != I2C_MODE_BEGIN) ? 1 : 0;
        Write(m_regs.engine.transaction0, ((n & 0x3FF) << 16) | 0x100 | (start << 12) | (stop << 13));
        StartTransaction();
        const std::uint32_t r = WaitTransactionDone();
        if (r != 0) {
            if (r & I2C_SW_TIMEOUT)
                LogDebug("CDCI2CControl::I2C_Transmit - TIMEOUT ERROR !!! (clocks_per_sec = 1000000)");
            if (r & I2C_NAK)
                LogDebug("CDCI2CControl::I2C_Transmit - Received NAK !!!");
            return r;
        }
        AcknowledgeDone();
        *done += n;
        remaining -= n;
        first = false;
    }
    return 0;
}

std::uint32_t CDCI2CControl::I2C_Receive(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                         std::uint32_t mode, std::uint32_t* done)
{
    *done = 0;
    if (!WaitEngineIdle()) {
        LogError("I2C busy !");
        return I2C_TIMEOUT;
    }
    FillDataBuffer(0, &address, 1);
    std::uint32_t r = 0;
    if (count != 0 && !buffer) {
        LogError("CDCI2CControl::I2C_Receive - no buffer for " + std::to_string(count) + " bytes");
        r = I2C_NAK;
    }
    std::uint32_t remaining = buffer ? count : 0;
    bool first = true;
    while (remaining > 0) {
        const std::uint32_t n = std::min<std::uint32_t>(remaining, first ? 127 : 128);
        const std::uint32_t start = first && (mode == I2C_MODE_COMPLETE || mode == I2C_MODE_BEGIN) ? 1 : 0;
        const std::uint32_t stop = (n == remaining && (mode == I2C_MODE_COMPLETE || mode == I2C_MODE_FINISH)) ? 1 : 0;
        Write(m_regs.engine.transaction0, ((n & 0x3FF) << 16) | 0x101 | (start << 12) | (stop << 13));
        StartTransaction();
        r = WaitTransactionDone();
        if (r != 0)
            break;
        ReadDataBuffer(first ? 1 : 0, buffer + *done, static_cast<int>(n));
        AcknowledgeDone();
        *done += n;
        remaining -= n;
        first = false;
    }
    std::ostringstream line;
    line << "CDCI2CControl::I2C_Receive(), address = 0x" << std::hex << unsigned(address) << ", bytes = " << std::dec
         << *done << ", data : ";
    for (std::uint32_t i = 0; i < *done; ++i)
        line << " 0x" << std::hex << unsigned(buffer[i]);
    LogDebug(line.str());
    return r;
}

bool CDCI2CControl::Acquire()
{
    LogDebug(std::string(StartName()) + "::AtomicOperationStart() I2C bus control obtained.");
    OnBusObtained();
    if (!AcquireEngine()) {
        LogDebug(std::string(StartName()) + "::AtomicOperationStart() Couldn't acquire software semaphore.");
        return false;
    }
    InitEngine();
    return true;
}

bool CDCI2CControl::Release()
{
    ReleaseEngine();
    LogDebug("CDCI2CControl::AtomicOperationEnd() Done.");
    return true;
}

std::uint32_t CDCI2CControl::WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                       std::uint32_t mode, std::uint32_t* done)
{
    std::uint32_t scratch = 0;
    std::uint32_t* moved = done ? done : &scratch;
    return Framed("CDCI2CControl::WriteI2CData - failed to start an AtomicOperation.",
                  "CDCI2CControl::WriteI2CData() - I2C error occurred : ", true, count,
                  [&] { return I2C_Transmit(address, data, count, mode, moved); });
}

std::uint32_t CDCI2CControl::ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                      std::uint32_t mode, std::uint32_t* done)
{
    std::uint32_t scratch = 0;
    std::uint32_t* moved = done ? done : &scratch;
    return Framed("CDCI2CControl::ReadI2CData - failed to start an AtomicOperation.", "", false, count,
                  [&] { return I2C_Receive(address, buffer, count, mode, moved); });
}

std::uint32_t CDCI2CControl::WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData,
                                              std::uint32_t writeCount, std::uint32_t* writeDone,
                                              std::uint8_t* readBuffer, std::uint32_t readCount,
                                              std::uint32_t* readDone, std::uint32_t mode)
{
    LogDebug("CDCI2CControl::WriteAndReadData() ");
    if (!AtomicOperationStart()) {
        LogError("CDCI2CControl::WriteAndReadData - failed to start an AtomicOperation.");
        return I2C_SW_TIMEOUT;
    }
    std::uint32_t wScratch = 0, rScratch = 0;
    const std::string prefix = "CDCI2CControl::WriteAndReadData() - I2C error occurred : ";
    // The receive runs even after a failed transmit; its flags are the result.
    const std::uint32_t w = I2C_Transmit(address, writeData, writeCount, mode, writeDone ? writeDone : &wScratch);
    if (w != 0)
        LogFlags(prefix, w);
    const std::uint32_t r = I2C_Receive(address, readBuffer, readCount, mode, readDone ? readDone : &rScratch);
    if (r != 0)
        LogFlags(prefix, r);
    m_bytesWritten += writeCount;
    m_bytesRead += readCount;
    AtomicOperationEnd();
    return r;
}

bool CDCI2CControl::ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer,
                                       std::uint16_t count, std::uint32_t, std::uint32_t* status)
{
    if (!AtomicOperationStart()) {
        LogError("CDCI2CControl::ReadI2CDataFromOffset - failed to start an AtomicOperation.");
        return false;
    }
    std::uint32_t done = 0;
    // The offset goes out with the write bit, the data come back with the read bit.
    std::uint32_t result = WriteData(static_cast<std::uint8_t>(address & 0xFE), &offset, 1, I2C_MODE_BEGIN, &done);
    if (result == 0)
        result = ReadData(static_cast<std::uint8_t>(address | 1), buffer, count, I2C_MODE_COMPLETE, &done);
    if (status)
        *status = result;
    return AtomicOperationEnd() && result == 0;
}

CDCI2CDCN401Control::CDCI2CDCN401Control(hvx::access::GpuDevicePort* device, std::uint32_t line,
                                         DCI2CLineRegisters lineRegisters, DCI2CMaskRegisters maskRegisters,
                                         DCI2CEngineRegisters engineRegisters)
    : CDCI2CControl(device, kName, line, DCI2CRegisterSet{lineRegisters, maskRegisters, engineRegisters})
{
}

void CDCI2CDCN401Control::SaveLineSetup()
{
    m_savedSetup = Read(m_regs.line.setup);
    Write(m_regs.line.setup, 8);
}

void CDCI2CDCN401Control::ProgramLineSetup()
{
    Write(m_regs.line.setup, (DC_I2C_TIME_LIMIT_DEFAULT << 24) | 0x148);
}

void CDCI2CDCN401Control::ReleaseEngine()
{
    CDCI2CControl::ReleaseEngine();
    Write(m_regs.line.setup, m_savedSetup);
}
