// The I2C control base of a graphics device: line lists, line selection, transfer entry points and statistics.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class CGraphicsDevice;

// One per device, made on first use and owned by the device; a chip family's subclass keeps one engine per
// line and forwards each transfer to the engine of the selected line.
class CI2CControl {
public:
    // Transfer status words.
    static constexpr std::uint32_t I2C_STATUS_OK = 0;
    static constexpr std::uint32_t I2C_STATUS_SW_TIMEOUT = 4;
    static constexpr std::uint32_t I2C_STATUS_NO_VALID_LINE = 8;
    // Public id of a hardware line that has none.
    static constexpr std::uint32_t I2C_NO_PUBLIC_ID = 255;

    // lines: the selectable lines in probing order; allLines: every line. A null list becomes 1, 2, 3.
    // Logs the list sizes with the device's location (bus, devfn).
    CI2CControl(CGraphicsDevice* device, std::uint32_t bus, std::uint32_t devfn, const std::vector<std::int32_t>* lines,
                const std::vector<std::int32_t>* allLines);
    // The same for a device class that offers GetBusNumber and GetDevFn (every graphics device).
    template <class Device>
    CI2CControl(Device* device, const std::vector<std::int32_t>* lines, const std::vector<std::int32_t>* allLines)
        : CI2CControl(static_cast<CGraphicsDevice*>(device), device ? device->GetBusNumber() : 0,
                      device ? device->GetDevFn() : 0, lines, allLines)
    {
    }
    // Logs the six transfer statistics: the line transfers of the base read path (its write phase counts
    // as a transmission, its read phase as a reception), with their time-outs and NAKs.
    virtual ~CI2CControl();
    CI2CControl(const CI2CControl&) = delete;
    CI2CControl& operator=(const CI2CControl&) = delete;

    virtual void SetI2CClock(std::uint32_t setting) = 0;
    virtual std::uint32_t GetI2CClock() = 0;
    // Writes the register byte to the slave, then reads count bytes from it, on the selected line.
    // Status 0 and true on success; the line's flags and false on failure; 8 and false with no valid line.
    virtual bool ReadI2CDataFromOffset(std::uint8_t address, std::uint8_t reg, std::uint8_t* buffer,
                                       std::uint16_t count, std::uint32_t mode, std::uint32_t* status);
    // Base: false, status untouched.
    virtual bool WriteI2CDataToOffset(std::uint8_t address, std::uint8_t reg, const std::uint8_t* buffer,
                                      std::uint16_t count, std::uint32_t mode, std::uint32_t* status);
    // Brings the selected line's engine to its idle state; every chip control replaces it. Base: false.
    virtual bool ResetEngine();
    // Ends a transaction and frees the bus.
    virtual bool FreeBus(std::uint32_t* status) = 0;
    // Sends bytes 1..count-1 to the slave whose 8-bit write address is bytes[0]. Status 0 on success,
    // 4 software time-out, 8 no valid line; true when the status is 0.
    virtual bool DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                                std::uint32_t* status) = 0;
    // Reads count bytes from the slave at the read address (bit 0 set); same status convention.
    virtual bool DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t mode,
                                std::uint32_t* status) = 0;
    // Base: false, status untouched.
    virtual bool DC_I2C_SetAndGetdata(std::uint16_t writeCount, const std::uint8_t* writeBytes, std::uint16_t readCount,
                                      std::uint8_t* readBuffer, std::uint32_t mode, std::uint32_t* status);
    // Base: false, status untouched.
    virtual bool ReadI2CDataFromOffset_eeprom(std::uint8_t address, std::uint16_t offset, std::uint8_t* buffer,
                                              std::uint16_t count, std::uint32_t mode, std::uint32_t* status);
    // Puts the engines back as the driver left them; chip controls replace it. Base: false.
    virtual bool RestoreEngine();
    // Selects the line for the following transfers when the control has it; otherwise logs and answers
    // false, and the previous line stays selected.
    virtual bool SetDDCLine(std::int32_t line);
    // Line selection without the availability check of the selectable list; base: SetDDCLine.
    virtual bool SetDDCLineDebug(std::int32_t line);
    // Selects the EEPROM line through SetDDCLineDebug.
    virtual bool SetDDCLineDebugForEEPROM();
    // 0xA0.
    virtual std::uint32_t GetEEPROMSlaveAddress();
    // Base: false, status untouched.
    virtual bool DC_I2C_Setdata_NVROM(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                                      std::uint32_t* status);
    virtual bool DC_I2C_Getdata_NVROM(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer,
                                      std::uint32_t mode, std::uint32_t* status);
    // Set or clear the lock flag; true.
    virtual bool RequestLock();
    virtual bool ReleaseLock();
    // Raw line transfers of the selected line; the base read path is built on them.
    virtual bool ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer,
                              std::uint32_t* status) = 0;
    virtual bool WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status) = 0;
    // Releases what the control set up for the lines; chip controls replace it. Base: false.
    virtual bool ReleaseEngine();
    // Clears the status word and answers true (every family does the same).
    virtual bool GetTransferStatus(std::uint32_t* status);

    // Other names callers use for the same operations.
    bool SetData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode, std::uint32_t* status)
    {
        return DC_I2C_Setdata(count, bytes, mode, status);
    }
    bool GetData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t mode,
                 std::uint32_t* status)
    {
        return DC_I2C_Getdata(address, count, buffer, mode, status);
    }
    bool CheckStatus(std::uint32_t* status) { return GetTransferStatus(status); }
    bool ReleaseI2CLine(std::uint32_t* status) { return FreeBus(status); }
    bool SetAndGetData(std::uint16_t writeCount, const std::uint8_t* writeBytes, std::uint16_t readCount,
                       std::uint8_t* readBuffer, std::uint32_t mode, std::uint32_t* status)
    {
        return DC_I2C_SetAndGetdata(writeCount, writeBytes, readCount, readBuffer, mode, status);
    }
    bool ReadI2CDataFromOffset_Eeprom(std::uint8_t address, std::uint16_t offset, std::uint8_t* buffer,
                                      std::uint16_t count, std::uint32_t mode, std::uint32_t* status)
    {
        return ReadI2CDataFromOffset_eeprom(address, offset, buffer, count, mode, status);
    }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }
    // Held by a user of the control across the steps of one transaction, so that no other user steps in.
    std::recursive_mutex& TransactionMutex() { return m_transactionMutex; }
    std::int32_t GetCurrentLine() const { return m_nCurrentLine; }
    // True when the current line is one of the selectable lines.
    bool HasValidLine() const;
    bool IsLocked() const { return m_bLocked; }
    // The board's OEM lines as the flat interface counts and lists them.
    std::uint32_t GetNumOEMI2CLines() const { return static_cast<std::uint32_t>(m_vOEMI2CLines.size()); }
    // The public id of OEM line i; 255 past the end or for a line without one.
    std::uint32_t GetOEMI2CLine(std::uint32_t index) const;
    // Hardware lines 1..10 map to public ids 0, 1, 2, 3, 5, 6, 7, 4, 8, 9; other lines to 255.
    static std::uint32_t PublicLineId(std::int32_t hardwareLine);

    std::vector<std::int32_t> m_vI2CLines;
    std::vector<std::int32_t> m_vOEMI2CLines;
    std::vector<std::int32_t> m_vAllI2CLines;
    std::uint32_t m_ulMaxSMUI2CCommands = 8;
    bool m_bWriteAndReadSupported = false;
    std::uint32_t m_ulEEPROMI2CLine = 8;

protected:
    // With no valid line: status 8, "Valid I2C line not found" on standard output, false.
    bool RequireValidLine(std::uint32_t* status);
    // Adds one line transfer of the base read path to its statistics: the count always, and on failure
    // the time-outs (status with the time-out flag) or else the NAKs.
    static void countTransfer(bool ok, std::uint32_t status, std::uint32_t& count, std::uint32_t& timeouts,
                              std::uint32_t& naks);

    CGraphicsDevice* m_pDevice;
    std::int32_t m_nCurrentLine = 3;
    bool m_bLocked = false;
    std::uint32_t m_nTransmitCount = 0;
    std::uint32_t m_nTransmitTimeouts = 0;
    std::uint32_t m_nTransmitNAKs = 0;
    std::uint32_t m_nReceiveCount = 0;
    std::uint32_t m_nReceiveTimeouts = 0;
    std::uint32_t m_nReceiveNAKs = 0;
    std::recursive_mutex m_transactionMutex;
};
