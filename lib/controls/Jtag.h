// JTAG over a chip's register-mapped JTAG engine: TAP reset, instruction and data shifts, test clock.
#pragma once

#include <cstdint>
#include <string>

#include "access/DevicePorts.h"
#include "regdb/BitVector.h"

class SmnJtag {
public:
    virtual ~SmnJtag() = default;
    // Programs the test clock (result ignored) and resets the TAP; false when the reset failed.
    virtual bool Initialize() = 0;
    // False when the length is above 11 (nothing written) or the engine reported an error or timed out.
    virtual bool SmnSetInstruction(unsigned length, const std::string& irLiteral) = 0;
    virtual bool SmnShiftJtagData(unsigned length, const std::string& drLiteral) = 0;
    // The captured bits; *ok (when given) is false when the engine failed during the shift.
    virtual BitVector ReadJtagData(unsigned length, bool* ok = nullptr) = 0;
    virtual BitVector ShiftReadJtagData(unsigned length, const std::string& drLiteral, bool* ok = nullptr) = 0;
    virtual void SetFlag(bool flag) = 0;
    virtual bool ResetTap() = 0;
};

class SmnJtagAccess : public SmnJtag {
public:
    // Register dword indexes of the engine.
    static constexpr std::uint32_t kDataReg = 0x583;
    static constexpr std::uint32_t kCaptureReg = 0x586;
    static constexpr std::uint32_t kControlReg = 0x584;
    static constexpr std::uint32_t kStatusReg = 0x582;
    static constexpr std::uint32_t kClockReg = 0x580;

    explicit SmnJtagAccess(hvx::access::GpuDevicePort* device, std::uint32_t dataReg = kDataReg,
                           std::uint32_t captureReg = kCaptureReg, std::uint32_t controlReg = kControlReg,
                           std::uint32_t statusReg = kStatusReg, std::uint32_t clockReg = kClockReg);
    // Puts back the clock register value this accessor saved.
    ~SmnJtagAccess() override;
    SmnJtagAccess(const SmnJtagAccess&) = delete;
    SmnJtagAccess& operator=(const SmnJtagAccess&) = delete;

    bool Initialize() override;
    bool SmnSetInstruction(unsigned length, const std::string& irLiteral) override;
    bool SmnShiftJtagData(unsigned length, const std::string& drLiteral) override;
    BitVector ReadJtagData(unsigned length, bool* ok = nullptr) override;
    BitVector ShiftReadJtagData(unsigned length, const std::string& drLiteral, bool* ok = nullptr) override;
    void SetFlag(bool flag) override { m_bFlag = flag; }
    bool ResetTap() override;

    // False on an engine error (status bit 5) or after 1001 reads without done (bit 1).
    bool PollForJTAGDone();
    bool JtagTransfer(std::uint32_t data, std::uint32_t control);
    std::uint32_t ReadCapture(bool* ok = nullptr);
    BitVector ShiftCapture(unsigned length, const BitVector& value, bool* ok = nullptr);
    // restore true: writes back the saved clock value (false when nothing is saved); restore false:
    // saves the clock register and programs it from the SOC clock; the clock control's result.
    std::uint32_t TclkEnable(bool restore);

    std::uint32_t GetSavedClock() const { return m_nSavedClock; }
    // Leaves the test clock in force when the accessor goes away.
    void KeepTestClock() { m_nSavedClock = 0xFFFFFFFFu; }
    bool GetFlag() const { return m_bFlag; }

private:
    bool shift(unsigned length, const BitVector& value, BitVector* captured);

    hvx::access::GpuDevicePort* device;
    std::uint32_t dataReg;
    std::uint32_t captureReg;
    std::uint32_t controlReg;
    std::uint32_t statusReg;
    std::uint32_t clockReg;
    bool m_bFlag = true;
    std::uint32_t m_nSavedClock = 0xFFFFFFFFu;
};

// Built-in tests: print what they read to the Debug stream.
void JtagIdcodeTest(hvx::access::GpuDevicePort* device);
void JtagAccessTest(hvx::access::GpuDevicePort* device);
