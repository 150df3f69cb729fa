// The serial-id control bases: the fused identification of a device's dies as raw bytes, named fields
// and one combined text, and the GPU base that decodes the device's stored 64-bit serial id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDevice;
class CGraphicsDevice;

class CSIDControl {
public:
    explicit CSIDControl(CDevice* device = nullptr);
    virtual ~CSIDControl();
    CSIDControl(const CSIDControl&) = delete;
    CSIDControl& operator=(const CSIDControl&) = delete;

    // std::range_error past the field count (data size), std::out_of_range past the vector.
    virtual const std::string& GetFieldName(std::uint32_t index);
    virtual const std::string& GetFieldValue(std::uint32_t index);
    // Base: empty text, false.
    virtual bool GetSerialIdString(std::string& text);
    virtual std::uint8_t& GetDataValue(std::uint32_t index);
    virtual std::uint64_t GetStoredWord();
    // Reads the id on the first call, and again only when forced; base: false.
    virtual bool RefreshSerialID(bool force);
    // The alternative read; base: false.
    virtual bool RefreshSerialIDAlternate(bool force);
    // Base: true.
    virtual bool IsSerialIdSupported();
    // Die counts; base 0.
    virtual std::uint32_t GetAIDCount();
    virtual std::uint32_t GetGraphicsDieCount();
    virtual std::uint32_t GetXCDCount();
    virtual std::uint32_t GetCCDCount();
    virtual std::uint32_t GetMCDCount();
    // Serial number of one die of each kind: hex digits, a text with "Error:", or "Not supported".
    virtual std::string GetAIDSerialNumber(std::uint32_t die);
    virtual std::string GetGraphicsSerialNumber(std::uint32_t die);
    virtual std::string GetXCDSerialNumber(std::uint32_t die);
    virtual std::string GetCCDSerialNumber(std::uint32_t die);
    virtual std::string GetMCDSerialNumber(std::uint32_t die);

    // Other names callers use for the same operations.
    bool GetSLTValue(std::string& text) { return GetSerialIdString(text); }
    bool RefreshRawData(bool force = false) { return RefreshSerialIDAlternate(force); }
    bool IsFieldSupported() { return IsSerialIdSupported(); }
    bool AreFieldsSupported() { return IsSerialIdSupported(); }
    bool ReadSerialId(bool force) { return RefreshSerialID(force); }
    bool ReadSIDData(bool force) { return RefreshSerialID(force); }

    std::uint32_t GetFieldCount() const { return m_nFieldCount; }
    std::uint32_t GetDataSize() const { return m_nDataSize; }
    bool IsSerialIDRead() const { return m_bSerialIDRead; }

    // 0 a blank, 1..26 'A'..'Z', any other d the character d + 21 (27..36 give '0'..'9').
    static char Base37DigitToChar(std::uint32_t digit);
    // Base-37 digits of the value, most significant first; 0 gives one blank.
    static std::string DecodeBase37(std::uint32_t value);

protected:
    CDevice* m_pOwnerDevice;
    std::uint32_t m_nFieldCount = 7;
    std::vector<std::string> m_FieldNames;
    std::vector<std::string> m_FieldValues;
    std::uint32_t m_nDataSize = 8;
    std::vector<std::uint8_t> m_Data;
    bool m_bSerialIDRead = false;
    std::uint64_t m_nStoredWord = 0;
};

// The GPU and accelerator base: decodes the device's stored serial id into the seven fields.
class CGraphicsSIDControl : public CSIDControl {
public:
    explicit CGraphicsSIDControl(CGraphicsDevice* device);
    ~CGraphicsSIDControl() override;

    bool RefreshSerialID(bool force) override;

    std::uint64_t GetSerialIdValue() const { return m_nSerialId; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
    std::uint64_t m_nSerialId = 0;
};
