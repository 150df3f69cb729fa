// The clock-observation control base: clock-generator output pins and measured clock counters.
#pragma once

#include <cstdint>
#include <string>

// No data; every operation a family does not replace answers false or 0.
class CClockObservationControl {
public:
    CClockObservationControl() = default;
    virtual ~CClockObservationControl();

    // Output select 0-9.
    virtual bool SetCGClockOutputPinControl(std::uint32_t select, std::uint32_t value);
    virtual bool GetCGOutputClockDescription(std::uint32_t select, std::uint32_t value, std::string& text);
    virtual bool DisableCGCLKOutputPin();
    virtual bool QueryCapability();
    // Index 0-2.
    virtual bool QueryOutputCapability(std::uint32_t index);
    virtual bool IsObservationSupported();
    virtual std::uint32_t GetClockCounterCount();
    virtual bool GetClockCounterName(std::uint32_t counterId, std::string& name);
    // True when the low 16 bits of the id are below the counter count.
    virtual bool IsClockCounterValid(std::uint32_t counterId);
    virtual bool GetClockMeasured(std::uint32_t counterId, std::uint32_t* frequency);
    virtual bool GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second);

    // Other names callers use for the same operations.
    bool IsCounterKindSupported(std::uint32_t kind) { return QueryOutputCapability(kind); }
    bool IsObservationReady() { return IsObservationSupported(); }
    std::uint32_t GetNumClockCounters() { return GetClockCounterCount(); }
    bool IsCounterSupported(std::uint32_t counterId) { return IsClockCounterValid(counterId); }
};
