// The one clock control core of the Tarsa2x GPUs over a chip's traits record: the clock tree of IP-11 PLLs
// and dividers, the DPM set path, the GFX counter sets, the DENTIST display dividers and the PLL-id maps.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chips/tarsa2x/clock/Tarsa2xClockTraits.h"
#include "controls/ClockControl.h"

class CTarsa21GraphicsDevice;
class CRegAccessSeq;
class CRLCControl;
class ITarsa21Dpm;

class CTarsa2xClockCore : public CGraphicsClockControl {
public:
    // A served clock instance: its capability word and its own divider object.
    struct ClockDividerEntry {
        std::uint32_t capability = 0;
        std::int32_t pll = 0;
        std::unique_ptr<CClock11Control> divider;
    };
    struct PllRecord {
        std::unique_ptr<Clock11Pll> pll;
        std::string name;
        std::uint32_t pllId = 0;
    };

    CTarsa2xClockCore(CTarsa21GraphicsDevice* device, const hvx::tarsa2x::Tarsa2xClockTraits& traits);
    ~CTarsa2xClockCore() override;

    // The CLOCK data interface: the GFX and memory clocks read live, in MHz.
    bool GetConfigStructure(char* errorBuffer) override;
    bool IsDataInterfaceSupported() override { return true; }
    bool AllowsExternalParameters() override { return true; }
    bool GetVariableValue(std::uint32_t index, float* value) override;
    bool GetVariableValueString(std::uint32_t index, char* buffer,
                                std::size_t capacity = hvx::data::kValueTextCapacity) override;
    bool IsExternalDataAllowed() { return AllowsExternalParameters(); }

    bool SetClocks(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory, std::uint32_t* newMemory,
                   std::uint32_t reserved, ClockOptions options) override;
    bool GetClocks(std::uint32_t* engine, std::uint32_t* memory, ClockReadFlags flags, bool refresh) override;
    bool GetDefaultClocks(std::uint32_t* engine, std::uint32_t* memory) override;
    bool SetClockReadOptions(ClockReadFlags flags) override;

    std::uint32_t QueryClk(std::uint32_t clockId) override { return QueryClk(clockId, 0); }
    std::uint32_t QueryClk(std::uint32_t clockId, std::uint8_t instance) override;
    bool SetClk(std::uint32_t clockId, std::uint32_t frequency, ClockOptions options) override
    {
        return SetClk(clockId, frequency, std::uint8_t{0}, options);
    }
    bool SetClk(std::uint32_t clockId, std::uint32_t frequency, std::uint8_t instance, ClockOptions options) override;
    bool GetClk(std::uint32_t clockId, std::uint32_t* frequency) override { return GetClk(clockId, frequency, 0); }
    bool GetClk(std::uint32_t clockId, std::uint32_t* frequency, std::uint8_t instance) override;
    bool GetClkDivider(std::uint32_t clockId, std::uint32_t* code, double* divisor) override
    {
        return GetClkDivider(clockId, code, divisor, 0);
    }
    bool GetClkDivider(std::uint32_t clockId, std::uint32_t* code, double* divisor, std::uint8_t instance) override;
    bool SetClkDivider(std::uint32_t clockId, bool round, double divisor) override
    {
        return SetClkDivider(clockId, round, std::uint8_t{0}, divisor);
    }
    bool SetClkDivider(std::uint32_t clockId, bool round, std::uint8_t instance, double divisor) override;
    std::uint32_t GetClkStatus(std::uint32_t clockId) override { return GetClkStatus(clockId, 0); }
    std::uint32_t GetClkStatus(std::uint32_t clockId, std::uint8_t instance) override;
    std::uint32_t GetClkInstanceCount(std::uint32_t clockId) override;
    bool GetClkName(std::uint32_t clockId, std::uint8_t instance, char* buffer, std::uint32_t length) override;
    bool GetClkMeasured(std::uint32_t clockId, std::uint8_t instance, std::uint32_t* frequency) override;

    // The domain groups forward to the by-index forms; the exceptions are below.
#define HVX_T2X_DOMAIN(CLK, ID)                                                                                        \
    std::uint32_t Query##CLK() override { return QueryClock(ID); }                                                     \
    bool Get##CLK##Divider(std::uint32_t* code, double* divisor) override { return GetClockDivider(ID, code, divisor); } \
    std::uint32_t Get##CLK##Status() override { return GetClockStatus(ID); }
#define HVX_T2X_DOMAIN_RW(CLK, ID)                                                                                     \
    HVX_T2X_DOMAIN(CLK, ID)                                                                                            \
    bool Set##CLK(std::uint32_t frequency, ClockOptions options) override { return SetClock(ID, frequency, options); } \
    bool Get##CLK(std::uint32_t* frequency) override { return GetClock(ID, frequency); }                               \
    bool Set##CLK##Divider(bool round, double divisor) override { return SetClockDivider(ID, round, divisor); }
    HVX_T2X_DOMAIN_RW(LCLK, 3)
    HVX_T2X_DOMAIN_RW(DCLK, 5)
    HVX_T2X_DOMAIN_RW(VCLK, 6)
    HVX_T2X_DOMAIN_RW(DPREFCLK, 11)
    HVX_T2X_DOMAIN_RW(SMNCLK, 17)
    HVX_T2X_DOMAIN_RW(SOCCLK, 19)
    HVX_T2X_DOMAIN_RW(PEMBCLK, 21)
    HVX_T2X_DOMAIN_RW(FCLK, 22)
    HVX_T2X_DOMAIN_RW(DCEFCLK, 23)
#undef HVX_T2X_DOMAIN_RW
    // SCLK: own set and get; status 0x2000 while the DFLL runs the clock.
    std::uint32_t QuerySCLK() override { return QueryClock(1); }
    bool SetSCLK(std::uint32_t frequency, ClockOptions options) override;
    bool GetSCLK(std::uint32_t* frequency) override;
    bool GetSCLKDivider(std::uint32_t* code, double* divisor) override { return GetClockDivider(1, code, divisor); }
    bool SetSCLKDivider(bool round, double divisor) override { return SetClockDivider(1, round, divisor); }
    std::uint32_t GetSCLKStatus() override { return m_bDFLL ? 0x2000u : GetClockStatus(1); }
    // MCLK: set only through DPM.
    HVX_T2X_DOMAIN(MCLK, 2)
    bool SetMCLK(std::uint32_t frequency, ClockOptions options) override;
    bool GetMCLK(std::uint32_t* frequency) override { return GetClock(2, frequency); }
    bool SetMCLKDivider(bool round, double divisor) override { return SetClockDivider(2, round, divisor); }
    // DISPCLK: own set through the DENTIST divider; its divider cannot be set.
    HVX_T2X_DOMAIN(DISPCLK, 10)
    bool SetDISPCLK(std::uint32_t frequency, ClockOptions options) override;
    bool GetDISPCLK(std::uint32_t* frequency) override { return GetClock(10, frequency); }
    bool SetDISPCLKDivider(bool, double) override { return false; }
    // MP0CLK and SMCCLK answer a fixed query word.
    std::uint32_t QueryMP0CLK() override { return 0x18F; }
    bool SetMP0CLK(std::uint32_t frequency, ClockOptions options) override { return SetClock(16, frequency, options); }
    bool GetMP0CLK(std::uint32_t* frequency) override { return GetClock(16, frequency); }
    bool GetMP0CLKDivider(std::uint32_t* code, double* divisor) override { return GetClockDivider(16, code, divisor); }
    bool SetMP0CLKDivider(bool round, double divisor) override { return SetClockDivider(16, round, divisor); }
    std::uint32_t GetMP0CLKStatus() override { return GetClockStatus(16); }
    std::uint32_t QuerySMCCLK() override { return 0x18F; }
    bool SetSMCCLK(std::uint32_t frequency, ClockOptions options) override { return SetClock(18, frequency, options); }
    bool GetSMCCLK(std::uint32_t* frequency) override { return GetClock(18, frequency); }
    bool GetSMCCLKDivider(std::uint32_t* code, double* divisor) override { return GetClockDivider(18, code, divisor); }
    bool SetSMCCLKDivider(bool round, double divisor) override { return SetClockDivider(18, round, divisor); }
    std::uint32_t GetSMCCLKStatus() override { return GetClockStatus(18); }
#undef HVX_T2X_DOMAIN

    std::uint32_t QueryPLL(std::uint32_t pllId) override;
    bool GetPLLClock(std::uint32_t pllId, std::uint32_t* frequency) override;
    bool GetPLLStatus(std::uint32_t pllId, std::uint32_t* status) override;
    bool GetPLLRefClock(std::uint32_t pllId, std::uint32_t* frequency) override;
    bool GetPLLName(std::uint32_t pllId, char* buffer, std::uint32_t length) override;
    bool GetPLLDFSCount(std::uint32_t pllId, std::uint32_t* count) override;
    bool GetPLLClockIndex(std::uint32_t pllId, std::uint32_t divider, std::uint32_t* clockId,
                          std::uint8_t* instance) override;
    bool GetSCLKRefClock(std::uint32_t* frequency) override;
    bool SetDPMMonitorControl(std::uint32_t controlId, std::uint32_t value) override;
    bool GetDPMMonitorControl(std::uint32_t controlId, std::uint32_t* value) override;

    // The PLL accessors under their Tarsa23/24 spellings.
    bool GetPllName(std::uint32_t pllId, char* buffer, std::uint32_t length) { return GetPLLName(pllId, buffer, length); }
    bool GetPllDfsCount(std::uint32_t pllId, std::uint32_t* count) { return GetPLLDFSCount(pllId, count); }
    bool GetPllDfsClock(std::uint32_t pllId, std::uint32_t ordinal, std::uint32_t* clockId, std::uint8_t* instance)
    {
        return GetPLLClockIndex(pllId, ordinal, clockId, instance);
    }
    bool QueryPll(std::uint32_t pllId) { return QueryPLL(pllId) != 0; }
    bool GetPllClk(std::uint32_t pllId, std::uint32_t* frequency) { return GetPLLClock(pllId, frequency); }
    bool GetPllStatus(std::uint32_t pllId, std::uint32_t* status) { return GetPLLStatus(pllId, status); }
    bool GetPllRefClk(std::uint32_t pllId, std::uint32_t* frequency) { return GetPLLRefClock(pllId, frequency); }
    bool GetREFCLK(std::uint32_t* frequency) override { return GetSCLKRefClock(frequency); }
    bool GetSCLKMeasured(std::uint32_t* frequency) { return GetGfxClockForObservation(frequency); }

    // Own operations.
    bool SetDPPCLK(std::uint32_t frequency, ClockOptions options);
    // 0 done, 1 failed, 2 DPM not running for the clock, 3 not a DPM clock.
    std::uint32_t SetClkThroughDPM(std::uint32_t clockId, bool enable, std::uint32_t frequency, ClockOptions options);
    std::uint32_t GetGFXDPMLevelCount();
    // The GFX measurement the observation control uses for counter 0.
    bool GetGfxClockForObservation(std::uint32_t* frequency);
    // The divider object of an instance; null when the clock or instance is not served.
    CClock11Control* GetDivider(std::uint32_t clockId, std::uint8_t instance) const;
    // Every divider object: clock ids ascending, instances in order.
    std::vector<CClock11Control*> GetCounterDividers() const;
    bool IsDFLLMode() const { return m_bDFLL; }
    const hvx::tarsa2x::Tarsa2xClockTraits& GetTraits() const { return m_traits; }

    // a is four times the divisor; the 7-bit DENTIST divider id.
    static std::uint32_t EncodeDentistDivider(std::uint32_t a);

    // Replaces the device's DPM path (a double in tests, or a device whose DPM is driven elsewhere).
    void UseDpm(ITarsa21Dpm* dpm)
    {
        m_pDpm = dpm;
        m_bDpmOverridden = true;
    }
    // Replaces the device's RLC control in the same way.
    void UseRlc(CRLCControl* rlc)
    {
        m_pRlc = rlc;
        m_bRlcOverridden = true;
    }

protected:
    ITarsa21Dpm* Dpm();
    CRLCControl* Rlc();
    const ClockDividerEntry* Entry(std::uint32_t clockId, std::uint8_t instance, const char* operation) const;
    PllRecord* PllById(std::uint32_t pllId) const;
    // GFX block registers are touched only inside the GFX access sequence.
    bool IsGfx(const ClockDividerEntry& entry) const;
    bool BeginGfx();
    void EndGfx();
    bool ProgramDividers(std::uint32_t clockId, std::uint32_t frequency, std::uint8_t instance,
                         const ClockOptions& options);
    bool SetDentist(bool dpp, std::uint32_t frequency);
    // The GFX clock measurement in MHz over counter set A, B or C.
    bool MeasureGfx(std::uint32_t* mhz, const ClockReadFlags& options);
    // The DFLL frequency in MHz from the firmware's PM data (the chips whose traits ask for it).
    bool ReadDFLLFrequency(std::uint32_t* mhz, const ClockReadFlags& options);
    bool CounterStep(int set, std::uint32_t* mhz);
    bool IsGfxDpmRunning(int set);
    bool IsDpmEnabled(std::uint32_t dpmClock);
    std::string Prefix(const char* separator) const;
    // The checks shared by the two variable reads; the descriptor of a good index.
    bool CheckVariable(const char* operation, std::uint32_t index, const void* out, ClockVariableDescriptor& d);
    // The clock a variable reads, 0 for none.
    std::uint32_t LookUpVariableClock(const char* parameter) const;

    CTarsa21GraphicsDevice* m_pT2xDevice;
    const hvx::tarsa2x::Tarsa2xClockTraits& m_traits;
    std::map<std::int32_t, std::unique_ptr<PllRecord>> m_Plls;
    std::map<std::uint32_t, std::vector<std::unique_ptr<ClockDividerEntry>>> m_Clocks;
    CRegAccessSeq* m_pGfxSeq = nullptr;
    bool m_bDFLL = false;
    bool m_bRefresh = false;
    ITarsa21Dpm* m_pDpm = nullptr;
    bool m_bDpmOverridden = false;
    CRLCControl* m_pRlc = nullptr;
    bool m_bRlcOverridden = false;
    std::optional<bool> m_gfxDpmRunning[3];
};

// The clock control of Tarsa21 and Tarsa22.
class CTarsa21ClockControl : public CTarsa2xClockCore {
public:
    explicit CTarsa21ClockControl(CTarsa21GraphicsDevice* device);
};
