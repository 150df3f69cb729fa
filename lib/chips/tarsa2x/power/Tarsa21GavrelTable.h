// The power table of the Tarsa2x GPUs: an image taken from the driver, the firmware or the video BIOS, its
// queries, mode reports and DPM listing, dumps, overrides and edits.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "controls/GavrelTable.h"

class CDevice;
class CTarsa21GraphicsDevice;
class CTarsa21PowerDriver;

class CTarsa21GavrelTable : public CGavrelTable {
public:
    // Where the held image came from.
    enum class Source { None, Driver, Firmware, VideoBios, File };

    // Image layout: the firmware's table from byte 802; the whole image is 2470 bytes.
    static constexpr std::uint32_t FIRMWARE_OFFSET = 802;
    static constexpr std::uint32_t FIRMWARE_SIZE = 1668;
    static constexpr std::uint32_t IMAGE_SIZE = 2470;
    static constexpr std::uint32_t OVERRIDE_FILE_LIMIT = 0x40000;

    // Never fails: a missing device or driver interface is logged and closes only that source.
    CTarsa21GavrelTable(CDevice* device, const std::uint8_t* romImage, std::uint32_t romImageSize);
    CTarsa21GavrelTable(const CTarsa21GavrelTable& other) = default;

    std::uint8_t* FindNonClockInfo(std::uint32_t) override { return nullptr; }
    void OnTableImported() override;
    bool IsSupportedRevision(std::uint32_t, std::uint32_t) override { return true; }
    void ResetTableState() override { m_bValid = false; }
    CGavrelTable* Clone() override { return new CTarsa21GavrelTable(*this); }
    std::string GetClassName() override { return "CTarsa21GavrelTable"; }
    bool Initialize() override;
    bool ImportGavrelTable(const std::uint8_t* bytes, std::uint32_t length) override;
    bool IsValueIdSupported(std::uint32_t area) override;
    bool SetClockValue(std::uint32_t area, std::uint32_t mode, std::uint32_t level, std::uint32_t clock) override;
    bool GetClockValue(std::uint32_t area, std::uint32_t level, std::uint32_t* clock) override;
    bool GetClockValue(std::uint32_t type, std::uint32_t mode, std::uint32_t state, std::uint32_t* clock) override;
    bool GetMaxClockValue(std::uint32_t area, std::uint32_t* clock) override;
    bool HasVoltageLevels(std::uint32_t) override { return false; }
    bool SetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override;
    bool GetVoltageValue(std::uint32_t type, std::uint32_t level, std::uint32_t* voltage) override;
    bool GetVoltageValue(std::uint32_t type, std::uint32_t mode, std::uint32_t state, std::uint32_t* voltage) override;
    bool SetPCIEGen(std::uint32_t mode, std::uint32_t generation) override;
    bool SetPCIEGenAll(std::uint32_t generation) override;
    bool SpareCheckA() override { return false; }
    bool SpareCheckB() override { return false; }
    int GetVoltageClockDependency() override;
    bool SpareCheckC() override { return true; }
    bool GetModeText(char* buffer, std::uint32_t capacity, std::uint32_t mode, std::uint32_t kind) override;
    bool GetPPModeFromName(const std::string& name, std::int32_t* mode) override;
    bool GetNumDPMLevels(std::uint32_t mode, std::int16_t* count, std::uint32_t component = 0) override;
    bool PatchBootState() override;
    std::uint32_t GetVDDCList(std::vector<std::uint32_t>& list) override;
    std::uint32_t GetVDDCIList(std::vector<std::uint32_t>& list) override;
    std::uint32_t GetVDDGfxList(std::vector<std::uint32_t>& list) override;
    bool ValidateVDDCInDumpFile(const char* name) override;
    bool ValidateVDDCIInDumpFile(const char* name) override { return ValidateVDDCInDumpFile(name); }
    bool DumpToFile(const char* name) override;
    bool OverridePPTable(const char* name) override;
    bool ReadBinaryFile(const char* path) override;
    bool SimplifyDependencies() override;
    bool ModifyPercentEngineClockAll(double percent) override;
    bool ModifyPercentMemoryClockAll(double percent) override;
    bool GetAsicMaxOperatingTemp(std::uint32_t* value) override;
    // False also for an image read from the firmware, which holds no shutdown temperature.
    bool GetSoftwareShutdownTemp(std::uint32_t* value) override;
    int SpareTableQueryD() override { return 1; }
    int SpareTableQueryE() override { return 1; }
    bool IsFanTableDefined() override;

    // This family's own queries. Clocks in units of 10 kHz.
    virtual std::uint32_t GetEngineClock(std::uint32_t mode, std::uint16_t state);
    virtual std::uint32_t GetMemoryClock(std::uint32_t mode, std::uint16_t state);
    virtual std::uint16_t GetVDDC(std::uint32_t mode);
    virtual std::uint16_t GetVDDCI(std::uint32_t mode);
    virtual std::uint16_t GetVDDMem(std::uint32_t mode);
    virtual std::uint16_t GetVDDGfx(std::uint32_t mode);
    virtual bool GetDriverTable(std::uint32_t id);

    // Sets one level (or every level for 255) of an area; clock in 10 kHz.
    bool SetClockValue(std::uint32_t area, std::uint32_t level, std::uint32_t clock);
    bool GetPCIEGen(std::uint32_t, std::uint32_t*) { return false; }
    static bool MapClockArea(std::uint32_t area, std::uint32_t& index);
    bool GetMaxDPMLevel(std::uint32_t area, std::uint32_t& level);
    bool IsFineGrainedClock(std::uint32_t area);
    // Image offset of the area's frequency list; 0 for none.
    std::uint32_t GetFreqTable(std::uint32_t area);
    static bool MapComponentToClockArea(std::uint32_t, std::uint32_t& area)
    {
        area = 0;
        return true;
    }
    bool ReadTableFromSMU();
    std::uint16_t TranslateVoltage(std::uint16_t code);
    bool IsDPMEnabled();
    bool IsDriverGavrelControlSupported();
    bool PrintClockTable(const char* name, std::int32_t count, std::uint32_t listOffset, bool fineGrained,
                         std::ostream& stream);
    bool PrintDPMTable(std::ostream& stream);
    std::uint32_t GetVDDCListAll(std::vector<std::uint32_t>& list);

    Source GetSource() const { return m_eSource; }
    // Level count of a clock index, clipped to its list's capacity; 0 when outside the image.
    std::uint32_t LevelCount(std::uint32_t index) const;
    static std::uint32_t ListCapacity(std::uint32_t index);

private:
    bool install(const std::uint8_t* bytes, std::uint32_t size, Source source);
    // An image is taken only when every level count fits its list and the firmware part lies inside it.
    static bool CheckImage(const std::uint8_t* bytes, std::uint32_t size, std::string& why);
    std::uint16_t entry(std::uint32_t listOffset, std::uint32_t level) const;
    bool clockOfMode(bool memory, std::uint32_t mode, std::uint16_t state, std::uint32_t& value);
    std::uint16_t bootVoltage(const char* name, std::uint32_t offset, const char* debugFirst,
                              const char* debugSecond, const char* error, std::uint32_t mode);
    bool modifyPercent(bool memory, double percent);
    const std::uint8_t* firmwareInfo(std::uint32_t& available) const;
    void logError(const std::string& text);
    void logDebug(const std::string& text);

    CTarsa21GraphicsDevice* m_pDevice = nullptr;
    CTarsa21PowerDriver* m_pDriver = nullptr;
    Source m_eSource = Source::None;
};
