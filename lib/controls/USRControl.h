// The USR link-counter control base: performance and bit-error counters of the USR links.
#pragma once

#include <cstdint>
#include <string>

class CGraphicsDevice;

// Every operation but IsSupported is the family's; a null control means the chip has no USR links.
class CUSRControl {
public:
    explicit CUSRControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CUSRControl() = default;
    CUSRControl(const CUSRControl&) = delete;
    CUSRControl& operator=(const CUSRControl&) = delete;

    // Counter kinds: 1 CP, 2 DP, 4 REPLAY, 5 all.
    virtual void SetupBERCounter(std::uint32_t scale, std::uint32_t threshold) = 0;
    virtual bool SetupPerfCounter(std::uint32_t kind, std::uint32_t counter, std::uint32_t eventId) = 0;
    virtual void ClearBERCounter() = 0;
    virtual bool ClearPerfCounters(std::uint32_t kind) = 0;
    // Write the log file and return once StopLogging was called.
    virtual void StartBERLogging() = 0;
    virtual void StartPerfLogging(std::uint32_t kind) = 0;
    virtual void PrintEvents(std::uint32_t kind) = 0;
    virtual bool GetNextEvent(std::uint32_t kind, std::uint32_t& id, std::string& description) = 0;
    virtual void StopLogging() = 0;
    // Seconds given, kept in milliseconds by the family.
    virtual void SetLogInterval(std::uint32_t milliseconds) = 0;
    // Base: false.
    virtual bool IsSupported(std::uint32_t) { return false; }

    // Other names callers use for the same operations.
    bool IsLinkPresent(std::uint32_t index) { return IsSupported(index); }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
};
