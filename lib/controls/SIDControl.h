// The serial-id control base: the fuse-based serial numbers of a device's dies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSIDControl {
public:
    CSIDControl() = default;
    virtual ~CSIDControl();

    // Reads and decodes the fuses on the first call, and again only when forced; true when decoded.
    virtual bool RefreshSerialID(bool force);
    // Rereads the raw fuse data; base: false.
    virtual bool RefreshRawData();
    // Base: true.
    virtual bool IsFieldSupported(std::uint32_t field);
    // Base: empty text, false.
    virtual bool GetSLTValue(std::string& text);
    // Die counts; base 0.
    virtual std::uint8_t GetAIDCount();
    virtual std::uint8_t GetGraphicsDieCount();
    virtual std::uint8_t GetXCDCount();
    virtual std::uint8_t GetCCDCount();
    virtual std::uint8_t GetMCDCount();
    // Serial number of one die of each kind: hex digits, a text beginning "Error:", or "Not supported".
    virtual std::string GetAIDSerialNumber(std::uint8_t die);
    virtual std::string GetGraphicsSerialNumber(std::uint8_t die);
    virtual std::string GetXCDSerialNumber(std::uint8_t die);
    virtual std::string GetCCDSerialNumber(std::uint8_t die);
    virtual std::string GetMCDSerialNumber(std::uint8_t die);

    bool IsSerialIDRead() const { return m_bSerialIDRead; }

protected:
    // Reads the fuses and decodes them into the fields; base: false (no fuses).
    virtual bool ReadAndDecodeSerialID();

    bool m_bSerialIDRead = false;
    std::vector<std::string> m_FieldNames;
    std::vector<std::string> m_FieldValues;
    std::vector<std::uint8_t> m_Data;
};
