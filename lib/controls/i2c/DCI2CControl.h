// The display controller's hardware I2C engine on one DDC line, through MMIO registers. The engine is
// shared with the display driver: each operation takes the named lock, asks the arbiter for ownership,
// programs speed and setup, and hands the engine back at its end.
#pragma once

#include "access/DevicePorts.h"
#include "controls/i2c/I2CEngine.h"

#include <cstdint>

// MMIO dword indexes of one line's engine, in three groups as the chip families pass them.
struct DCI2CLineRegisters {
    std::uint32_t speed = 0x5374; // bits 16-31 prescale, bits 8-9 start/stop timing
    std::uint32_t setup = 0x5375;
};
struct DCI2CMaskRegisters {
    std::uint32_t mask = 0x5DA8;
    std::uint32_t fourth = 0x5373; // kept; never accessed
};
struct DCI2CEngineRegisters {
    std::uint32_t arbitration = 0x5359;
    std::uint32_t control = 0x5358;
    std::uint32_t transaction0 = 0x536E;
    std::uint32_t data = 0x5372;
    std::uint32_t status = 0x535B;
    std::uint32_t interrupt = 0x535A;
    std::uint32_t referenceDivider = 0x13B;
    std::uint32_t extra1 = 0;
    std::uint32_t extra2 = 0;
};
struct DCI2CRegisterSet {
    DCI2CLineRegisters line;
    DCI2CMaskRegisters mask;
    DCI2CEngineRegisters engine;
};

class CDCI2CControl : public CI2CEngineBase {
public:
    static constexpr std::uint32_t DC_I2C_TIME_LIMIT_DEFAULT = 50;
    // Polls without delay; the deadline of one transaction in virtual or real time.
    static constexpr unsigned kIdleReads = 1024;
    static constexpr unsigned kGrantReads = 100;
    static constexpr std::uint64_t kTransactionDeadlineUs = 100000;
    static constexpr std::uint64_t kStatusPollUs = 10;

    CDCI2CControl(hvx::access::GpuDevicePort* device, std::uint32_t line, DCI2CLineRegisters lineRegisters,
                  DCI2CMaskRegisters maskRegisters, DCI2CEngineRegisters engineRegisters);
    CDCI2CControl(hvx::access::GpuDevicePort* device, std::uint32_t line, const DCI2CRegisterSet& registers)
        : CDCI2CControl(device, line, registers.line, registers.mask, registers.engine)
    {
    }

    std::uint32_t SetI2CClock(std::uint32_t speed) override;
    std::uint32_t WriteData(std::uint8_t address, const std::uint8_t* data, std::uint32_t count, std::uint32_t mode,
                            std::uint32_t* done) override;
    std::uint32_t ReadData(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                           std::uint32_t* done) override;
    std::uint32_t WriteAndReadData(std::uint8_t address, const std::uint8_t* writeData, std::uint32_t writeCount,
                                   std::uint32_t* writeDone, std::uint8_t* readBuffer, std::uint32_t readCount,
                                   std::uint32_t* readDone, std::uint32_t mode) override;
    bool ReadDataFromOffset(std::uint8_t address, std::uint8_t offset, std::uint8_t* buffer, std::uint16_t count,
                            std::uint32_t ignored, std::uint32_t* status) override;
    std::uint32_t ReadI2CDataFromOffset_Eeprom(std::uint8_t, std::uint8_t*, std::uint32_t, std::uint32_t,
                                               std::uint32_t*, std::uint32_t, const std::uint32_t*) override
    {
        return 0;
    }
    virtual void ProgramLineSetup();
    virtual void ReleaseEngine();

    // DDC line number to the select value of control bits 8-10.
    static std::uint32_t SelectDdcLine(std::uint32_t line);
    std::uint32_t GetLine() const { return m_line; }

protected:
    CDCI2CControl(hvx::access::GpuDevicePort* device, const char* className, std::uint32_t line,
                  const DCI2CRegisterSet& registers);
    bool Acquire() override;
    bool Release() override;
    // Runs after the named lock, before the arbitration request.
    virtual void OnBusObtained() {}

    std::uint32_t Read(std::uint32_t index) { return m_port->MMRegRead32(index); }
    void Write(std::uint32_t index, std::uint32_t value) { m_port->MMRegWrite32(index, value); }

    std::uint32_t m_line;
    DCI2CRegisterSet m_regs;

private:
    bool WaitEngineIdle();
    void ResetEngine();
    bool AcquireEngine();
    void I2C_SetClock(std::uint32_t speed);
    void InitEngine();
    int FillDataBuffer(std::uint32_t index, const std::uint8_t* bytes, int n);
    int ReadDataBuffer(std::uint32_t index, std::uint8_t* destination, int n);
    void StartTransaction();
    std::uint32_t WaitTransactionDone();
    void AcknowledgeDone();
    std::uint32_t I2C_Transmit(std::uint8_t address, const std::uint8_t* data, std::uint32_t count, std::uint32_t mode,
                               std::uint32_t* done);
    std::uint32_t I2C_Receive(std::uint8_t address, std::uint8_t* buffer, std::uint32_t count, std::uint32_t mode,
                              std::uint32_t* done);
};

// The same engine for display core 4.01: saves the line's setup register before taking the engine and
// writes it back when handing the engine over.
class CDCI2CDCN401Control : public CDCI2CControl {
public:
    CDCI2CDCN401Control(hvx::access::GpuDevicePort* device, std::uint32_t line, DCI2CLineRegisters lineRegisters,
                        DCI2CMaskRegisters maskRegisters, DCI2CEngineRegisters engineRegisters);
    CDCI2CDCN401Control(hvx::access::GpuDevicePort* device, std::uint32_t line, const DCI2CRegisterSet& registers)
        : CDCI2CDCN401Control(device, line, registers.line, registers.mask, registers.engine)
    {
    }
    ~CDCI2CDCN401Control() override = default;
    void ProgramLineSetup() override;
    void ReleaseEngine() override;

protected:
    const char* StartName() const override { return "CDCI2CDCN401Control"; }
    void SaveLineSetup();
    void OnBusObtained() override { SaveLineSetup(); }

private:
    std::uint32_t m_savedSetup = 0;
};
