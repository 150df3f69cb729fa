// GDDR6 device models: mode registers as a UMC keeps them per memory DPM state, and mode-register-set
// commands through the UMC command register (UMC 8.7 and 8.10 forms).
#pragma once

#include <cstdint>
#include <string>

class CDevice;
class CRegControl;
class CRegAccessSeq;

class GDDR6 {
public:
    // Entries of the register table (UMC 0 dword indexes).
    enum Entry : unsigned {
        kDpmState = 0,
        kBlock1 = 1, // MR0 on UMC 8.7
        kBlock2 = 2,
        kBlock3 = 3,
        kBlock4 = 4,
        kBlock5 = 5,
        kBlock6 = 6,
        kBlock7 = 7,
        kBlock8 = 8,
        kCommandMode = 9,
        kCommand = 10,
        kCommandState = 11,
        kByteRemap = 12,
        kBitRemap0 = 13,
        kRegisterCount = 16,
    };
    // Access kinds of the register control: one UMC, one channel.
    static constexpr std::uint32_t kUmcAccess = 5;
    static constexpr std::uint32_t kChannelAccess = 6;
    // Reads of the command-mode register while waiting for the ready value.
    static constexpr unsigned kReadyPolls = 200;

    // table: 16 register numbers (copied). Neither the device nor the register control is owned.
    GDDR6(CDevice* device, CRegControl* regControl, const std::uint32_t* table, std::uint32_t umcCount);
    virtual ~GDDR6() = default;

    // MR0..MR11 as the UMC holds it for the current DPM state (16 bits); false for an unknown MR, a
    // missing window or a failed read.
    virtual bool ReadModeRegister(std::uint32_t mr, std::uint32_t* value, std::uint8_t umc);
    // Sends the words in order, the last marked; the command-mode register is left as found. False
    // without the window or when the UMC never reports ready (nothing sent).
    virtual bool SendUmcCommands(std::uint32_t count, const std::uint32_t* words, std::uint8_t umc);
    // One DRAM setting (kinds 0..10) on channel 0 (A), 1 (B) or 2 (both). A value wider than its field
    // is refused; kinds 3..10 fail without sending when the current mode register cannot be read.
    virtual bool SetDramParameter(std::uint32_t kind, std::uint32_t lane, std::uint32_t channel, std::uint32_t value,
                                  std::uint8_t umc);
    // Unsigned setting of kinds 0, 1, 2, 3, 4, 9, 11, 12; false on a failed read.
    virtual bool GetDramParameter(std::uint32_t kind, std::uint32_t* value, std::uint8_t umc);
    virtual bool GetVddRange(float* volts, std::uint8_t umc);
    // Option flags 0..26; false for another flag or a failed read (output false).
    virtual bool GetModeFlag(std::uint32_t flag, bool* set, std::uint8_t umc);
    virtual bool GetEdcHoldPattern(std::uint8_t* pattern, std::uint8_t umc);
    // 32, 128, 16 ms, or -1 for temperature-controlled.
    virtual bool GetSelfRefreshPeriod(std::int32_t* milliseconds, std::uint8_t umc);
    virtual bool GetDriveStrength(std::uint32_t* code, std::uint8_t umc);
    // Signed setting of kinds 3, 4, 6, 7 (3-bit) and 10 (4-bit, 0 when bits 2:0 are zero).
    virtual bool GetSignedDramParameter(std::uint32_t kind, std::int32_t* value, std::uint8_t umc);
    // A query no caller uses; always false.
    virtual bool ReservedQuery() { return false; }
    // The process's command log; false when it cannot be opened (also when already open).
    virtual bool OpenCommandLog(const std::string& path);
    // The DRAM pin addresses (at most two) a GPU lane of a channel drives; false when none.
    virtual bool GetDramPinAddresses(std::uint32_t kind, std::uint32_t lane, std::uint8_t channel,
                                     std::uint32_t* count, std::uint8_t* addresses);

    // The label the settings display shows for a flag; empty for an unknown flag.
    static const char* ModeFlagLabel(std::uint32_t flag);
    // Closes the command log (tests).
    static void ResetCommandLogForTests();

protected:
    CRegAccessSeq* window(std::uint32_t kind, std::uint8_t instance) const;
    bool read(CRegAccessSeq* seq, std::uint32_t reg, std::uint32_t& value) const;
    void write(CRegAccessSeq* seq, std::uint32_t reg, std::uint32_t value) const;
    void delay() const;
    static void log(const std::string& line);
    // Command-word layout of the model version.
    virtual std::uint32_t CommandModeValue() const { return 0x80003; }
    virtual bool IsReady(std::uint32_t commandMode) const { return ((commandMode >> 4) & 0xF) == 3; }
    virtual std::uint32_t LastBit() const { return 1u << 24; }
    virtual std::uint32_t ChannelSelect(std::uint32_t channel) const; // 0 A, 1 B, else both
    virtual void LogPinCommand(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    // Builds and sends a read-modify-write of a whole-field setting.
    bool SetFieldParameter(std::uint32_t kind, std::uint32_t channel, std::uint32_t value, std::uint8_t umc);
    bool SetPinParameter(std::uint32_t kind, std::uint32_t lane, std::uint32_t channel, std::uint32_t value,
                         std::uint8_t umc);

    CDevice* m_pDevice;
    std::uint32_t m_aRegs[kRegisterCount];
    std::uint32_t m_nUmcCount;
    CRegControl* m_pRegControl;
};

// UMC 8.7: MR0, MR3, MR4 and MR8 per DPM state at register + 64 * state; pins addressed directly.
class GDDR6_UMC87 : public GDDR6 {
public:
    using GDDR6::GDDR6;
    bool GetDramPinAddresses(std::uint32_t kind, std::uint32_t lane, std::uint8_t channel, std::uint32_t* count,
                             std::uint8_t* addresses) override;
};

// UMC 8.10: block k holds MR(2k-2) low and MR(2k-1) high, per DPM state at block + 8 * state.
class GDDR6_UMC810 : public GDDR6 {
public:
    GDDR6_UMC810(CDevice* device, CRegControl* regControl, const std::uint32_t* table, std::uint32_t umcCount);
    bool ReadModeRegister(std::uint32_t mr, std::uint32_t* value, std::uint8_t umc) override;
    bool SendUmcCommands(std::uint32_t count, const std::uint32_t* words, std::uint8_t umc) override;
    bool SetDramParameter(std::uint32_t kind, std::uint32_t lane, std::uint32_t channel, std::uint32_t value,
                          std::uint8_t umc) override;
    bool GetDramPinAddresses(std::uint32_t kind, std::uint32_t lane, std::uint8_t channel, std::uint32_t* count,
                             std::uint8_t* addresses) override;

protected:
    std::uint32_t CommandModeValue() const override { return 0x8000003; }
    bool IsReady(std::uint32_t commandMode) const override { return ((commandMode >> 8) & 3) == 3; }
    std::uint32_t LastBit() const override { return 1u << 23; }
    std::uint32_t ChannelSelect(std::uint32_t channel) const override;
    void LogPinCommand(std::uint32_t channel, std::uint32_t indexInChannel, std::uint32_t base, std::uint32_t index,
                       std::uint32_t word) override;

    std::uint32_t m_aRegs810[kRegisterCount];
};
