// Finding the clock operations of a clock control: a control that derives from CClockControlSlots answers
// itself; any other clock control answers through a view onto its own named slots, kept with the control.
#include "controls/ClockControlSlots.h"

#include <array>
#include <memory>

namespace {

// The named slots of one domain; a domain without a status slot has none.
struct DomainSlots {
    std::uint32_t (CClockControl::*query)();
    bool (CClockControl::*set)(std::uint32_t, ClockOptions);
    bool (CClockControl::*get)(std::uint32_t*);
    bool (CClockControl::*getDivider)(std::uint32_t*, double*);
    bool (CClockControl::*setDivider)(bool, double);
    std::uint32_t (CClockControl::*status)();
};

#define HVX_DOMAIN(CLK)                                                                                                \
    DomainSlots                                                                                                        \
    {                                                                                                                  \
        &CClockControl::Query##CLK, &CClockControl::Set##CLK, &CClockControl::Get##CLK,                                \
            &CClockControl::Get##CLK##Divider, &CClockControl::Set##CLK##Divider, &CClockControl::Get##CLK##Status     \
    }
#define HVX_DOMAIN_WITHOUT_STATUS(CLK)                                                                                 \
    DomainSlots                                                                                                        \
    {                                                                                                                  \
        &CClockControl::Query##CLK, &CClockControl::Set##CLK, &CClockControl::Get##CLK,                                \
            &CClockControl::Get##CLK##Divider, &CClockControl::Set##CLK##Divider, nullptr                              \
    }

// The domains by public number, 0..23.
const std::array<DomainSlots, 24> kDomains = {
    HVX_DOMAIN(SCLK),    HVX_DOMAIN(MCLK),   HVX_DOMAIN(LCLK),   HVX_DOMAIN(NCLK),
    HVX_DOMAIN(DCLK),    HVX_DOMAIN(VCLK),   HVX_DOMAIN(ECLK),   HVX_DOMAIN(ACLK),
    HVX_DOMAIN(SAMCLK),  HVX_DOMAIN(DISPCLK), HVX_DOMAIN(DPREFCLK), HVX_DOMAIN_WITHOUT_STATUS(REFCLK),
    HVX_DOMAIN_WITHOUT_STATUS(MAINPLLCLK), HVX_DOMAIN_WITHOUT_STATUS(CLK13), HVX_DOMAIN_WITHOUT_STATUS(CLK14),
    HVX_DOMAIN_WITHOUT_STATUS(CLK15), HVX_DOMAIN(MP0CLK), HVX_DOMAIN(SMNCLK), HVX_DOMAIN(SMCCLK),
    HVX_DOMAIN(SOCCLK),  HVX_DOMAIN(SHUBCLK), HVX_DOMAIN(PEMBCLK), HVX_DOMAIN(FCLK), HVX_DOMAIN(DCEFCLK),
};
#undef HVX_DOMAIN
#undef HVX_DOMAIN_WITHOUT_STATUS

const DomainSlots* domain(std::uint32_t number)
{
    return number < kDomains.size() ? &kDomains[number] : nullptr;
}

// The operations of a plain clock control, answered by its own slots.
class ClockControlView : public CClockControlSlots {
public:
    explicit ClockControlView(CClockControl& control) : m_c(control) {}

    std::uint32_t QueryDomain(std::uint32_t d) override
    {
        const DomainSlots* s = domain(d);
        return s ? (m_c.*s->query)() : 0;
    }
    bool GetDomain(std::uint32_t d, std::uint32_t* frequency) override
    {
        const DomainSlots* s = domain(d);
        return s && frequency && (m_c.*s->get)(frequency);
    }
    bool SetDomain(std::uint32_t d, std::uint32_t frequency, ClockOptions options) override
    {
        const DomainSlots* s = domain(d);
        return s && (m_c.*s->set)(frequency, options);
    }
    bool GetDomainDivider(std::uint32_t d, std::uint32_t* code, double* divisor) override
    {
        const DomainSlots* s = domain(d);
        return s && (m_c.*s->getDivider)(code, divisor);
    }
    bool SetDomainDivider(std::uint32_t d, bool round, double divisor) override
    {
        const DomainSlots* s = domain(d);
        return s && (m_c.*s->setDivider)(round, divisor);
    }
    bool GetDomainStatus(std::uint32_t d, std::uint32_t* status) override
    {
        const DomainSlots* s = domain(d);
        if (!s || !s->status || !status)
            return false;
        *status = (m_c.*s->status)();
        return true;
    }

    std::uint32_t QueryClk(CLOCK_ID id) override { return m_c.QueryClk(id); }
    bool GetClk(CLOCK_ID id, std::uint32_t* frequency) override { return m_c.GetClk(id, frequency); }
    bool GetClk(CLOCK_ID id, std::uint32_t* frequency, std::uint8_t instance) override
    {
        return m_c.GetClk(id, frequency, instance);
    }
    bool SetClk(CLOCK_ID id, std::uint32_t frequency, ClockOptions options) override
    {
        return m_c.SetClk(id, frequency, options);
    }
    bool SetClk(CLOCK_ID id, std::uint32_t frequency, std::uint8_t instance, ClockOptions options) override
    {
        return m_c.SetClk(id, frequency, instance, options);
    }
    bool GetClkDivider(CLOCK_ID id, std::uint32_t* code, double* divisor) override
    {
        return m_c.GetClkDivider(id, code, divisor);
    }
    bool SetClkDivider(CLOCK_ID id, bool round, double divisor) override
    {
        return m_c.SetClkDivider(id, round, divisor);
    }
    bool GetClkStatus(CLOCK_ID id, std::uint32_t* status) override
    {
        if (!status)
            return false;
        *status = m_c.GetClkStatus(id);
        return true;
    }
    bool GetClkStatus(CLOCK_ID id, std::uint8_t instance, std::uint32_t* status) override
    {
        if (!status)
            return false;
        *status = m_c.GetClkStatus(id, instance);
        return true;
    }
    std::uint32_t GetClkInstanceCount(CLOCK_ID id) override { return m_c.GetClkInstanceCount(id); }
    bool GetClkName(CLOCK_ID id, std::uint8_t instance, char* buffer, std::uint32_t length) override
    {
        return m_c.GetClkName(id, instance, buffer, length);
    }
    // The control measures in MHz; the slot answers in 10 kHz.
    bool GetClkMeasured(CLOCK_ID id, std::uint8_t instance, std::uint32_t* frequency) override
    {
        std::uint32_t mhz = 0;
        if (!frequency || !m_c.GetClkMeasured(id, instance, &mhz))
            return false;
        *frequency = mhz * 100;
        return true;
    }

    std::uint32_t QueryPLL(CLOCK_ID id) override { return m_c.QueryPLL(id); }
    bool GetPLLClock(CLOCK_ID id, std::uint32_t* frequency) override { return m_c.GetPLLClock(id, frequency); }
    bool GetPLLStatus(CLOCK_ID id, std::uint32_t* status) override { return m_c.GetPLLStatus(id, status); }
    bool SetPLL(CLOCK_ID id, std::uint32_t frequency, ClockOptions options) override
    {
        return m_c.SetPLL(id, frequency, options);
    }
    bool GetPLLDivider(CLOCK_ID id, std::uint32_t* code, double* divisor) override
    {
        return m_c.GetPLLDivider(id, code, divisor);
    }
    bool SetPLLDivider(CLOCK_ID id, bool round, double divisor) override
    {
        return m_c.SetPLLDivider(id, round, divisor);
    }
    bool GetPLLRefClock(CLOCK_ID id, std::uint32_t* frequency) override { return m_c.GetPLLRefClock(id, frequency); }
    bool GetPLLName(CLOCK_ID id, char* buffer, std::uint32_t length) override
    {
        return m_c.GetPLLName(id, buffer, length);
    }
    bool GetPLLDFSCount(CLOCK_ID id, std::uint32_t* count) override { return m_c.GetPLLDFSCount(id, count); }
    bool GetPLLClockIndex(CLOCK_ID id, std::uint32_t child, CLOCK_ID* childId, std::uint8_t* instance) override
    {
        return m_c.GetPLLClockIndex(id, child, childId, instance);
    }

    bool CheckClock(CLOCK_ID id, std::uint32_t frequency, ClockOptions options) override
    {
        return m_c.CheckClock(id, frequency, options);
    }
    bool SetClocksInstance(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory,
                           std::uint32_t* newMemory, ClockOptions options, std::uint32_t instance) override
    {
        return instance <= 0xFF &&
               m_c.SetClocksInstance(engine, newEngine, memory, newMemory, options, static_cast<std::uint8_t>(instance));
    }
    bool GetClocksInstance(std::uint32_t* engine0, std::uint32_t* engine1, std::uint32_t* memory,
                           ClockReadOptions options) override
    {
        return m_c.GetClocksInstance(engine0, engine1, memory, options, options.refresh != 0);
    }
    bool EnableDisableClockFeature(CLOCK_ID id, std::uint32_t kind, bool enable) override
    {
        return m_c.EnableDisableClockFeature(id, kind, enable);
    }
    bool SetDeepSleepFrequency(CLOCK_ID id, std::uint32_t* frequency) override
    {
        return frequency && m_c.SetDeepSleepFrequency(id, *frequency);
    }

private:
    CClockControl& m_c;
};

} // namespace

CClockControlSlots& ClockSlotsOf(CClockControl& control)
{
    if (auto* slots = dynamic_cast<CClockControlSlots*>(&control))
        return *slots;
    std::shared_ptr<CClockControlSlots>& view = control.SlotView();
    if (!view)
        view = std::make_shared<ClockControlView>(control);
    return *view;
}
