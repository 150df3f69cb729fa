// The interface every I2C engine of a GPU board offers, and the frame the engines share: the atomic
// operation (named lock, in-process exclusion, nesting), byte totals and the messages of the public
// transfer operations. An engine supplies its acquisition, release, transmit and receive.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class CResourceManager;

namespace hvx::access {
class GpuDevicePort;
}

// Whether a transfer begins and ends an I2C transaction.
enum I2CTransactionMode : std::uint32_t {
    I2C_MODE_COMPLETE = 1, // start, stop after the last byte
    I2C_MODE_BEGIN = 2,    // start, no stop
    I2C_MODE_CONTINUE = 3, // no start; a write stops, a read does not
    I2C_MODE_FINISH = 4,   // no start, stop
};

// Result flags of the transfers.
constexpr std::uint32_t I2C_NAK = 1;
constexpr std::uint32_t I2C_TIMEOUT = 2;
constexpr std::uint32_t I2C_SW_TIMEOUT = 4;

// "I2C_NAK I2C_TIMEOUT I2C_SW_TIMEOUT " for the set bits, in that order.
std::string I2CFlagWords(std::uint32_t flags);

class I2CControlInterface {
public:
    virtual ~I2CControlInterface() = default;
    virtual std::uint32_t SetI2CClock(std::uint32_t speed) = 0;
    virtual std::uint32_t GetI2CClock() = 0;
    virtual std::uint32_t WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count,
                                    std::uint32_t mode, std::uint32_t* done) = 0;
    virtual std::uint32_t ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                                   std::uint32_t* done) = 0;
    virtual std::uint32_t WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData,
                                           std::uint32_t writeCount, std::uint32_t* writeDone,
                                           std::uint8_t* readBuffer, std::uint32_t readCount,
                                           std::uint32_t* readDone, std::uint32_t mode) = 0;
    virtual bool IsEngineAvailable() = 0;
    virtual bool ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer,
                                    std::uint16_t count, std::uint32_t ignored, std::uint32_t* status) = 0;
    virtual bool WriteDataToOffset(std::uint8_t address, std::uint8_t offset, const std::uint8_t* data,
                                   std::uint16_t count, std::uint32_t ignored, std::uint32_t* status);
    // 0 success, 1 failure.
    virtual std::uint32_t ReadI2CDataFromOffset_Eeprom(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count,
                                                       std::uint32_t ignored, std::uint32_t* done,
                                                       std::uint32_t offset, const std::uint32_t* mode) = 0;
    virtual bool IsAtomicOperationInProgress() = 0;
    virtual bool AtomicOperationStart() = 0;
    virtual bool AtomicOperationEnd() = 0;
};

// The common state and frame of the engines. The engine's class name prefixes every message.
class CI2CEngineBase : public I2CControlInterface {
public:
    // The device is reached only through its port (a graphics device converts to it where its class is
    // known). Throws std::runtime_error "<name>() - Valid reference clock not available!" when the
    // device's reference clock reads 0. lockBase: the named-lock family (2304 or 2384).
    CI2CEngineBase(hvx::access::GpuDevicePort* port, const char* className, std::uint32_t speed,
                   std::int32_t lockBase);
    // Logs the byte totals with the device's location.
    ~CI2CEngineBase() override;
    CI2CEngineBase(const CI2CEngineBase&) = delete;
    CI2CEngineBase& operator=(const CI2CEngineBase&) = delete;

    std::uint32_t GetI2CClock() override { return m_speed; }
    bool IsEngineAvailable() override { return true; }
    bool IsAtomicOperationInProgress() override { return m_inProgress; }
    bool AtomicOperationStart() override;
    bool AtomicOperationEnd() override;

    std::uint32_t BytesRead() const { return m_bytesRead; }
    std::uint32_t BytesWritten() const { return m_bytesWritten; }
    std::uint32_t Depth() const { return m_depth; }
    hvx::access::GpuDevicePort* Port() const { return m_port; }
    // The lock manager the named locks come from; null (the default) is the hardware service's.
    void UseResourceManager(CResourceManager* locks) { m_locks = locks; }

protected:
    // The engine's acquisition after the named lock (false: the frame gives the lock back and fails).
    virtual bool Acquire() = 0;
    // The engine's release at the outermost end; its verdict is the end's result.
    virtual bool Release() = 0;
    // The class name of the start messages (the DCN 4.01 engine uses its own).
    virtual const char* StartName() const { return m_className; }
    // The named lock of this engine's family and device; a refused lock fails the start.
    virtual bool TakeNamedLock();
    virtual void GiveNamedLock();
    // The Debug line of an end that closes a nested start (depth as it was before lowering).
    virtual void LogNestedEnd(std::uint32_t depth);

    // Frame of the one-direction transfers: opens the bracket (else the Error line and 4), runs the step,
    // logs the Warning line when flags are set, counts the bytes and closes the bracket.
    template <class Step>
    std::uint32_t Framed(const std::string& openFailed, const std::string& errorPrefix, bool isWrite,
                         std::uint32_t count, Step step);

    void LogFlags(const std::string& prefix, std::uint32_t flags);
    // One line to a stream of the tool log.
    static void LogError(const std::string& text);
    static void LogWarning(const std::string& text);
    static void LogDebug(const std::string& text);

    hvx::access::GpuDevicePort* m_port;
    const char* m_className;
    std::uint32_t m_speed;
    std::uint32_t m_bytesRead = 0;
    std::uint32_t m_bytesWritten = 0;
    bool m_inProgress = false;
    std::uint32_t m_depth = 0;
    // Firmware engines count every open start in depth; the others count the nested ones.
    bool m_depthCountsFirst = false;

private:
    std::int32_t m_lockBase;
    std::int32_t m_lockId = -1;
    CResourceManager* m_locks = nullptr;
    // Held from the outermost start to the outermost end, so that two threads never interleave.
    std::recursive_mutex m_exclusion;
    std::uint32_t m_exclusionHolds = 0;
};

template <class Step>
std::uint32_t CI2CEngineBase::Framed(const std::string& openFailed, const std::string& errorPrefix, bool isWrite,
                                     std::uint32_t count, Step step)
{
    if (!AtomicOperationStart()) {
        LogError(openFailed);
        return I2C_SW_TIMEOUT;
    }
    const std::uint32_t flags = step();
    if (flags != 0 && !errorPrefix.empty())
        LogFlags(errorPrefix, flags);
    (isWrite ? m_bytesWritten : m_bytesRead) += count;
    AtomicOperationEnd();
    return flags;
}
