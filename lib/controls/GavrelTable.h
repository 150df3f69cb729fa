// The Gavrel table base: a private copy of a GPU's power-state table with export, text dump and override,
// voltage and memory-clock lists, mode classification and the boot-state patch, on the legacy layout.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class CGavrelTable {
public:
    struct ClockEntry {
        std::uint8_t isBoot = 0;
        std::uint16_t state = 0;
        std::int16_t level = 0;
        std::uint16_t arrayIndex = 0;
        std::uint32_t offset = 0;
    };

    explicit CGavrelTable(const std::uint8_t* romImage, std::uint32_t romImageSize = 0);
    CGavrelTable(const std::uint8_t* romImage, std::uint64_t context, std::uint32_t romImageSize);
    CGavrelTable(const CGavrelTable& other);
    CGavrelTable& operator=(const CGavrelTable&) = delete;

    // The mode's non-clock entry, or null (also when it lies outside the table).
    virtual std::uint8_t* FindNonClockInfo(std::uint32_t mode);
    virtual std::uint8_t* FindClockInfo(std::uint16_t state, std::int16_t level);
    virtual void OnTableImported() = 0;
    virtual bool IsSupportedRevision(std::uint32_t format, std::uint32_t content) = 0;
    virtual void ResetTableState() {}
    virtual ~CGavrelTable();
    virtual CGavrelTable* Clone() = 0;
    virtual std::string GetClassName() { return "CGavrelTable"; }
    virtual bool GetSpareFlag() { return m_bSpareFlag; }
    virtual bool Initialize();
    // Copies the declared size from bytes of the given length; a declared size past the length is refused.
    virtual bool ImportGavrelTable(const std::uint8_t* bytes, std::uint32_t length);
    virtual bool ExportGavrelTable(std::uint8_t* buffer, std::uint32_t* length);
    virtual bool IsValueIdSupported(std::uint32_t id) = 0;
    virtual bool SetClockValue(std::uint32_t kind, std::uint32_t mode, std::uint32_t level, std::uint32_t value) = 0;
    virtual bool GetClockValue(std::uint32_t kind, std::uint32_t level, std::uint32_t* value) = 0;
    virtual bool GetClockValue(std::uint32_t kind, std::uint32_t mode, std::uint32_t level, std::uint32_t* value) = 0;
    virtual bool GetMaxClockValue(std::uint32_t kind, std::uint32_t* value) = 0;
    virtual bool HasVoltageLevels(std::uint32_t kind) = 0;
    virtual bool SetVoltageValue(std::uint32_t kind, std::uint32_t mode, std::uint32_t level, std::uint32_t value) = 0;
    virtual bool GetVoltageValue(std::uint32_t kind, std::uint32_t level, std::uint32_t* value) = 0;
    virtual bool GetVoltageValue(std::uint32_t kind, std::uint32_t mode, std::uint32_t level, std::uint32_t* value) = 0;
    virtual bool GetMaxVoltageValue(std::uint32_t kind, std::uint32_t* value);
    virtual int SpareTableQueryA() { return 0; }
    virtual int SpareTableQueryB() { return 0; }
    virtual bool SetPCIEGen(std::uint32_t, std::uint32_t) { return true; }
    virtual bool SetPCIEGenAll(std::uint32_t) { return true; }
    virtual bool SpareCheckA() { return true; }
    virtual bool SpareCheckB() { return true; }
    virtual int GetVoltageClockDependency() { return 0; }
    virtual bool SpareCheckC() = 0;
    // The mode report in the buffer; false (buffer untouched) when the mode cannot be reported.
    virtual bool GetModeText(char* buffer, std::uint32_t capacity, std::uint32_t mode, std::uint32_t style) = 0;
    virtual bool GetPPModeFromName(const std::string& name, std::int32_t* mode) = 0;
    virtual std::uint32_t GetModeCount() { return m_nModeCount; }
    virtual std::uint32_t GetAuxiliaryCount() { return m_nAuxiliaryCount; }
    virtual bool IsOperationalPPMode(std::uint32_t mode);
    virtual bool GetNumDPMLevels(std::uint32_t mode, std::int16_t* levels, std::uint32_t component = 0);
    virtual std::uint8_t* GetTableData() { return m_Data.empty() ? nullptr : m_Data.data(); }
    virtual std::uint32_t GetTableSize() { return m_nSize; }
    virtual bool IsTableValid() { return m_bValid; }
    virtual bool PatchBootState();
    virtual std::uint32_t GetNonClockInfoVer();
    // Entry of the second state-array form inside the given table, or null.
    virtual const std::uint8_t* GetStateEntry(std::uint32_t index, const std::uint8_t* table);
    virtual std::uint32_t GetVDDCList(std::vector<std::uint32_t>& list);
    virtual std::uint32_t GetVDDCIList(std::vector<std::uint32_t>& list);
    virtual std::uint32_t GetMclkList(std::vector<std::uint32_t>& list);
    virtual std::uint32_t GetVDDGfxList(std::vector<std::uint32_t>&) { return 0; }
    virtual bool ValidateVDDCInDumpFile(const char* name);
    virtual bool ValidateVDDCIInDumpFile(const char* name);
    virtual bool DumpToFile(const char* name);
    virtual bool OverridePPTable(const char* name);
    virtual bool WriteBinaryFile(const char* name);
    virtual bool ReadBinaryFile(const char* name);
    virtual bool SimplifyDependencies();
    virtual bool ModifyPercentEngineClockAll(double percent);
    virtual bool ModifyPercentMemoryClockAll(double percent);
    // The temperatures in degrees Celsius; false when the table holds none.
    virtual bool GetAsicMaxOperatingTemp(std::uint32_t*) { return false; }
    virtual bool GetSoftwareShutdownTemp(std::uint32_t*) { return false; }
    virtual bool GetExtendedValue(std::uint32_t* value);
    virtual bool SetMappedValue(std::uint16_t key, std::int16_t value);
    virtual bool GetMappedValue(std::uint16_t key, std::int16_t* value);
    virtual int SpareTableQueryC() { return 0; }
    virtual int SpareTableQueryD() { return 0; }
    virtual int SpareTableQueryE() { return 0; }
    virtual void print(std::ostream& stream);
    virtual bool IsFanTableDefined() = 0;
    virtual int SpareTableQueryF(std::uint32_t, std::uint32_t*) { return 0; }

    // Other names callers use for the same operations.
    void InitModes() { OnTableImported(); }
    void InitializeModes() { OnTableImported(); }
    void UpdateModeInfo() { OnTableImported(); }
    bool IsSupportedTableRevision(std::uint32_t format, std::uint32_t content)
    {
        return IsSupportedRevision(format, content);
    }
    bool IsTableRevisionSupported(std::uint32_t format, std::uint32_t content)
    {
        return IsSupportedRevision(format, content);
    }
    void InvalidateTable() { ResetTableState(); }
    bool IsVoltageTypeSupported(std::uint32_t kind) { return HasVoltageLevels(kind); }
    bool QueryPPMode(char* buffer, std::uint32_t capacity, std::uint32_t mode, std::uint32_t style)
    {
        return GetModeText(buffer, capacity, mode, style);
    }
    bool DumpPPTableToBinFile(const char* name) { return WriteBinaryFile(name); }
    bool WriteTableToFile(const char* name) { return WriteBinaryFile(name); }
    bool SetEVVVoltage(std::uint16_t key, std::int16_t value) { return SetMappedValue(key, value); }
    bool GetEVVVoltage(std::uint16_t key, std::int16_t* value) { return GetMappedValue(key, value); }
    std::uint32_t GetNumPPModes() { return GetModeCount(); }
    bool IsValid() { return IsTableValid(); }
    bool GetAuxiliaryFlag() { return GetSpareFlag(); }
    bool IsValidClockArea(std::uint32_t area) { return IsValueIdSupported(area); }
    bool DumpPPTableForOverride(const char* name) { return DumpToFile(name); }
    bool IsOverrideFileVDDCValid(const char* name) { return ValidateVDDCInDumpFile(name); }
    bool IsOverrideFileVDDCIValid(const char* name) { return ValidateVDDCIInDumpFile(name); }
    bool OverridePPTableFromBinFile(const char* name) { return ReadBinaryFile(name); }
    int QueryPPTableInfo(std::uint32_t first, std::uint32_t* second) { return SpareTableQueryF(first, second); }
    void Invalidate() { ResetTableState(); }
    int ReservedQueryB() { return SpareTableQueryB(); }
    bool ReservedQueryC() { return SpareCheckA(); }
    bool ReservedQueryD() { return SpareCheckB(); }
    bool UsesVoltageClockDependency() { return SpareCheckC(); }
    int ReservedQueryE() { return SpareTableQueryC(); }
    int ReservedQueryF() { return SpareTableQueryD(); }
    int ReservedQueryG() { return SpareTableQueryE(); }
    // The index of the boot mode; the mode value the regulator engines compare with the driver's mode.
    std::uint32_t GetBootMode() const { return m_nBootMode; }
    std::uint32_t GetModeValue() const { return m_nBootMode; }
    const std::uint8_t* GetStateArrayEntry(std::uint32_t index, const std::uint8_t* table)
    {
        return GetStateEntry(index, table);
    }
    bool GetExtendedHeaderField(std::uint32_t* value) { return GetExtendedValue(value); }
    std::uint8_t* FindFieldPointer(std::uint16_t state, std::int16_t level) { return FindClockInfo(state, level); }

    const std::vector<ClockEntry>& GetClockEntries() const { return m_ClockEntries; }

protected:
    // Bounded little-endian access to the copy: false (no value) when offset + width passes the size.
    bool Read8(std::uint32_t offset, std::uint32_t& value) const;
    bool Read16(std::uint32_t offset, std::uint32_t& value) const;
    bool Read24(std::uint32_t offset, std::uint32_t& value) const;
    bool Read32(std::uint32_t offset, std::uint32_t& value) const;
    bool Write16(std::uint32_t offset, std::uint32_t value);
    bool Write24(std::uint32_t offset, std::uint32_t value);
    bool Write32(std::uint32_t offset, std::uint32_t value);
    std::uint32_t StateEntrySize() const;
    std::uint32_t NonClockEntrySize() const;
    bool HasVDDCI() const { return m_Data.size() > 2 && m_Data[2] > 4; }
    // The clock values of one entry: engine, memory, VDDC, VDDCI, flags; false when outside the table.
    bool ReadClockInfo(const ClockEntry& entry, std::uint32_t values[5]) const;
    // Writes the values when each fits its field; an Error line and nothing written otherwise.
    bool WriteClockInfo(const ClockEntry& entry, const std::uint32_t values[5], bool withVDDCI);
    void LogLine(std::ostream& stream, const std::string& text);

    std::map<std::uint16_t, std::int16_t> m_ValueMap;
    std::vector<std::uint8_t> m_Data;
    std::uint32_t m_nSize = 0;
    const std::uint8_t* m_pRomImage;
    std::uint32_t m_nRomImageSize;
    std::uint64_t m_nContext = 0;
    bool m_bValid = false;
    bool m_bSpareFlag = false;
    std::uint32_t m_nModeCount = 0;
    std::uint32_t m_nFormatRevision = 0;
    std::uint32_t m_nContentRevision = 0;
    std::uint32_t m_nAuxiliaryCount = 0;
    std::uint32_t m_nReserved = 0;
    std::uint32_t m_nBootMode = 0;
    std::vector<ClockEntry> m_ClockEntries;
    const char* m_pDumpFileName = "pptable.txt";
    std::int32_t m_nModeTextState = 0;
};

std::ostream& operator<<(std::ostream& stream, CGavrelTable& table);
