// The six supported clock-generator drivers: ICS951461, ICS951462, ICS9LPRS472 (471, 478), IDTCV166,
// CY28KW680 and SLG8LP622.
#pragma once

#include "controls/i2c/ICSProgrammable.h"

#include <array>

// Outputs with fixed names and limits; the image is read and written by the concrete part.
class CClockChipWithOutputs : public CICSProgrammable {
public:
    struct Output {
        const char* name;
        int defaultMHz, maxMHz, minMHz;
    };
    bool GetDefaultClock(int output, int* value) override;
    bool GetMaxClock(int output, int* value) override;
    bool GetMinClock(int output, int* value) override;
    bool GetClockName(int output, const char** name) override;
    int GetClockCount() override { return static_cast<int>(m_names.size()); }

protected:
    CClockChipWithOutputs(CSMBUS* smbus, std::size_t imageLength, std::vector<Output> outputs, const char* name);
    // Reads the image as BlockRead (chunks of 9) or BlockReadOnce; results as the SMBus gave them.
    bool ReadImageChunked();
    bool ReadImageOnce();
    bool WriteImageChunked();
    bool WriteImageOnce();
    std::uint8_t& Byte(std::size_t i) { return m_image[i]; }

    std::vector<Output> m_outputs;
    std::vector<std::array<char, 32>> m_names; // one 32-byte name buffer per output
};

// ICS951461: CPU PLL, graphics PCIe PLL and a table-selected south-bridge PCIe reference.
class CICS951461 : public CClockChipWithOutputs {
public:
    explicit CICS951461(CSMBUS* smbus);
    bool SetClock(int output, int target, bool restore) override;
    bool GetClock(int output, double* value) override;
    void SyncRegisters(bool write) override;
    double GetSelectedPCIEClock() override;
    double GetSelectedCPUClock() override;
    int GetAuxClockMode() override;
    double GetAuxClockMin() override { return 100.0; }
    double GetAuxClockMax() override { return 107.0; }
    double GetSelectedAuxClock() override;
    void SetAuxClockCode(std::uint8_t code) override;
    void SetAuxClockMode(int mode) override;
    bool AdjustPCIEClock(bool restore, double percent) override;
    bool AdjustCPUClock(bool restore, double percent) override;
    bool Detect() override;
    double GetPCIEClock() override;
    double GetCPUClock() override;

    // Prepares the north bridge for a CPU reference of `mhz` (ICS951461 CPU setter only).
    static void PrepareNorthBridge(int mhz);

protected:
    CICS951461(CSMBUS* smbus, std::vector<Output> outputs, const char* name, std::uint8_t deviceId,
               const double* cpuTable);
    bool WriteImage() override { return WriteImageChunked(); }
    // Hook before every setter (the ICS951462 writes byte 6 first); false stops the setter.
    virtual bool BeforeSetter() { return true; }
    virtual bool CpuOutputFactorIsFour() const { return true; }
    virtual bool PreparesNorthBridge() const { return true; }
    // The setters: restore, a target in MHz or a percentage.
    enum class Group { Cpu, Pcie };
    Ramp Setter(Group group, bool restore, int target, bool percentForm, double percent);
    Pll GroupPll(Group group);
    double GroupFrequency(Group group);
    bool SetAux(std::uint8_t code);
    bool SetAuxCode(std::uint8_t code);

    std::uint8_t m_deviceId;
    const double* m_cpuTable;
};

// ICS951462: the HT sibling; byte 6 bit 7 is written alone before every setter.
class CICS951462 : public CICS951461 {
public:
    explicit CICS951462(CSMBUS* smbus);
    void SetAuxClockCode(std::uint8_t code) override;
    void SetAuxClockMode(int mode) override;

protected:
    bool BeforeSetter() override;
    bool CpuOutputFactorIsFour() const override { return false; }
    bool PreparesNorthBridge() const override { return false; }
};

// ICS9LPRS472, ICS9LPRS471 and ICS9LPRS478: HT, SRC, graphics and south-bridge PLL groups.
class CICS9LPRS472 : public CClockChipWithOutputs {
public:
    explicit CICS9LPRS472(CSMBUS* smbus);
    bool SetClock(int output, int target, bool restore) override;
    bool GetClock(int output, double* value) override;
    void SyncRegisters(bool write) override;
    double GetSelectedPCIEClock() override;
    double GetSelectedCPUClock() override;
    double GetSelectedAuxClock() override;
    bool AdjustPCIEClock(bool restore, double percent) override;
    bool AdjustCPUClock(bool restore, double percent) override;
    bool Detect() override;
    double GetPCIEClock() override;
    double GetCPUClock() override;

    enum Group { Ht = 0, Src = 1, Gfx = 2, Sb = 3 };
    double Frequency(int group);
    double SrcStage();

protected:
    bool WriteImage() override { return WriteImageChunked(); }
    int N(int group) const;
    int M(int group) const;
    int Code(int group) const;
    void StoreN(int group, int n);
    void StoreM(int group, int m);
    Ramp Setter(int group, bool restore, int target, bool percentForm, double percent);
};

// CY28KW680: CPU PLL on a strap-selected base, graphics and SRC counters.
class CCY28KW680 : public CClockChipWithOutputs {
public:
    explicit CCY28KW680(CSMBUS* smbus);
    bool SetClock(int output, int target, bool restore) override;
    bool GetClock(int output, double* value) override;
    void SyncRegisters(bool write) override;
    bool AdjustPCIEClock(bool restore, double percent) override;
    bool AdjustCPUClock(bool restore, double percent) override;
    bool Detect() override;
    double GetPCIEClock() override;
    double GetCPUClock() override;
    double GetSrcClock();

protected:
    bool WriteImage() override { return WriteImageOnce(); }
    Ramp CpuSetter(bool restore, int target, bool percentForm, double percent);
    Ramp GfxSetter(bool restore, int target, bool percentForm, double percent);
    Ramp SrcSetter(bool restore, int target);
    Ramp CounterSteps(int from, int to, std::uint8_t enableBit, const std::function<void(int)>& store, const char* who);
    int CpuN() const;
    int CpuM() const;
    int Gfx() const;
    int GfxDivisor() const;
};

// IDTCV166: HT frequency in MHz and graphics PCIe in half-MHz registers.
class CIDTCV166 : public CClockChipWithOutputs {
public:
    explicit CIDTCV166(CSMBUS* smbus);
    bool SetClock(int output, int target, bool restore) override;
    bool GetClock(int output, double* value) override;
    void SyncRegisters(bool write) override;
    double GetSelectedPCIEClock() override { return 100.0; }
    double GetSelectedCPUClock() override { return 200.0; }
    bool AdjustPCIEClock(bool restore, double percent) override;
    bool AdjustCPUClock(bool restore, double percent) override;
    bool Detect() override;
    double GetPCIEClock() override;
    double GetCPUClock() override;

protected:
    bool WriteImage() override { return WriteImageOnce(); }
    bool WriteEnable();
    bool HtSetter(int value);
    bool GfxSetter(int value);
};

// SLG8LP622: frequencies chosen from fixed tables by 5-bit codes; bytes read and written one by one.
class CSLG8LP622 : public CClockChipWithOutputs {
public:
    explicit CSLG8LP622(CSMBUS* smbus);
    bool SetClock(int output, int target, bool restore) override;
    bool GetClock(int output, double* value) override;
    void SyncRegisters(bool write) override;
    bool AdjustPCIEClock(bool, double) override { return false; }
    bool AdjustCPUClock(bool, double) override { return false; }
    bool Detect() override;
    double GetPCIEClock() override;
    double GetCPUClock() override;
    const std::vector<std::uint8_t>& GetPowerOnImage() const { return m_powerOn; }

protected:
    bool WriteImage() override;
    bool ReadImageBytes();
    bool TableSetter(const double* table, std::size_t byte, bool restore, int target);
    // Table and select byte of output 1..3 by its bit of byte 18.
    std::pair<const double*, std::size_t> PcieSource(int output);
    std::vector<std::uint8_t> m_powerOn;
};
