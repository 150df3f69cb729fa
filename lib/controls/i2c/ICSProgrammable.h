// The model of a programmable system clock generator on the chipset SMBus (slave 0xD2): a register
// image the driver caches, outputs with frequencies and limits, and the PLL counter ramp the drivers share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSMBUS;

class CICSProgrammable {
public:
    CICSProgrammable() = default;
    CICSProgrammable(const CICSProgrammable&) = delete;
    CICSProgrammable& operator=(const CICSProgrammable&) = delete;
    virtual ~CICSProgrammable() = default;

    // Ramps the output to the target (MHz) or, with restore, to its nominal frequency. False without
    // effect for a bad output, a target outside the output's limits or a nominal value outside them; false
    // after a failed write (the ramp stops there).
    virtual bool SetClock(int output, int target, bool restore);
    // The getters: false with 0 (or null) for a bad output.
    virtual bool GetClock(int output, double* value);
    virtual bool GetDefaultClock(int output, int* value);
    virtual bool GetMaxClock(int output, int* value);
    virtual bool GetMinClock(int output, int* value);
    virtual bool GetClockName(int output, const char** name);
    virtual int GetClockCount() { return 0; }
    // write: the whole image to the part; else the whole image from it.
    virtual void SyncRegisters(bool write) = 0;
    virtual double GetSelectedPCIEClock() { return 0.0; }
    virtual double GetSelectedCPUClock() { return 0.0; }
    virtual int GetAuxClockMode() { return 0; }
    virtual double GetAuxClockMin() { return 0.0; }
    virtual double GetAuxClockMax() { return 0.0; }
    virtual double GetSelectedAuxClock() { return 0.0; }
    virtual void SetAuxClockCode(std::uint8_t) {}
    virtual void SetAuxClockMode(int) {}
    // Ramps the PCIe (CPU) group by the percentage, or to nominal with restore; false when the caller
    // must repeat (a divider was lowered) or when the ramp was refused or failed. Percentage 0: true,
    // nothing written.
    virtual bool AdjustPCIEClock(bool, double) { return false; }
    virtual bool AdjustCPUClock(bool, double) { return false; }
    virtual bool Detect() { return false; }
    virtual double GetPCIEClock() { return 0.0; }
    virtual double GetCPUClock() { return 0.0; }
    virtual bool IsProgrammable() { return true; }

    const char* GetChipName() const { return m_name.c_str(); }
    // Sets or clears bit 7 of image byte 10; writes nothing.
    void EnableProgramming(bool enable);
    std::uint8_t GetVendorByte() const;
    std::uint8_t GetDeviceByte() const;

    // The image as cached (for tests and diagnostics).
    const std::vector<std::uint8_t>& GetImage() const { return m_image; }

protected:
    // How a ramp step ended: at the target, after lowering the divider (call again), or refused/failed.
    enum class Ramp { Done, Lowered, Failed };

    // One PLL group as a driver exposes it to the shared ramp.
    struct Pll {
        int n = 0;       // present counter
        int m = 0;       // present divider
        int ceiling = 0; // 1022 (10-bit counter) or 510 (9-bit)
        std::function<void(int)> storeN;
        std::function<void(int)> storeM;
        std::function<void()> enable;           // the group's programming-enable bit
        std::function<int(int n, int m)> keepN; // N that keeps F when M becomes m - 1
        bool enableOnReduce = false;            // the divider step sets the enable bit too
    };

    // Steps 3 to 5 of the ramp toward counter `target`, writing the image with WriteImage at every step
    // and sleeping 5 ms after each. A target below 1 is refused.
    Ramp RunRamp(Pll& pll, long target, const char* who);
    // Repeats `setter` while it lowers the divider; then sleeps 1 ms. True when it reached the target.
    bool RepeatSetter(const std::function<Ramp()>& setter);
    // Writes the whole image as the part's setters do; false when the SMBus said so.
    virtual bool WriteImage() = 0;
    // Logs why a ramp did not run and answers Ramp::Failed.
    Ramp Refuse(const char* who, const std::string& why);

    bool ValidOutput(int output) { return output >= 0 && output < GetClockCount(); }
    // True when the target lies within the output's limits (logs otherwise).
    bool TargetInLimits(int output, double target);

    static void Sleep(int milliseconds);
    static int RoundHalfUp(double value);

    std::vector<std::uint8_t> m_image;
    int m_nDeviceIndex = 6;
    int m_nVendorIndex = 7;
    std::string m_name = "Unknown Clock Chip";
    CSMBUS* m_pSMBUS = nullptr;
};

// The search over every SMBus controller for a supported part; keeps the driver it found.
class CClockChip {
public:
    CClockChip();
    ~CClockChip();
    CClockChip(const CClockChip&) = delete;
    CClockChip& operator=(const CClockChip&) = delete;
    // The driver and true, or null and false.
    bool GetClockChip(CICSProgrammable** chip) const;

    // The candidate builders in search order (tests may replace one to make it throw).
    using Factory = std::function<CICSProgrammable*(CSMBUS*)>;
    static std::vector<Factory>& Candidates();

private:
    CICSProgrammable* m_pChip = nullptr;
};

// Slave address of every supported clock generator.
constexpr std::uint8_t kClockChipAddress = 0xD2;
