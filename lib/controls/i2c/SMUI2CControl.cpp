// The firmware software-I2C engines: request packing, the table transfer and the three generations.
#include "controls/i2c/SMUI2CControl.h"

#include "access/ResourceManager.h"

#include <cstring>
#include <sstream>

CSMUSwI2CControl::CSMUSwI2CControl(hvx::access::GpuDevicePort* device, const char* className, std::uint32_t port,
                                   Generation generation)
    : CI2CEngineBase(device, className, 100, RESOURCE_LOCK_I2C_HANDSHAKE), m_i2cPort(port), m_generation(generation)
{
    m_depthCountsFirst = true;
}

void CSMUSwI2CControl::I2C_Configure()
{
    LogDebug(Name("::I2C_Configure()"));
    m_request.SwI2cRequest.I2CcontrollerPort = static_cast<std::uint8_t>(m_i2cPort);
}

void CSMUSwI2CControl::I2C_SetClock(std::uint32_t speed)
{
    LogDebug(Name("::I2C_SetClock() i2c_clock:") + std::to_string(speed));
    m_request.SwI2cRequest.I2CSpeed = SpeedCode(speed);
}

void CSMUSwI2CControl::I2C_Init()
{
    LogDebug(Name("::I2C_Init()"));
    I2C_Configure();
    I2C_SetClock(m_speed);
}

bool CSMUSwI2CControl::Acquire()
{
    I2C_Init();
    return true;
}

bool CSMUSwI2CControl::Release()
{
    if (!m_generation.lowerDepthBeforeLine)
        LogNestedEnd(1);
    return true;
}

void CSMUSwI2CControl::LogNestedEnd(std::uint32_t depth)
{
    LogDebug(Name("::AtomicOperationEnd() - depth = ") +
             std::to_string(m_generation.lowerDepthBeforeLine ? depth - 1 : depth));
}

void CSMUSwI2CControl::ClearCommands(std::uint32_t from)
{
    for (std::uint32_t i = from; i < kSwI2cCommands; ++i)
        m_request.SwI2cRequest.SwI2cCmds[i] = {0, 0};
}

void CSMUSwI2CControl::DumpRequest(const char* direction)
{
    const SwI2cRequest_t& r = m_request.SwI2cRequest;
    std::ostringstream text;
    text << std::hex << direction << "SwI2cRequestExternal_t.SwI2cRequest: \n"
         << "\tSwI2cRequest.I2CcontrollerPort = 0x" << unsigned(r.I2CcontrollerPort) << "\n"
         << "\tSwI2cRequest.I2CSpeed = 0x" << unsigned(r.I2CSpeed) << "\n"
         << "\tSwI2cRequest.SlaveAddress = 0x" << unsigned(r.SlaveAddress) << "\n"
         << "\tSwI2cRequest.NumCmds = 0x" << unsigned(r.NumCmds) << "\n"
         << "\tSwI2cRequest.SwI2cCmds:";
    for (std::uint32_t i = 0; i < kSwI2cCommands; ++i)
        text << "\n\tCOMMAND[0x" << i << "]:  ReadWriteData = 0x" << unsigned(r.SwI2cCmds[i].ReadWriteData)
             << "\tCmdConfig = 0x" << unsigned(r.SwI2cCmds[i].CmdConfig);
    LogDebug(text.str());
}

bool CSMUSwI2CControl::TransferTable(std::uint32_t readFrom, std::uint32_t readTo)
{
    // A read the firmware could not make reads as an idle bus, never as an earlier transfer's bytes.
    for (std::uint32_t i = readFrom; i < readTo && i < kSwI2cCommands; ++i)
        m_request.SwI2cRequest.SwI2cCmds[i].ReadWriteData = 0xFF;
    if (!m_port->HasSmcControl())
        return false;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&m_request);
    return m_port->CopyTableBytesToSMC(kSwI2cTable, 0, sizeof(m_request), bytes, sizeof(m_request));
}

std::uint32_t CSMUSwI2CControl::I2C_Transmit(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                             std::uint32_t mode, std::uint32_t* done, std::uint32_t preCommands)
{
    LogDebug(Name("::I2C_Transmit()"));
    *done = 0;
    std::ostringstream line;
    line << m_className << "::I2C_Transmit(), address = 0x" << std::hex << unsigned(address) << ", bytes = "
         << std::dec << count << ", data : ";
    for (std::uint32_t i = 0; data && i < count; ++i)
        line << " 0x" << std::hex << unsigned(data[i]);
    LogDebug(line.str());
    SetSlaveAddress(address);
    if (count == 0)
        return 0;
    if (!data) {
        LogError(Name("::I2C_Transmit - no data for ") + std::to_string(count) + " bytes");
        return I2C_NAK;
    }
    SwI2cRequest_t& r = m_request.SwI2cRequest;
    std::uint32_t start = preCommands < kSwI2cCommands ? preCommands : 0;
    while (*done < count) {
        r.NumCmds = 0;
        ClearCommands(start);
        std::uint32_t index = start;
        while (index < kSwI2cCommands && *done < count) {
            const bool last = *done + 1 == count;
            r.SwI2cCmds[index] = {data[*done], last && mode != I2C_MODE_BEGIN ? kSwI2cCmdWriteStop : kSwI2cCmdWrite};
            ++index;
            ++*done;
        }
        r.NumCmds = static_cast<std::uint8_t>(index);
        DumpRequest("I2C Transmit - ");
        if (!TransferTable(0, 0)) {
            LogError(Name("::I2C_Transmit - Transfer to FW failed !!!"));
            return I2C_NAK;
        }
        start = 0;
    }
    return 0;
}

std::uint32_t CSMUSwI2CControl::I2C_Receive(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                            std::uint32_t mode, std::uint32_t* done, std::uint32_t preCommands)
{
    *done = 0;
    {
        std::ostringstream line;
        line << m_className << "::I2C_Receive(), address = 0x" << std::hex << unsigned(address) << ", bytes = "
             << std::dec << count;
        LogDebug(line.str());
    }
    SetSlaveAddress(address);
    if (count != 0 && !buffer) {
        LogError(Name("::I2C_Receive - no buffer for ") + std::to_string(count) + " bytes");
        return I2C_NAK;
    }
    SwI2cRequest_t& r = m_request.SwI2cRequest;
    const bool stopAtEnd = mode == I2C_MODE_COMPLETE || mode == I2C_MODE_FINISH;
    std::uint32_t start = preCommands < kSwI2cCommands ? preCommands : 0;
    while (*done < count) {
        std::uint32_t index = start;
        std::uint32_t placed = 0;
        while (index < kSwI2cCommands && *done + placed < count) {
            const bool last = *done + placed + 1 == count;
            r.SwI2cCmds[index].CmdConfig = last && stopAtEnd ? kSwI2cCmdReadStop : kSwI2cCmdRead;
            ++index;
            ++placed;
        }
        r.NumCmds = static_cast<std::uint8_t>(index);
        DumpRequest("I2C Receive - ");
        if (!TransferTable(start, index)) {
            LogError(Name("::I2C_Receive -Table transfer to FW failed"));
            return I2C_NAK;
        }
        std::ostringstream values;
        values << " READ Data ";
        for (std::uint32_t i = start; i < index; ++i) {
            buffer[*done] = r.SwI2cCmds[i].ReadWriteData;
            values << "\n" << std::hex << unsigned(buffer[*done]);
            ++*done;
        }
        LogDebug(values.str());
        start = 0;
    }
    std::ostringstream line;
    line << m_className << "::I2C_Receive(), address = 0x" << std::hex << unsigned(address) << ", bytes = "
         << std::dec << *done << ", data : ";
    for (std::uint32_t i = 0; i < *done; ++i)
        line << " 0x" << std::hex << unsigned(buffer[i]);
    LogDebug(line.str());
    return 0;
}

std::uint32_t CSMUSwI2CControl::I2C_TransmitAndReceive(std::uint8_t address, const std::uint8_t* writeData,
                                                       std::uint32_t writeCount, std::uint32_t* writeDone,
                                                       std::uint8_t* readBuffer, std::uint32_t readCount,
                                                       std::uint32_t* readDone, std::uint32_t mode)
{
    LogDebug(Name("::I2C_TransmitAndReceive()"));
    LogDebug(" numbytes_tosend: " + std::to_string(writeCount));
    LogDebug(" numbytes_toreceive: " + std::to_string(readCount));
    *writeDone = 0;
    *readDone = 0;
    {
        std::ostringstream line;
        line << "Reading from address = 0x" << std::hex << unsigned(address) << ", size = " << std::dec << writeCount
             << ", offset : ";
        for (std::uint32_t i = 0; writeData && i < writeCount; ++i)
            line << " 0x" << std::hex << unsigned(writeData[i]);
        LogDebug(line.str());
    }
    SetSlaveAddress(address);
    if ((writeCount != 0 && !writeData) || (readCount != 0 && !readBuffer)) {
        LogError(Name("::I2C_TransmitAndReceive - no buffer for the transfer"));
        return I2C_NAK;
    }
    SwI2cRequest_t& r = m_request.SwI2cRequest;
    const std::string sendFailed = Name("::I2C_TransmitAndReceive - Transfer to FW failed !!!");
    r.NumCmds = 0;
    ClearCommands(0);
    std::uint32_t index = 0;
    while (*writeDone < writeCount) {
        r.SwI2cCmds[index++] = {writeData[*writeDone], kSwI2cCmdWrite};
        ++*writeDone;
        if (index == kSwI2cCommands) {
            r.NumCmds = static_cast<std::uint8_t>(index);
            DumpRequest("I2C Transmit - ");
            if (!TransferTable(0, 0)) {
                LogError(sendFailed);
                return I2C_NAK;
            }
            ClearCommands(0);
            index = 0;
        }
    }
    if (readCount == 0 && index > 0) {
        // Writes left in the table with no read to follow: they go out on their own, ending the
        // transaction unless the mode keeps it open.
        if (mode != I2C_MODE_BEGIN)
            r.SwI2cCmds[index - 1].CmdConfig = kSwI2cCmdWriteStop;
        r.NumCmds = static_cast<std::uint8_t>(index);
        DumpRequest("I2C Transmit - ");
        if (!TransferTable(0, 0)) {
            LogError(sendFailed);
            return I2C_NAK;
        }
    }
    const bool stopAtEnd = mode == I2C_MODE_COMPLETE || mode == I2C_MODE_FINISH;
    std::ostringstream line;
    line << "data read from address = 0x" << std::hex << unsigned(address) << ", data : ";
    while (*readDone < readCount) {
        const std::uint32_t start = index;
        std::uint32_t placed = 0;
        while (index < kSwI2cCommands && *readDone + placed < readCount) {
            const bool last = *readDone + placed + 1 == readCount;
            r.SwI2cCmds[index] = {0, last && stopAtEnd ? kSwI2cCmdReadStop : kSwI2cCmdRead};
            ++index;
            ++placed;
        }
        r.NumCmds = static_cast<std::uint8_t>(index);
        DumpRequest("I2C Receive - ");
        if (!TransferTable(start, index)) {
            LogError(Name("::I2C_TransmitAndReceive -Table transfer to FW failed"));
            return I2C_NAK;
        }
        for (std::uint32_t i = start; i < index; ++i) {
            readBuffer[*readDone] = r.SwI2cCmds[i].ReadWriteData;
            line << " 0x" << std::hex << unsigned(readBuffer[*readDone]);
            ++*readDone;
        }
        ClearCommands(0);
        index = 0;
    }
    LogDebug(line.str());
    return 0;
}

std::uint32_t CSMUSwI2CControl::WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                          std::uint32_t mode, std::uint32_t* done)
{
    LogDebug(Name("::WriteData()"));
    std::uint32_t scratch = 0;
    std::uint32_t* moved = done ? done : &scratch;
    return Framed(Name("::WriteData - failed to start an AtomicOperation."), Name("::WriteData() - I2C error occurred : "),
                  true, count, [&] { return I2C_Transmit(address, data, count, mode, moved, 0); });
}

std::uint32_t CSMUSwI2CControl::ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                         std::uint32_t mode, std::uint32_t* done)
{
    LogDebug(Name("::ReadData()"));
    std::uint32_t scratch = 0;
    std::uint32_t* moved = done ? done : &scratch;
    return Framed(Name("::ReadData - failed to start an AtomicOperation."), Name("::ReadData() - I2C error occurred : "),
                  false, count, [&] { return I2C_Receive(address, buffer, count, mode, moved, 0); });
}

std::uint32_t CSMUSwI2CControl::WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData,
                                                 std::uint32_t writeCount, std::uint32_t* writeDone,
                                                 std::uint8_t* readBuffer, std::uint32_t readCount,
                                                 std::uint32_t* readDone, std::uint32_t mode)
{
    LogDebug(Name("::WriteAndReadData()"));
    if (!AtomicOperationStart()) {
        LogError(Name("::WriteAndReadData - failed to start an AtomicOperation."));
        return I2C_SW_TIMEOUT;
    }
    std::uint32_t wScratch = 0, rScratch = 0;
    std::uint32_t* written = writeDone ? writeDone : &wScratch;
    std::uint32_t* read = readDone ? readDone : &rScratch;
    const std::string prefix = Name("::WriteAndReadData() - I2C error occurred : ");
    std::uint32_t r;
    if (m_generation.combinedWriteRead) {
        r = I2C_TransmitAndReceive(address, writeData, writeCount, written, readBuffer, readCount, read, mode);
        if (r != 0)
            LogFlags(prefix, r);
    } else {
        const std::uint32_t w = I2C_Transmit(address, writeData, writeCount, mode, written, 0);
        if (w != 0)
            LogFlags(prefix, w);
        r = I2C_Receive(address, readBuffer, readCount, mode, read, 0);
        if (r != 0)
            LogFlags(prefix, r);
    }
    m_bytesWritten += writeCount;
    m_bytesRead += readCount;
    AtomicOperationEnd();
    return r;
}

bool CSMUSwI2CControl::ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer,
                                          std::uint16_t count, std::uint32_t, std::uint32_t* status)
{
    LogDebug(Name("::ReadDataFromOffset()"));
    if (!AtomicOperationStart()) {
        LogError(Name("::ReadDataFromOffset - failed to start an AtomicOperation."));
        return false;
    }
    m_request.SwI2cRequest.NumCmds = 0;
    ClearCommands(0);
    m_request.SwI2cRequest.SwI2cCmds[0] = {offset, kSwI2cCmdWrite};
    std::uint32_t done = 0;
    const std::uint32_t result = I2C_Receive(address, buffer, count, I2C_MODE_COMPLETE, &done, 1);
    if (status)
        *status = result;
    return AtomicOperationEnd() && result == 0;
}

bool CSMUSwI2CControl::WriteDataToOffset(std::uint8_t address, std::uint8_t offset, const std::uint8_t* data,
                                         std::uint16_t count, std::uint32_t, std::uint32_t* status)
{
    if (!m_generation.writeToOffset)
        return false;
    LogDebug(Name("::WriteDataToOffset()"));
    if (!AtomicOperationStart()) {
        LogError(Name("::WriteDataToOffset - failed to start an AtomicOperation."));
        return false;
    }
    m_request.SwI2cRequest.NumCmds = 0;
    ClearCommands(0);
    m_request.SwI2cRequest.SwI2cCmds[0] = {offset, kSwI2cCmdWrite};
    std::uint32_t done = 0;
    std::uint32_t result;
    if (count == 0) {
        // The offset alone ends the transaction.
        m_request.SwI2cRequest.SwI2cCmds[0].CmdConfig = kSwI2cCmdWriteStop;
        m_request.SwI2cRequest.NumCmds = 1;
        SetSlaveAddress(address);
        result = TransferTable(0, 0) ? 0 : I2C_NAK;
    } else {
        result = I2C_Transmit(address, data, count, I2C_MODE_COMPLETE, &done, 1);
    }
    if (status)
        *status = result;
    return AtomicOperationEnd() && result == 0;
}

std::uint32_t CSMUSwI2CControl::ReadI2CDataFromOffset_Eeprom(std::uint8_t address, std::uint8_t* buffer,
                                                             std::uint32_t count, std::uint32_t, std::uint32_t* done,
                                                             std::uint32_t offset, const std::uint32_t* mode)
{
    if (!m_generation.eeprom)
        return 0;
    LogDebug(Name("::ReadI2CDataFromOffset_Eeprom() address"));
    if (count != 0 && !buffer) {
        LogError(Name("::ReadI2CDataFromOffset_Eeprom - no buffer for ") + std::to_string(count) + " bytes");
        return 1;
    }
    std::uint32_t scratch = 0;
    std::uint32_t* pieceDone = done ? done : &scratch;
    const std::uint32_t pieceMode = mode ? *mode : I2C_MODE_COMPLETE;
    std::uint32_t position = offset;
    std::uint32_t total = 0;
    while (total < count) {
        const std::uint32_t piece = count - total >= 8 ? 8 : count - total;
        const std::uint8_t at[2] = {static_cast<std::uint8_t>((position >> 8) & 0xFF),
                                    static_cast<std::uint8_t>(position & 0xFF)};
        std::uint32_t written = 0;
        if (WriteAndReadData(address, at, 2, &written, buffer + total, piece, pieceDone, pieceMode) != 0)
            return 1;
        const std::uint32_t n = *pieceDone;
        if (n == 0)
            return 1; // nothing moved: going on would repeat the same piece forever
        position += n;
        total += n;
    }
    return 0;
}

CSMU1107I2CControl::CSMU1107I2CControl(hvx::access::GpuDevicePort* device, std::uint32_t port)
    : CSMUSwI2CControl(device, "CSMU1107I2CControl", port, {false, true, true, true})
{
}

std::uint32_t CSMU1107I2CControl::SetI2CClock(std::uint32_t)
{
    LogDebug("CSMU1107I2CControl::SetI2CClock() clockEnum:100");
    m_speed = 100;
    I2C_SetClock(100);
    return m_speed;
}

std::uint8_t CSMU1107I2CControl::SpeedCode(std::uint32_t speed) const
{
    switch (speed) {
    case 100:
        return 1;
    case 400:
        return 2;
    case 1000:
        return 4;
    case 2000:
        return 5;
    default:
        return 0;
    }
}

CSMU13I2CControl::CSMU13I2CControl(hvx::access::GpuDevicePort* device, std::uint32_t port)
    : CSMUSwI2CControl(device, "CSMU13I2CControl", port, {true, false, true, false})
{
}

std::uint32_t CSMU13I2CControl::SetI2CClock(std::uint32_t speed)
{
    LogDebug("CSMU13I2CControl::SetI2CClock() :" + std::to_string(speed));
    m_speed = (speed == 100 || speed == 400 || speed == 1000) ? speed : 100;
    return m_speed;
}

std::uint8_t CSMU13I2CControl::SpeedCode(std::uint32_t speed) const
{
    switch (speed) {
    case 400:
        return 2;
    case 1000:
        return 3;
    default:
        return 1;
    }
}

CSMU14I2CControl::CSMU14I2CControl(hvx::access::GpuDevicePort* device, std::uint32_t port)
    : CSMUSwI2CControl(device, "CSMU14I2CControl", port, {true, true, false, false})
{
}

std::uint32_t CSMU14I2CControl::SetI2CClock(std::uint32_t speed)
{
    LogDebug("CSMU14I2CControl::SetI2CClock() :" + std::to_string(speed));
    m_speed = (speed == 50 || speed == 100 || speed == 400 || speed == 1000 || speed == 2000) ? speed : 100;
    I2C_SetClock(m_speed);
    return m_speed;
}

std::uint8_t CSMU14I2CControl::SpeedCode(std::uint32_t speed) const
{
    switch (speed) {
    case 100:
        return 1;
    case 400:
        return 2;
    case 1000:
        return 4;
    case 2000:
        return 5;
    default:
        return 0;
    }
}
