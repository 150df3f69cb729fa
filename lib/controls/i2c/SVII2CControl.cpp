// The SVI I2C controller engine: firmware grant, controller programming and the byte-by-byte transfers
// through the data/command register.
#include "controls/i2c/SVII2CControl.h"

#include "access/ResourceManager.h"
#include "platform/Platform.h"

#include <sstream>

namespace {

constexpr const char* kName = "CSVII2CControl";

std::uint64_t nowUs()
{
    return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
}

void pause(std::uint64_t microseconds)
{
    hvx::platform::Platform::current().clock().sleepMicroseconds(microseconds);
}

} // namespace

SVII2CStandardRegisters SVII2CStandardAt(std::uint32_t control, std::uint32_t extra, bool fastMode)
{
    SVII2CStandardRegisters r;
    r.enable = control + 0x6C / 4;
    r.enableStatus = control + 0x9C / 4;
    r.control = control;
    r.spikeLength = control + 0xA0 / 4;
    r.sclHighCount = control + (fastMode ? 0x1C : 0x14) / 4;
    r.sclLowCount = control + (fastMode ? 0x20 : 0x18) / 4;
    r.sdaHold = control + 0x7C / 4;
    r.extra = extra;
    return r;
}

SVII2CTransferRegisters SVII2CTransferAt(std::uint32_t control)
{
    SVII2CTransferRegisters r;
    r.targetAddress = control + 0x04 / 4;
    r.dataCommand = control + 0x10 / 4;
    r.interruptStatus = control + 0x2C / 4;
    r.status = control + 0x70 / 4;
    r.clearActivity = control + 0x5C / 4;
    r.abortSource = control + 0x80 / 4;
    r.clearInterrupts = control + 0x40 / 4;
    return r;
}

CSVII2CControl::CSVII2CControl(hvx::access::GpuDevicePort* device, SVII2CStandardRegisters standard,
                               SVII2CTransferRegisters transfer)
    : CSVII2CControl(device, standard, transfer, standard)
{
}

CSVII2CControl::CSVII2CControl(hvx::access::GpuDevicePort* device, SVII2CStandardRegisters standard,
                               SVII2CTransferRegisters transfer, SVII2CStandardRegisters fastMode)
    : CI2CEngineBase(device, kName, kSpeed, RESOURCE_LOCK_I2C_HANDSHAKE), m_standard(standard),
      m_transfer(transfer), m_fastMode(fastMode)
{
    std::uint32_t mode = 0, value = 0;
    m_firmwareBypass = m_port->GetGavrelPPMode(&mode) && m_port->GetGavrelModeValue(&value) && mode == value;
}

std::uint32_t CSVII2CControl::SetI2CClock(std::uint32_t)
{
    LogDebug("CSVII2CControl::SetI2CClock - Current speed and new speed is same:  " + std::to_string(m_speed));
    return m_speed;
}

void CSVII2CControl::ClearExtraRegister()
{
    Read(m_standard.extra);
    Write(m_standard.extra, 0);
}

void CSVII2CControl::I2C_Abort()
{
    SetEnable(1);
    SetEnable(3);
    LogWarning("CSVII2CControl::I2C_Abort() Done.");
}

bool CSVII2CControl::WaitBusIdle()
{
    const std::uint32_t e = Read(m_standard.enable);
    const std::uint32_t s = Read(m_standard.enableStatus);
    if ((e & 1) == 0) {
        if ((s & 1) == 0)
            return true;
        I2C_Abort();
    }
    for (unsigned i = 0; i < kActivityReads; ++i)
        if ((Read(m_transfer.clearActivity) & 1) == 0)
            return true;
    return false;
}

bool CSVII2CControl::InitController()
{
    ClearExtraRegister();
    // Another master's transfer is running: the controller is left alone rather than disabled under it.
    if (!WaitBusIdle()) {
        LogError("I2C busy !");
        return false;
    }
    SetEnable(0);
    Write(m_standard.control, 0x63);
    I2C_SetClock(m_speed);
    return true;
}

void CSVII2CControl::I2C_SetClock(std::uint32_t)
{
    // The speed is fixed at 100 kHz: 1000 controller clock periods per bit.
    Write(m_standard.spikeLength, 5);
    Write(m_standard.sclHighCount, 480);
    Write(m_standard.sclLowCount, 520);
    Write(m_standard.sdaHold, 20);
    LogDebug("CSVII2CControl::I2C_SetClock - Configured default(standard) mode registers.");
}

std::uint32_t CSVII2CControl::WaitTransmitDone()
{
    const std::uint64_t deadline = nowUs() + kTransmitDeadlineUs;
    while ((Read(m_transfer.status) & 4) == 0) {
        if (nowUs() >= deadline)
            return I2C_SW_TIMEOUT;
        pause(kStatusPollUs);
    }
    if (Read(m_transfer.interruptStatus) & 0x40) {
        const std::uint32_t source = Read(m_transfer.abortSource);
        ClearInterrupts();
        return (source & 9) ? I2C_NAK : kAbort;
    }
    return 0;
}

std::uint32_t CSVII2CControl::WaitReceiveData()
{
    if (Read(m_transfer.abortSource) & 1) {
        ClearInterrupts();
        return I2C_NAK;
    }
    const std::uint64_t deadline = nowUs() + kReceiveDeadlineUs;
    while ((Read(m_transfer.status) & 8) == 0) {
        if (nowUs() >= deadline)
            return I2C_SW_TIMEOUT;
        pause(kStatusPollUs);
    }
    return 0;
}

std::uint32_t CSVII2CControl::I2C_Transmit(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                           std::uint32_t mode, std::uint32_t* done)
{
    *done = 0;
    std::ostringstream line;
    line << "CSVII2CControl::I2C_Transmit(), address = 0x" << std::hex << unsigned(address) << ", bytes = " << std::dec
         << count << ", data : ";
    for (std::uint32_t i = 0; data && i < count; ++i)
        line << " 0x" << std::hex << unsigned(data[i]);
    LogDebug(line.str());
    if (count != 0 && !data) {
        LogError("CSVII2CControl::I2C_Transmit - no data for " + std::to_string(count) + " bytes");
        return I2C_NAK;
    }
    SetTargetAddress(address);
    SetEnable(1);
    ClearInterrupts();
    std::uint32_t r = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        Write(m_transfer.dataCommand, data[i] | (last && mode != I2C_MODE_BEGIN ? 0x200u : 0u));
        r = WaitTransmitDone();
        if (r != 0)
            break;
        ++*done;
    }
    if (r & I2C_NAK)
        LogDebug("CSVII2CControl::I2C_Transmit - Received NAK !!!");
    return r;
}

std::uint32_t CSVII2CControl::I2C_Receive(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                          std::uint32_t mode, std::uint32_t* done)
{
    *done = 0;
    std::uint32_t r = 0;
    if (count != 0 && !buffer) {
        LogError("CSVII2CControl::I2C_Receive - no buffer for " + std::to_string(count) + " bytes");
        r = I2C_NAK;
        count = 0;
    }
    SetTargetAddress(address);
    SetEnable(1);
    ClearInterrupts();
    const bool stopAtEnd = mode == I2C_MODE_COMPLETE || mode == I2C_MODE_FINISH;
    for (std::uint32_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        Write(m_transfer.dataCommand, 0x100u | (last && stopAtEnd ? 0x200u : 0u));
        r = WaitReceiveData();
        if (r != 0) {
            if (r & I2C_SW_TIMEOUT)
                LogDebug("CSVII2CControl::I2C_Receive - TIMEOUT ERROR !!! (clocks_per_sec = 1000000)");
            if (r & I2C_NAK)
                LogDebug("CSVII2CControl::I2C_Receive - Received NAK !!!");
            break;
        }
        buffer[*done] = static_cast<std::uint8_t>(Read(m_transfer.dataCommand) & 0xFF);
        ++*done;
    }
    std::ostringstream line;
    line << "CSVII2CControl::I2C_Receive(), address = 0x" << std::hex << unsigned(address) << ", bytes = " << std::dec
         << *done << ", data : ";
    for (std::uint32_t i = 0; i < *done; ++i)
        line << " 0x" << std::hex << unsigned(buffer[i]);
    LogDebug(line.str());
    return r;
}

bool CSVII2CControl::Acquire()
{
    if (!m_port->HasSmcControl() || !(m_firmwareBypass || m_port->ObtainI2CBusControl()))
        return false;
    LogDebug("CSVII2CControl::AtomicOperationStart() I2C bus control obtained.");
    if (!InitController()) {
        if (!m_firmwareBypass)
            m_port->ReleaseI2CBusControl();
        return false;
    }
    LogDebug("CSVII2CControl::AtomicOperationStart() Done.");
    return true;
}

bool CSVII2CControl::Release()
{
    SetEnable(0);
    const std::uint32_t e = Read(m_standard.enable);
    const std::uint32_t s = Read(m_standard.enableStatus);
    if ((e & 1) == 0 && (s & 1) != 0)
        I2C_Abort();
    if (m_port->HasSmcControl()) {
        if (m_firmwareBypass || m_port->ReleaseI2CBusControl()) {
            LogDebug("CSVII2CControl::AtomicOperationEnd() Done.");
            return true;
        }
        LogError("CSVII2CControl::AtomicOperationEnd() - ReleaseI2CBusControl() failed!");
    }
    LogError("CSVII2CControl::AtomicOperationEnd() Done with a failure.");
    return false;
}

std::uint32_t CSVII2CControl::WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                        std::uint32_t mode, std::uint32_t* done)
{
    std::uint32_t scratch = 0;
    std::uint32_t* moved = done ? done : &scratch;
    return Framed("CSVII2CControl::WriteI2CData - failed to start an AtomicOperation.",
                  "CSVII2CControl::WriteI2CData() - I2C error occurred : ", true, count,
                  [&] { return I2C_Transmit(address, data, count, mode, moved); });
}

std::uint32_t CSVII2CControl::ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                       std::uint32_t mode, std::uint32_t* done)
{
    std::uint32_t scratch = 0;
    std::uint32_t* moved = done ? done : &scratch;
    return Framed("CSVII2CControl::ReadI2CData - failed to start an AtomicOperation.", "", false, count,
                  [&] { return I2C_Receive(address, buffer, count, mode, moved); });
}

std::uint32_t CSVII2CControl::WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData,
                                               std::uint32_t writeCount, std::uint32_t* writeDone,
                                               std::uint8_t* readBuffer, std::uint32_t readCount,
                                               std::uint32_t* readDone, std::uint32_t mode)
{
    LogDebug("CSVII2CControl::WriteAndReadData() ");
    if (!AtomicOperationStart()) {
        LogError("CSVII2CControl::WriteAndReadData - failed to start an AtomicOperation.");
        return I2C_SW_TIMEOUT;
    }
    std::uint32_t wScratch = 0, rScratch = 0;
    const std::uint32_t w = I2C_Transmit(address, writeData, writeCount, mode, writeDone ? writeDone : &wScratch);
    if (w != 0)
        LogFlags("CSVII2CControl::WriteAndReadData() - I2C write error occurred : ", w);
    const std::uint32_t r = I2C_Receive(address, readBuffer, readCount, mode, readDone ? readDone : &rScratch);
    if (r != 0)
        LogFlags("CSVII2CControl::WriteAndReadData() - I2C read error occurred : ", r);
    m_bytesWritten += writeCount;
    m_bytesRead += readCount;
    AtomicOperationEnd();
    return r;
}

bool CSVII2CControl::ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer,
                                        std::uint16_t count, std::uint32_t, std::uint32_t* status)
{
    if (!AtomicOperationStart()) {
        LogError("CSVII2CControl::ReadI2CDataFromOffset - failed to start an AtomicOperation.");
        return false;
    }
    std::uint32_t done = 0;
    std::uint32_t result = I2C_Transmit(address, &offset, 1, I2C_MODE_BEGIN, &done);
    if (result == 0)
        result = I2C_Receive(address, buffer, count, I2C_MODE_COMPLETE, &done);
    if (status)
        *status = result;
    return AtomicOperationEnd() && result == 0;
}
