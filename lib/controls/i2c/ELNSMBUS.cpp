// The chipset SMBus host controller.
//
// Controllers recognised (identifier at configuration offset 0, revision at 8) and where a port's window is:
//   0x43531002, 0x43631002, 0x43721002   kind 0  port 0: config word 0x10; port 1: none
//   0x43851002 rev <= 0x38                kind 0  config words 0x10 / 0x58
//   0x43851002 rev 0x39..0x3F             kind 1  config words 0x90 / 0x58; ports 2 and 3 by config 0xD2
//   0x43851002 rev >= 0x40                kind 2  PM 0x2C/0x2D, PM 0x28/0x29 (AND 0xFFE0)
//   0x780B1022 rev != 0x41                kind 3  as kind 2
//   0x780B1022 rev 0x41                   kind 4  PM 0x01 page; port 1 at + 0x20
//   0x790B1022                            kind 5  as kind 4; the decoding enables PM 0x02 bit 0, PM 0x00 bit 4
// Controllers of kind 1..5 have a semaphore per port (0x08 bit 4 for port 0, 0x14 bit 0 for port 1).
#include "controls/i2c/ELNSMBUS.h"

#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {
constexpr unsigned kStatus = 0x00, kControl = 0x02, kCommand = 0x03, kAddress = 0x04, kData0 = 0x05, kData1 = 0x06,
                   kBlockData = 0x07, kSemaphore0 = 0x08, kReg0E = 0x0E, kSemaphore1 = 0x14;
constexpr std::uint8_t kBusy = 0x01, kErrors = 0x1C, kClearAll = 0x1F, kStart = 0x40;
constexpr std::uint8_t kQuick = 0x00, kByte = 0x04, kByteData = 0x08, kWordData = 0x0C, kBlock = 0x14;
constexpr std::uint8_t kMaxChunk = 9;

// One controller port per process at a time: the flag of the operation in progress waits here instead
// of racing another thread's transaction.
std::recursive_mutex& portMutex(int port)
{
    static std::recursive_mutex mutexes[2];
    return mutexes[port & 1];
}

// Sets the in-use flag for the length of one interface operation.
class InUse {
public:
    InUse(int port, bool& flag) : m_lock(portMutex(port)), m_flag(flag) { m_flag = true; }
    ~InUse() { m_flag = false; }

private:
    std::lock_guard<std::recursive_mutex> m_lock;
    bool& m_flag;
};
} // namespace

struct CELNSMBUS::Single {
    bool read;
    bool hasCommand;
    std::uint8_t code;
    bool writesData0, writesData1;
};

std::string BoundKernelDriver(std::uint8_t devfn)
{
    char path[96];
    std::snprintf(path, sizeof path, "/sys/bus/pci/devices/0000:00:%02x.%x/uevent", devfn >> 3, devfn & 7);
    std::string text;
    if (hvx::platform::Platform::current().fileSystem().readText(path, text) != 0)
        return std::string();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("DRIVER=", 0) == 0)
            return line.substr(7);
    return std::string();
}

CELNSMBUS::CELNSMBUS(int port)
{
    std::uint32_t id = 0;
    bool found = false;
    for (unsigned devfn = 0; devfn <= 254 && !found; ++devfn) {
        std::uint32_t value = 0xFFFFFFFFu;
        PCI_readdword(0, 0, static_cast<std::uint8_t>(devfn), 0, &value);
        switch (value) {
        case 0x43531002:
        case 0x43631002:
        case 0x43721002:
        case 0x43851002:
        case 0x780B1022:
        case 0x790B1022:
            id = value;
            m_devfn = static_cast<std::uint8_t>(devfn);
            found = true;
            break;
        default:
            break;
        }
    }
    if (!found) {
        m_ioBase = 0;
        throw std::runtime_error("CELNSMBUS::CELNSMBUS() : ELN Southbridge detection failed");
    }
    std::uint8_t revision = 0;
    PCI_readbyte(0, 0, m_devfn, 8, &revision);
    if (port != 0 && port != 1)
        throw std::out_of_range("CELNSMBUS::CELNSMBUS() :  index out of range");
    m_port = port;

    // With a kernel driver bound the driver owns the controller, its semaphores and the PM index pair:
    // nothing here may touch them; the transactions go through the driver's adapter instead.
    const std::string driver = BoundKernelDriver(m_devfn);
    if (!driver.empty()) {
        OpenKernelAdapter(driver);
        return;
    }

    auto configWord = [this](unsigned offset) {
        std::uint16_t value = 0;
        PCI_readword(0, 0, m_devfn, offset, &value);
        return value;
    };
    auto pmWord = [this](std::uint8_t high, std::uint8_t low) {
        return static_cast<std::uint16_t>(Pm(high) * 256 + Pm(low));
    };
    switch (id) {
    case 0x43531002:
    case 0x43631002:
    case 0x43721002:
        m_ioBase = port == 0 ? static_cast<std::uint16_t>(configWord(0x10) & 0xFFF0) : 0;
        break;
    case 0x43851002:
        if (revision <= 0x38) {
            m_ioBase = static_cast<std::uint16_t>(configWord(port == 0 ? 0x10 : 0x58) & 0xFFF0);
        } else if (revision <= 0x3F) {
            m_kind1 = true;
            m_ioBase = static_cast<std::uint16_t>(configWord(port == 0 ? 0x90 : 0x58) & 0xFFF0);
        } else {
            m_kind2 = true;
            m_ioBase = static_cast<std::uint16_t>((port == 0 ? pmWord(0x2D, 0x2C) : pmWord(0x29, 0x28)) & 0xFFE0);
        }
        break;
    case 0x780B1022:
        if (revision != 0x41) {
            m_kind3 = true;
            m_ioBase = static_cast<std::uint16_t>((port == 0 ? pmWord(0x2D, 0x2C) : pmWord(0x29, 0x28)) & 0xFFE0);
        } else {
            m_kind4 = true;
            m_ioBase = static_cast<std::uint16_t>(Pm(0x01) * 256 + (port == 0 ? 0 : 0x20));
        }
        break;
    default: // 0x790B1022
        m_kind5 = true;
        m_ioBase = static_cast<std::uint16_t>(Pm(0x01) * 256 + (port == 0 ? 0 : 0x20));
        PmSetBit(0x02, 0x01);
        PmSetBit(0x00, 0x10);
        break;
    }
    // A port without a window would run its transactions on ports 0x00.., the DMA controller's.
    if (m_ioBase == 0)
        throw std::runtime_error("CELNSMBUS::CELNSMBUS() : port without an I/O window");
}

CELNSMBUS::~CELNSMBUS() = default;

// The adapter of this port among the function's i2c-N children: the one whose name says "port N", or
// the only one for port 0.
void CELNSMBUS::OpenKernelAdapter(const std::string& driver)
{
    auto& platform = hvx::platform::Platform::current();
    char dir[64];
    std::snprintf(dir, sizeof dir, "/sys/bus/pci/devices/0000:00:%02x.%x", m_devfn >> 3, m_devfn & 7);
    std::vector<std::string> entries;
    platform.fileSystem().listDirectory(dir, entries);
    std::vector<std::string> adapters;
    for (const std::string& e : entries)
        if (e.rfind("i2c-", 0) == 0)
            adapters.push_back(e);
    std::string chosen;
    const std::string portText = "port " + std::to_string(m_port);
    for (const std::string& a : adapters) {
        std::string name;
        platform.fileSystem().readText(std::string(dir) + "/" + a + "/name", name);
        if (name.find(portText) != std::string::npos)
            chosen = a;
    }
    if (chosen.empty() && m_port == 0 && adapters.size() == 1)
        chosen = adapters.front();
    int error = ENOENT;
    if (!chosen.empty())
        error = platform.openSmbusAdapter("/dev/" + chosen, m_adapter);
    if (error != 0 || !m_adapter) {
        m_adapter.reset();
        CToolLog::Instance().Error << "CELNSMBUS: the kernel driver " << driver
                                   << " owns the SMBus controller and port " << m_port
                                   << " has no I2C adapter node; the port is left out (load the i2c-dev "
                                   << "module to reach it through the driver)" << std::endl;
        throw std::runtime_error("CELNSMBUS::CELNSMBUS() : controller owned by a kernel driver");
    }
}

bool CELNSMBUS::AdapterTransfer(bool read, std::uint8_t address, std::uint8_t command, int size, std::uint8_t* data)
{
    return m_adapter->transfer(static_cast<std::uint8_t>(address >> 1), read, command,
                               static_cast<hvx::platform::SmbusSize>(size), data) == 0;
}

int CELNSMBUS::GetKind() const
{
    return m_kind1 ? 1 : m_kind2 ? 2 : m_kind3 ? 3 : m_kind4 ? 4 : m_kind5 ? 5 : 0;
}

std::uint8_t CELNSMBUS::Reg(unsigned offset)
{
    return IO_readbyte(static_cast<std::uint16_t>(m_ioBase + offset));
}

void CELNSMBUS::SetReg(unsigned offset, std::uint8_t value)
{
    IO_writebyte(static_cast<std::uint16_t>(m_ioBase + offset), value);
}

std::uint8_t CELNSMBUS::Pm(std::uint8_t index)
{
    IO_writebyte(0xCD6, index);
    return IO_readbyte(0xCD7);
}

void CELNSMBUS::PmSetBit(std::uint8_t index, std::uint8_t bit)
{
    IO_writebyte(0xCD6, index);
    const std::uint8_t value = IO_readbyte(0xCD7);
    IO_writebyte(0xCD6, index);
    IO_writebyte(0xCD7, static_cast<std::uint8_t>(value | bit));
}

bool CELNSMBUS::AcquireBus()
{
    portMutex(m_port).lock();
    if (m_adapter || !HasKind())
        return true;
    for (int tries = 0; tries < kMaxPolls; ++tries) {
        if (m_port == 0) {
            SetReg(kSemaphore0, static_cast<std::uint8_t>((Reg(kSemaphore0) & 0x0F) | 0x10));
            if (Reg(kSemaphore0) & 0x10)
                return true;
        } else {
            SetReg(kSemaphore1, 0x01);
            if (Reg(kSemaphore1) & 0x01)
                return true;
        }
    }
    CToolLog::Instance().Error << "CELNSMBUS: the semaphore of SMBus port " << m_port << " was not granted after "
                               << kMaxPolls << " tries" << std::endl;
    portMutex(m_port).unlock();
    return false;
}

void CELNSMBUS::ReleaseBus()
{
    if (!m_adapter && HasKind()) {
        if (m_port == 0)
            SetReg(kSemaphore0, static_cast<std::uint8_t>(Reg(kSemaphore0) | 0x20));
        else
            SetReg(kSemaphore1, 0x02);
    }
    portMutex(m_port).unlock();
}

bool CELNSMBUS::WaitForCompletion()
{
    if (m_port == 1) {
        for (int i = 0; i < kMaxPolls; ++i)
            if (Reg(kStatus) & kBusy)
                break;
    }
    for (int i = 0; i < kMaxPolls; ++i) {
        const std::uint8_t status = Reg(kStatus);
        if (status & kErrors)
            return false;
        if (!(status & kBusy))
            return true;
    }
    return false;
}

bool CELNSMBUS::WaitNotBusy()
{
    for (int i = 0; i < kMaxPolls; ++i)
        if (!(Reg(kStatus) & kBusy))
            return true;
    return false;
}

// Steps after the protocol code: wait, clear, wait, start, wait.
bool CELNSMBUS::Start()
{
    if (!WaitForCompletion())
        return false;
    SetReg(kStatus, kClearAll);
    if (!WaitForCompletion())
        return false;
    SetReg(kControl, static_cast<std::uint8_t>(Reg(kControl) | kStart));
    return WaitForCompletion();
}

// One non-block transaction; for a read, data 0 and data 1 are read back only on success.
bool CELNSMBUS::RunSingle(const Single& t, std::uint8_t command, std::uint8_t address, std::uint8_t* data0,
                          std::uint8_t* data1)
{
    InUse inUse(m_port, m_inUse);
    if (m_adapter) {
        using hvx::platform::SmbusSize;
        const SmbusSize size = t.code == kQuick      ? SmbusSize::Quick
                               : t.code == kByte     ? SmbusSize::Byte
                               : t.code == kByteData ? SmbusSize::ByteData
                                                     : SmbusSize::WordData;
        std::uint8_t d[34] = {};
        if (size == SmbusSize::WordData && !t.read) {
            d[0] = *data1; // low byte first
            d[1] = *data0;
        } else if (!t.read && data0) {
            d[0] = *data0;
        }
        const bool ok = AdapterTransfer(t.read, address, command, static_cast<int>(size), d);
        if (ok && t.read) {
            if (size == SmbusSize::WordData) {
                *data0 = d[1];
                *data1 = d[0];
            } else if (data0) {
                *data0 = d[0];
            }
        }
        return ok;
    }
    if (!AcquireBus())
        return false;
    if (!WaitNotBusy()) {
        ReleaseBus();
        return false;
    }
    SetReg(kStatus, kClearAll);
    SetReg(kAddress, static_cast<std::uint8_t>(t.read ? address | 1 : address & 0xFE));
    if (t.hasCommand)
        SetReg(kCommand, command);
    if (t.writesData0)
        SetReg(kData0, *data0);
    if (t.writesData1)
        SetReg(kData1, *data1);
    SetReg(kControl, t.code);
    const bool ok = Start();
    if (ok && t.read) {
        if (data0)
            *data0 = Reg(kData0);
        if (data1)
            *data1 = Reg(kData1);
    }
    ReleaseBus();
    return ok;
}

bool CELNSMBUS::WordDataWrite(std::uint8_t command, std::uint16_t value, std::uint8_t address)
{
    std::uint8_t high = static_cast<std::uint8_t>(value >> 8), low = static_cast<std::uint8_t>(value);
    return RunSingle(Single{false, true, kWordData, true, true}, command, address, &high, &low);
}

bool CELNSMBUS::WordDataRead(std::uint8_t command, std::uint16_t* value, std::uint8_t address)
{
    std::uint8_t high = 0, low = 0;
    if (!RunSingle(Single{true, true, kWordData, false, false}, command, address, &high, &low))
        return false;
    if (value)
        *value = static_cast<std::uint16_t>(high * 256 + low);
    return true;
}

bool CELNSMBUS::ByteDataWrite(std::uint8_t command, std::uint8_t value, std::uint8_t address)
{
    return RunSingle(Single{false, true, kByteData, true, false}, command, address, &value, nullptr);
}

bool CELNSMBUS::ByteDataRead(std::uint8_t command, std::uint8_t* value, std::uint8_t address)
{
    std::uint8_t byte = 0;
    if (!RunSingle(Single{true, true, kByteData, false, false}, command, address, &byte, nullptr))
        return false;
    if (value)
        *value = byte;
    return true;
}

bool CELNSMBUS::ByteWrite(std::uint8_t value, std::uint8_t address)
{
    return RunSingle(Single{false, false, kByte, true, false}, 0, address, &value, nullptr);
}

bool CELNSMBUS::ByteRead(std::uint8_t* value, std::uint8_t address)
{
    std::uint8_t byte = 0;
    if (!RunSingle(Single{true, false, kByte, false, false}, 0, address, &byte, nullptr))
        return false;
    if (value)
        *value = byte;
    return true;
}

bool CELNSMBUS::QuickWrite(std::uint8_t address)
{
    return RunSingle(Single{false, false, kQuick, false, false}, 0, address, nullptr, nullptr);
}

bool CELNSMBUS::QuickRead(std::uint8_t address)
{
    return RunSingle(Single{true, false, kQuick, false, false}, 0, address, nullptr, nullptr);
}

bool CELNSMBUS::WriteBlockChunk(std::uint8_t command, const std::uint8_t* data, std::uint8_t address,
                                std::uint8_t length)
{
    if (length > kMaxChunk)
        return false;
    if (m_adapter) {
        std::uint8_t d[34] = {length};
        std::copy(data, data + length, d + 1);
        return AdapterTransfer(false, address, command, static_cast<int>(hvx::platform::SmbusSize::BlockData), d);
    }
    if (!WaitNotBusy())
        return false;
    SetReg(kStatus, kClearAll);
    SetReg(kAddress, static_cast<std::uint8_t>(address & 0xFE));
    SetReg(kCommand, command);
    SetReg(kData0, length);
    (void)Reg(kControl); // resets the block-data index
    for (std::uint8_t i = 0; i < length; ++i)
        SetReg(kBlockData, data[i]);
    SetReg(kControl, kBlock);
    return Start();
}

bool CELNSMBUS::BlockWriteOnce(std::uint8_t command, const std::uint8_t* data, std::uint8_t address,
                               std::uint8_t length)
{
    if (m_adapter) {
        if (length > 32)
            return false;
        std::lock_guard<std::recursive_mutex> lock(portMutex(m_port));
        std::uint8_t d[34] = {length};
        std::copy(data, data + length, d + 1);
        return AdapterTransfer(false, address, command, static_cast<int>(hvx::platform::SmbusSize::BlockData), d);
    }
    if (!AcquireBus())
        return false;
    bool ok = false;
    if (WaitNotBusy()) {
        SetReg(kStatus, kClearAll);
        SetReg(kAddress, static_cast<std::uint8_t>(address & 0xFE));
        SetReg(kCommand, command);
        SetReg(kData0, length);
        (void)Reg(kControl);
        for (std::uint8_t i = 0; i < length; ++i)
            SetReg(kBlockData, data[i]);
        SetReg(kControl, kBlock);
        ok = Start();
    }
    ReleaseBus();
    return ok;
}

bool CELNSMBUS::ReadBlockChunk(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t length,
                               std::uint8_t* count)
{
    if (length > kMaxChunk)
        return false;
    if (m_adapter) {
        std::lock_guard<std::recursive_mutex> lock(portMutex(m_port));
        std::uint8_t d[34] = {};
        if (!AdapterTransfer(true, address, command, static_cast<int>(hvx::platform::SmbusSize::BlockData), d))
            return false;
        *count = std::min(length, d[0]);
        std::copy(d + 1, d + 1 + length, buffer);
        return true;
    }
    if (!AcquireBus())
        return false;
    bool ok = false;
    if (WaitNotBusy()) {
        SetReg(kStatus, kClearAll);
        SetReg(kAddress, static_cast<std::uint8_t>(address | 1));
        SetReg(kCommand, command);
        SetReg(kData0, length);
        SetReg(kControl, kBlock);
        ok = Start();
        if (ok) {
            const std::uint8_t sent = Reg(kData0);
            *count = std::min(length, sent);
            for (std::uint8_t i = 0; i < length; ++i)
                buffer[i] = Reg(kBlockData);
        }
    }
    ReleaseBus();
    return ok;
}

bool CELNSMBUS::BlockReadOnce(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t length)
{
    if (m_adapter) {
        if (length > 32)
            return false;
        std::lock_guard<std::recursive_mutex> lock(portMutex(m_port));
        std::uint8_t d[34] = {};
        if (!AdapterTransfer(true, address, command, static_cast<int>(hvx::platform::SmbusSize::BlockData), d))
            return false;
        std::copy(d + 1, d + 1 + length, buffer);
        return true;
    }
    if (!AcquireBus())
        return false;
    bool ok = false;
    if (WaitNotBusy()) {
        SetReg(kStatus, kClearAll);
        SetReg(kAddress, static_cast<std::uint8_t>(address | 1));
        SetReg(kCommand, command);
        SetReg(kData0, length);
        SetReg(kControl, kBlock);
        ok = Start();
        if (ok) {
            (void)Reg(kData0); // the count the slave sent
            for (std::uint8_t i = 0; i < length; ++i)
                buffer[i] = Reg(kBlockData);
        }
    }
    ReleaseBus();
    return ok;
}

bool CELNSMBUS::BlockWrite(std::uint8_t command, const std::uint8_t* data, std::uint8_t address, std::uint8_t count)
{
    InUse inUse(m_port, m_inUse);
    if (!AcquireBus())
        return false;
    bool ok = true;
    unsigned remaining = count;
    while (remaining > kMaxChunk) {
        ok = WriteBlockChunk(command, data, address, kMaxChunk);
        command = static_cast<std::uint8_t>(command + kMaxChunk);
        data += kMaxChunk;
        remaining -= kMaxChunk;
    }
    if (remaining > 0)
        ok = WriteBlockChunk(command, data, address, static_cast<std::uint8_t>(remaining));
    ReleaseBus();
    return ok;
}

bool CELNSMBUS::BlockRead(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t count)
{
    InUse inUse(m_port, m_inUse);
    unsigned remaining = count;
    bool ok = false;
    for (unsigned i = 0; i < unsigned(count) + 1; ++i) {
        std::uint8_t got = 0;
        ok = ReadBlockChunk(command, buffer, address,
                            static_cast<std::uint8_t>(std::min<unsigned>(remaining, kMaxChunk)), &got);
        if (!ok || remaining <= got)
            break;
        remaining -= got;
        command = static_cast<std::uint8_t>(command + got);
        buffer += got;
    }
    return ok;
}

bool CELNSMBUS::SelectPort(int port)
{
    if (m_adapter || !m_kind1 || (port != 2 && port != 3))
        return false;
    std::uint8_t old = 0;
    PCI_readbyte(0, 0, m_devfn, 0xD2, &old);
    PCI_writebyte(0, 0, m_devfn, 0xD2, static_cast<std::uint8_t>((old & 0x3F) | (port == 2 ? 0x40 : 0x80)));
    return true;
}

// Not reachable through a kernel driver's adapter: false there.
bool CELNSMBUS::WriteReg0E(std::uint8_t value)
{
    if (m_adapter)
        return false;
    SetReg(kReg0E, value);
    return true;
}

bool CELNSMBUS::ReadReg0E(std::uint8_t* value)
{
    if (m_adapter)
        return false;
    const std::uint8_t v = Reg(kReg0E);
    if (value)
        *value = v;
    return true;
}
