// The AFLL: a frequency-locked loop beside a PLL that follows the supply voltage through its RLADR code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "access/DevicePorts.h"

// The present VDDGfx in volts as the device's voltage control reads it: nullopt when the device has no
// voltage control; 0.0 is the system's "no reading".
using VddGfxReader = std::function<std::optional<double>()>;

class AFLL {
public:
    // registers: the owning PLL's 17 AFLL register addresses (dword indexes), copied.
    AFLL(hvx::access::GpuDevicePort* device, const std::uint32_t* registers, VddGfxReader vddGfx = {});

    bool IsAfllMode();
    // False (Error line, register untouched) for a code outside the 9-bit field (-256 ... 255).
    bool SetRladrCode(std::int32_t code);
    void AppyTuningSettings();
    void DecoderBusProgramming(std::uint8_t data, std::uint8_t address);
    void ApplyCurveTuning();
    // False without a voltage reading or when the droop detector never changes inside the RLADR field.
    bool RunBTC();
    bool IsInitialized();
    // False without a voltage reading (nothing written) or for a code outside the RLADR field.
    bool ApplyFllSettings();
    // To the AFLL: false when its settings could not be applied; to the PLL: true.
    bool switchPLL(bool toAfll);
    void PrepareClockChange();
    void FinishClockChange();
    // Stage 0 before a voltage rise, 1 after it, 2 before a drop, 3 after it.
    bool UpdateAfllLdr(std::uint32_t stage, float volts);

    std::int16_t GetRladrCode() const { return m_nRladrCode; }
    float GetScaleFactor() const { return m_fScaleFactor; }
    static std::int32_t CeilFloat(double x);
    static std::int16_t VoltageCode(double volts);

private:
    std::uint32_t Read(std::uint32_t i) const;
    void Write(std::uint32_t i, std::uint32_t value) const;
    void Modify(std::uint32_t i, std::uint32_t clear, std::uint32_t set) const;
    // The VDDGfx reading, or nullopt with an Error line naming the operation.
    std::optional<double> ReadVddGfx(const char* operation) const;
    static bool FitsField(std::int32_t code) { return code >= -256 && code <= 255; }
    std::uint32_t Droop() const { return Read(16) & 0xF; }

    hvx::access::GpuDevicePort* m_pDevice;
    std::uint32_t m_Registers[17];
    bool m_bInitialized = false;
    std::int16_t m_nRladrCode = 0;
    float m_fScaleFactor = 0.99f;
    bool m_bSavedGate = false;
    std::int16_t m_nLastVoltageCode = 0;
    VddGfxReader m_vddGfx;
};
