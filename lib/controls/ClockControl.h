// The clock-control base of a device and the graphics clock-control base; the chip families derive from them.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "access/DevicePorts.h"
#include "data/DataLayout.h"

class CDevice;
class CGraphicsDevice;
class CClockControlSlots;

// The clock-read options: eight one-byte flags (flags 2, 3 and 4 select the counter pair or raw read of
// the SoC clock controls) and a refresh byte. Flag 0 starts at 1, the rest at 0.
struct ClockReadOptions {
    std::uint8_t flags[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    std::uint8_t refresh = 0;
};
// The earlier name of the same record.
using ClockReadFlags = ClockReadOptions;
// Writes "Nothing here..".
std::ostream& operator<<(std::ostream& out, const ClockReadOptions& flags);

// The options of a clock-set request: 21 one-byte flags, all 0 by default. Bytes 0-7 are read by the
// video BIOS clock control; the named later bytes by the chip clock controls; the rest are reserved.
struct ClockOptions {
    std::uint8_t UseNearest = 0;           // 0
    std::uint8_t RestoreClocks = 0;        // 1: set the firmware defaults instead of the requested clocks
    std::uint8_t Reserved2 = 0;            // 2
    std::uint8_t KeepPCIEGen = 0;          // 3
    std::uint8_t UseVBIOS = 0;             // 4
    std::uint8_t MemoryClockFlag04 = 0;    // 5: adds change flag 0x04 to the memory clock
    std::uint8_t MemoryClockFlag10 = 0;    // 6: adds change flag 0x10 to the memory clock
    std::uint8_t SkipMemoryClockHooks = 0; // 7: no device hooks around a memory clock change
    std::uint8_t OverrideViaGavrelTable = 0; // 8
    std::uint8_t ZeroDivider = 0;            // 9
    std::uint8_t Reserved10[5] = {};         // 10-14
    std::uint8_t AllInstances = 0;           // 15
    std::uint8_t Reserved16 = 0;             // 16
    std::uint8_t UseDFLL = 0;                // 17
    std::uint8_t Reserved18[3] = {};         // 18-20
};
static_assert(sizeof(ClockOptions) == 21, "ClockOptions is 21 one-byte flags");
// The second-generation interface's name of the same record.
using ClockSetOptions = ClockOptions;
// Writes "RestoreClocks = <0|1>, UseNearest = <0|1>".
std::ostream& operator<<(std::ostream& out, const ClockOptions& options);

// Every operation a subclass does not replace answers 0, false or "not supported", or does nothing.
class CClockControl : public hvx::access::SocClockSource {
public:
    // Public clock-domain ids of the flat interfaces.
    enum ClockDomain : std::uint32_t {
        DOMAIN_SCLK = 0,
        DOMAIN_MCLK = 1,
        DOMAIN_LCLK = 2,
        DOMAIN_DCLK = 4,
        DOMAIN_VCLK = 5,
        DOMAIN_ACLK = 7,
        DOMAIN_DISPCLK = 9,
        DOMAIN_DPREFCLK = 10,
        DOMAIN_REFCLK = 11,
        DOMAIN_PLL = 12,
        DOMAIN_MP0CLK = 16,
        DOMAIN_SMNCLK = 17,
        DOMAIN_MP1CLK = 18,
        DOMAIN_SOCCLK = 19,
        DOMAIN_SHUBCLK = 20,
        DOMAIN_FCLK = 22,
    };
    // Bits of a clock query's answer.
    static constexpr std::uint32_t CLOCK_READABLE = 0x1;
    static constexpr std::uint32_t CLOCK_SETTABLE = 0x2;

    // The control clock ids the generic, PLL and instance operations take (1..138). The named clock domains
    // 0..23 of the flat interfaces are control ids 1..12 (domains 0..11), 94 (the main PLL, domain 12) and
    // 13..23 (same number); other named ids are those the chip controls serve.
    enum CLOCK_ID : std::uint32_t {
        CLOCK_SCLK = 1,
        CLOCK_MCLK = 2,
        CLOCK_LCLK = 3,
        CLOCK_NCLK = 4,
        CLOCK_DCLK = 5,
        CLOCK_VCLK = 6,
        CLOCK_ECLK = 7,
        CLOCK_ACLK = 8,
        CLOCK_SAMCLK = 9,
        CLOCK_DISPCLK = 10,
        CLOCK_DPREFCLK = 11,
        CLOCK_REFCLK = 12,
        CLOCK_MP0CLK = 16,
        CLOCK_SMNCLK = 17,
        CLOCK_SMCCLK = 18,
        CLOCK_SOCCLK = 19,
        CLOCK_SHUBCLK = 20,
        CLOCK_PEMBCLK = 21,
        CLOCK_FCLK = 22,
        CLOCK_DCEFCLK = 23,
        CLOCK_ISPCLK = 24,
        CLOCK_SFHCLK = 25,
        CLOCK_UCLK_ALL = 26,
        CLOCK_DPPCLK = 27,
        CLOCK_USBDFSCLK = 28,
        CLOCK_DTBCLK = 30,
        CLOCK_MAINPLL = 94,
        CLOCK_ID_FIRST = 1,
        CLOCK_ID_LAST = 138,
    };

    CClockControl() = default;
    // device: the node that created the control (not owned).
    explicit CClockControl(CDevice* device) : m_pDevice(device) {}
    // Frees the base's tables and name lists.
    ~CClockControl() override;

    // Current SOC clock; the base supports nothing: 0 and the frequency untouched.
    std::uint32_t GetSocClock(std::uint32_t& frequency) override;

    // Every operation below answers 0, false or nothing done in the base. Frequencies are in 10 kHz.
    // Engine and memory clocks in one call.
    // memory: the clock in bits 0-23, change flags in bits 24-31; the new clocks are read back.
    virtual bool SetClocks(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory,
                           std::uint32_t* newMemory, std::uint32_t reserved, ClockOptions options);
    virtual bool SetClocksInstance(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory,
                                   std::uint32_t* newMemory, ClockOptions options, std::uint8_t instance);
    virtual bool GetClocks(std::uint32_t* engine, std::uint32_t* memory, ClockReadFlags flags, bool refresh);
    // Engine clocks of instances 0 and 1 and the memory clock.
    virtual bool GetClocksInstance(std::uint32_t* engine0, std::uint32_t* engine1, std::uint32_t* memory,
                                   ClockReadFlags flags, bool refresh);
    virtual bool GetDefaultClocks(std::uint32_t* engine, std::uint32_t* memory);
    // Base: true, stores nothing.
    virtual bool SetClockReadOptions(ClockReadFlags flags);
    // The clock check the flat set paths ask before they set a clock; base: true.
    virtual bool CheckClock(std::uint32_t clockId, std::uint32_t frequency, ClockOptions options);
    virtual bool EnableDisableClockFeature(std::uint32_t clockId, std::uint32_t kind, bool enable);
    virtual bool SetDeepSleepFrequency(std::uint32_t clockId, std::uint32_t frequency);

    // The generic operations by control clock id, without and with an instance number.
    // A query answers the CLOCK_READABLE / CLOCK_SETTABLE bits (and chip capability bits).
    virtual std::uint32_t QueryClk(std::uint32_t clockId);
    virtual std::uint32_t QueryClk(std::uint32_t clockId, std::uint8_t instance);
    virtual bool SetClk(std::uint32_t clockId, std::uint32_t frequency, ClockOptions options);
    virtual bool SetClk(std::uint32_t clockId, std::uint32_t frequency, std::uint8_t instance, ClockOptions options);
    virtual bool GetClk(std::uint32_t clockId, std::uint32_t* frequency);
    virtual bool GetClk(std::uint32_t clockId, std::uint32_t* frequency, std::uint8_t instance);
    virtual bool GetClkDivider(std::uint32_t clockId, std::uint32_t* code, double* divisor);
    virtual bool GetClkDivider(std::uint32_t clockId, std::uint32_t* code, double* divisor, std::uint8_t instance);
    virtual bool SetClkDivider(std::uint32_t clockId, bool round, double divisor);
    virtual bool SetClkDivider(std::uint32_t clockId, bool round, std::uint8_t instance, double divisor);
    virtual std::uint32_t GetClkStatus(std::uint32_t clockId);
    virtual std::uint32_t GetClkStatus(std::uint32_t clockId, std::uint8_t instance);
    virtual std::uint32_t GetClkInstanceCount(std::uint32_t clockId);
    // Names fill a caller buffer of the given length (always NUL-terminated when written).
    virtual bool GetClkName(std::uint32_t clockId, std::uint8_t instance, char* buffer, std::uint32_t length);
    virtual bool GetClkMeasured(std::uint32_t clockId, std::uint8_t instance, std::uint32_t* frequency);

    // The named clock domains 0..23: query, set, get, get divider, set divider and (except REFCLK and
    // domains 12..15) status.
#define HVX_CLOCK_DOMAIN_SLOTS(CLK)                                                                                    \
    virtual std::uint32_t Query##CLK();                                                                                \
    virtual bool Set##CLK(std::uint32_t frequency, ClockOptions options);                                              \
    virtual bool Get##CLK(std::uint32_t* frequency);                                                                   \
    virtual bool Get##CLK##Divider(std::uint32_t* code, double* divisor);                                              \
    virtual bool Set##CLK##Divider(bool round, double divisor);
#define HVX_CLOCK_DOMAIN_STATUS_SLOT(CLK) virtual std::uint32_t Get##CLK##Status();
#define HVX_CLOCK_DOMAINS(X, S)                                                                                        \
    X(SCLK) S(SCLK) X(MCLK) S(MCLK) X(LCLK) S(LCLK) X(NCLK) S(NCLK) X(DCLK) S(DCLK) X(VCLK) S(VCLK) X(ECLK) S(ECLK)   \
    X(ACLK) S(ACLK) X(SAMCLK) S(SAMCLK) X(DISPCLK) S(DISPCLK) X(DPREFCLK) S(DPREFCLK) X(REFCLK) X(MAINPLLCLK)         \
    X(CLK13) X(CLK14) X(CLK15) X(MP0CLK) S(MP0CLK) X(SMNCLK) S(SMNCLK) X(SMCCLK) S(SMCCLK) X(SOCCLK) S(SOCCLK)         \
    X(SHUBCLK) S(SHUBCLK) X(PEMBCLK) S(PEMBCLK) X(FCLK) S(FCLK) X(DCEFCLK) S(DCEFCLK)
    HVX_CLOCK_DOMAINS(HVX_CLOCK_DOMAIN_SLOTS, HVX_CLOCK_DOMAIN_STATUS_SLOT)
#undef HVX_CLOCK_DOMAIN_SLOTS
#undef HVX_CLOCK_DOMAIN_STATUS_SLOT

    // PLL operations by control clock id (or a chip's PLL id).
    virtual std::uint32_t QueryPLL(std::uint32_t pllId);
    virtual bool GetPLLClock(std::uint32_t pllId, std::uint32_t* frequency);
    virtual bool GetPLLStatus(std::uint32_t pllId, std::uint32_t* status);
    virtual bool SetPLL(std::uint32_t pllId, std::uint32_t frequency, ClockOptions options);
    virtual bool GetPLLDivider(std::uint32_t pllId, std::uint32_t* code, double* divisor);
    virtual bool SetPLLDivider(std::uint32_t pllId, bool round, double divisor);
    virtual bool GetPLLRefClock(std::uint32_t pllId, std::uint32_t* frequency);
    virtual bool GetPLLName(std::uint32_t pllId, char* buffer, std::uint32_t length);
    virtual bool GetPLLDFSCount(std::uint32_t pllId, std::uint32_t* count);
    // The clock id and instance a PLL's divider feeds.
    virtual bool GetPLLClockIndex(std::uint32_t pllId, std::uint32_t divider, std::uint32_t* clockId,
                                  std::uint8_t* instance);
    // Reference clock of the engine clock.
    virtual bool GetSCLKRefClock(std::uint32_t* frequency);
    virtual bool SetDPMMonitorControl(std::uint32_t controlId, std::uint32_t value);
    virtual bool GetDPMMonitorControl(std::uint32_t controlId, std::uint32_t* value);

    // The by-index names of the clock controls: the generic forms of instance 0.
    std::uint32_t QueryClock(std::uint32_t clockId) { return QueryClk(clockId, 0); }
    bool SetClock(std::uint32_t clockId, std::uint32_t frequency, ClockOptions options)
    {
        return SetClk(clockId, frequency, std::uint8_t{0}, options);
    }
    bool GetClock(std::uint32_t clockId, std::uint32_t* frequency) { return GetClk(clockId, frequency, 0); }
    bool GetClockDivider(std::uint32_t clockId, std::uint32_t* code, double* divisor)
    {
        return GetClkDivider(clockId, code, divisor, 0);
    }
    bool SetClockDivider(std::uint32_t clockId, bool round, double divisor)
    {
        return SetClkDivider(clockId, round, std::uint8_t{0}, divisor);
    }
    std::uint32_t GetClockStatus(std::uint32_t clockId) { return GetClkStatus(clockId, 0); }
    std::uint32_t GetClockInstanceCount(std::uint32_t clockId) { return GetClkInstanceCount(clockId); }
    // The earlier name of the clock check.
    bool IsSetValueAllowed(std::uint32_t clockId, std::uint32_t frequency)
    {
        return CheckClock(clockId, frequency, ClockOptions{});
    }

    // The clock data interface.
    // Base: false, writes nothing. capacity: bytes of the buffer.
    virtual bool GetVariableValueString(std::uint32_t index, char* buffer,
                                        std::size_t capacity = hvx::data::kValueTextCapacity);
    // Writes "unknown" into a non-null buffer (within length); false.
    virtual bool GetVariableValueText(std::uint32_t index, char* buffer, std::uint32_t length);
    // Base: false, value untouched.
    virtual bool GetVariableValue(std::uint32_t index, float* value);
    // Base: clears the chosen layout text, false.
    virtual bool GetConfigStructure(char* errorBuffer);
    virtual bool IsDataInterfaceSupported();
    virtual bool AllowsExternalParameters();
    // Writes "unknown" into a buffer of at least 8 characters; a null buffer is ignored.
    virtual void GetFamilyName(char* buffer);

    bool SetClkReadOptions(ClockReadFlags flags) { return SetClockReadOptions(flags); }
    CDevice* GetDevice() const { return m_pDevice; }
    // The view the flat clock entry points take of this control, made on their first call and kept here.
    std::shared_ptr<CClockControlSlots>& SlotView() { return m_pSlotView; }
    const ClockReadFlags& GetReadOptions() const { return m_ReadOptions; }
    const char* const* GetConfigLayout() const { return m_pConfigLayout; }

    // The clock data interface: a layout of live clock readings.
    bool ResetConfiguration(bool generate, bool force);
    bool ParseConfigFile(const char* path, char* errorBuffer);
    void ResetCLKTrees();
    bool InitCLKTrees();
    std::int32_t GetVariableCount() const { return m_Layout.Count(); }
    std::int32_t GetMaxParamSize() const { return m_Layout.maxParamSize; }
    std::int32_t GetTotalDataSize() const { return m_Layout.totalSize; }
    bool IsValidIndex(std::int32_t index) const { return m_Layout.IsValidIndex(index); }
    // Copies the whole clock descriptor, the instance included.
    bool GetParamConfigByIndex(std::int32_t index, ClockVariableDescriptor* destination) const;
    bool GetAllGroupNames(char (*names)[64], std::int32_t* count) const
    {
        return m_Layout.GetAllGroupNames(names, count, false);
    }
    bool SelectAllGroups(std::string* message) { return m_Layout.SelectAllGroups(message, false); }
    bool SetSelection(const char (*names)[64], std::int32_t count, std::string* message)
    {
        return m_Layout.SetSelection(names, count, message, false);
    }
    // An empty list gives the empty text and true.
    bool GetHeader(std::string* out, const char* prefix) const;
    // Reads every selected clock live; "Error" for a failed one; always true.
    bool GetSample(std::string* out);
    static void TrimTrailingBlanks(char* line) { hvx::data::TrimTrailingBlanks(line); }
    static std::string TrimSpaces(const std::string& text) { return hvx::data::TrimSpaces(text); }
    static std::string MakeEnumName(const VariableDescriptor& d) { return hvx::data::MakeEnumName(d); }
    // Places an entry of a tree row at its column position (fillers pad a short row; replace overwrites
    // inside it, otherwise the entry is inserted). A negative position is refused with an Error line.
    static void PlaceColumnEntry(std::vector<TreeColumnEntry>& list, std::int32_t position, TreeColumnEntry entry,
                                 TreeColumnEntry filler, bool replace)
    {
        hvx::data::PlaceColumnEntry(list, position, std::move(entry), std::move(filler), replace);
    }
    static void PlaceCell(std::vector<TreeColumnEntry>& list, std::int32_t position, TreeColumnEntry entry,
                          TreeColumnEntry filler, bool replace)
    {
        PlaceColumnEntry(list, position, std::move(entry), std::move(filler), replace);
    }
    bool IsConfigured() const { return m_bConfigured; }
    const std::vector<hvx::data::TreeRecord>& GetTrees() const { return m_Layout.trees; }
    const std::vector<hvx::data::GroupRecord>& GetFlatGroups() const { return m_Layout.flatGroups; }

protected:
    // The chooser's result: a built-in text, its id map and its version.
    void ChooseText(const char* const* text, const DataParameterPair* map, std::int32_t mapCount,
                    std::int32_t version);
    // Prepares the data part as a clock control that offers the interface does in its constructor.
    void PrepareDataInterface();

    CDevice* m_pDevice = nullptr;
    ClockReadFlags m_ReadOptions;
    // The layout text GetConfigStructure chose; null until one is chosen.
    const char* const* m_pConfigLayout = nullptr;
    std::int32_t m_nTableVersion = 0;
    bool m_bResetDone = false;
    bool m_bConfigured = false;
    bool m_bConfiguredFromExternal = false;
    bool m_bGenerateSource = false;
    std::vector<std::uint8_t> m_VariableBuffer;
    hvx::data::LayoutModel m_Layout{hvx::data::kClockTraits};

private:
    std::shared_ptr<CClockControlSlots> m_pSlotView;
};

// The GPU clock-control base: the clock-control base with the graphics device.
class CGraphicsClockControl : public CClockControl {
public:
    template <class Device>
    explicit CGraphicsClockControl(Device* device)
        : CClockControl(static_cast<CDevice*>(device)), m_pGraphicsDevice(static_cast<CGraphicsDevice*>(device))
    {
    }
    ~CGraphicsClockControl() override = default;

    CGraphicsDevice* GetGraphicsDevice() const { return m_pGraphicsDevice; }

protected:
    CGraphicsDevice* m_pGraphicsDevice;
};

// Decodes an unsigned fixed-point number with m integer and n fraction bits from the low m + n bits of
// value; false (result untouched) when m + n is above 32.
bool DecodeFixedPointQ(std::uint32_t value, std::uint32_t m, std::uint32_t n, double* result);
