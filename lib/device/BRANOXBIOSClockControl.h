// The clock control of a GPU without one of its own: default clocks from the firmware information of its
// video BIOS, engine and memory clocks set and read through command tables 10, 11, 48 and 47.
#pragma once

#include <cstdint>
#include <string>

#include "controls/ClockControl.h"

class CBRANOXBIOSClockControl : public CGraphicsClockControl {
public:
    explicit CBRANOXBIOSClockControl(CGraphicsDevice* device);
    ~CBRANOXBIOSClockControl() override = default;

    // memory: clock in bits 0-23, change flags in bits 24-31. The new clocks are always read back.
    bool SetClocks(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory, std::uint32_t* newMemory,
                   std::uint32_t reserved, ClockOptions options) override;
    // True only when both reads succeed; each out value is written when its own read succeeds.
    bool GetClocks(std::uint32_t* engine, std::uint32_t* memory, ClockReadFlags flags, bool refresh) override;
    // The firmware information's defaults (offsets 12 and 20, low 32 bits).
    bool GetDefaultClocks(std::uint32_t* engine, std::uint32_t* memory) override;
    virtual std::uint32_t GetReserved1() { return 0; }
    virtual std::uint32_t GetReserved2() { return 0; }
    virtual const char* GetAdapterInfo();
    virtual const char* GetClockInfo();
    bool GetGPUPLLFreq(std::uint32_t* frequency);

private:
    CGraphicsDevice* m_pDevice;
    std::uint8_t m_bFlag = 0;
    std::string m_sAdapterInfo;
    std::string m_sClockInfo;
};
