// The memory-controller control of the Tarsa2x GPUs (GDDR6): channel map, geometry, register access,
// memory size detection and address mapping, configuration queries.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chips/tarsa2x/mc/Tarsa21McTuningState.h"
#include "controls/mc/McControl.h"

class CGraphicsDevice;
class CRegControl;
class GDDR6_UMC87;
class CMcPerfMonitorUMC87;
class CMcCounterGroup;
class CTarsa21MicroEngineControl;

// One row of the built-in register list.
struct McRegListEntry {
    std::uint32_t offset; // byte offset (MMREG) or register index (UMCCONFIG, APHY, DPHY)
    std::int32_t type;    // 15 common, 0 per channel, 31 APHY, 47 DPHY, 63 UMCCONFIG
    std::int32_t group;   // 0: no group
    const char* name;
    const char* space; // "MMREG", "UMCCONFIG", "APHY" or "DPHY"
    std::int32_t internal;
};

// A name and register address of the PHY and PLL dumps' scratch list.
struct RegDumpEntry {
    std::string name;
    std::int32_t address;
};

class CTarsa21McControl : public CMcControl {
public:
    // Host data path non-surface base, low and high part (register dword indexes).
    static constexpr std::uint32_t HDP_NONSURFACE_BASE = 0xF60;
    static constexpr std::uint32_t HDP_NONSURFACE_BASE_HI = 0xF62;
    static constexpr std::uint32_t kMaxUmcs = 8;
    static constexpr std::uint32_t kMaxChannels = 16;
    // APB selectors of the A-PHY and D-PHY.
    static constexpr std::uint32_t kAphy = 0xAA;
    static constexpr std::uint32_t kDphy = 0xDD;

    static const McRegListEntry mcreglist[];
    static const std::uint32_t mcreglistRows;

    // The device is not owned and must outlive the control. Reads only the identity and secure state.
    explicit CTarsa21McControl(CGraphicsDevice* device);
    ~CTarsa21McControl() override;
    CTarsa21McControl(const CTarsa21McControl& other);
    CTarsa21McControl& operator=(const CTarsa21McControl&) = delete;

    // Run once by the device's getter. The set-up proper (register control, channel map, geometry and the
    // GDDR6 model) runs at the first operation that needs it, or at EnsureSetUp.
    virtual bool InitMcControl();
    void EnsureSetUp();
    void InitMemoryConfig();
    void ResetChannelState();

    // A copy sharing the GDDR6 model; see m_pPerfMonitor.
    CMcControl* Clone() const override;

    // Register lists and registers.
    bool GetChannel(char* text) override;
    bool SetChannel(std::uint32_t) override { return false; }
    bool ReadReg(std::uint32_t offset, std::uint32_t* value) override;
    bool WriteReg(std::uint32_t offset, std::uint32_t value) override;
    bool RegOffToName(std::uint32_t offset, std::uint32_t type, std::uint32_t length, char* name) override;
    bool RegNameToOff(const char* name, std::uint32_t* offset) override;
    bool GetRegList(std::uint32_t* offsets, std::uint32_t* types, bool all, std::uint32_t* count) override;
    using CMcControl::ReadRegList;
    bool ReadRegList(const std::uint32_t* offsets, const std::uint32_t* types, std::uint32_t flag,
                     std::uint32_t* values, std::uint32_t* count) override;
    bool WriteRegList(const std::uint32_t* offsets, const std::uint32_t* types, const std::uint32_t* values,
                      std::uint32_t* count) override;
    bool ReadRegGroup(std::uint32_t offset, std::uint32_t* offsets, std::uint32_t* types, bool all,
                      std::uint32_t* values, std::uint32_t* count) override;
    bool WriteRegGroup(std::uint32_t offset, std::uint32_t value, std::uint32_t* offsets, std::uint32_t* types,
                       bool all, std::uint32_t* count) override;
    bool RegOffToGroupName(std::uint32_t offset, bool all, char* name) override;
    bool RegGroupNameToOff(const char* name, std::uint32_t* offset, bool all) override;

    // Configuration.
    bool GetConfig(std::uint32_t id, void* value) override;
    bool SetConfig(std::uint32_t id, std::uint32_t value) override;
    static void GetMemoryVendorName(std::uint32_t vendor, char* text);

    // Memory and windows.
    std::uint32_t MEM_Read(std::uint64_t address) override;
    void MEM_Write(std::uint64_t address, std::uint32_t value) override;
    std::uint32_t IODEBUGIND_Read(std::uint32_t) override { return 0; }
    void IODEBUGIND_Write(std::uint32_t, std::uint32_t) override {}
    std::uint32_t ApbPhyCsrRead(std::uint32_t address, std::uint32_t umc, std::uint32_t selector) override;
    void ApbPhyCsrWrite(std::uint32_t address, std::uint32_t value, std::uint32_t umc, std::uint32_t selector) override;
    std::uint32_t SramRead(std::uint32_t address, std::uint32_t umc) override;
    void SramWrite(std::uint32_t address, std::uint32_t value, std::uint32_t umc) override;

    // Size and address mapping.
    std::uint32_t Detect_Memory_Size(int mode) override;
    bool GetChannelNumberFromAddress(std::uint64_t address, std::uint32_t* channel, char* text,
                                     std::uint32_t length) override;
    bool DisplayAddressMapping() override;
    // offset = address - base, base = ((0xF62 & 0xFFFF) << 40 | 0xF60) << 8. An address below the base
    // is refused (false, offset untouched) rather than wrapped.
    bool ConvertMcAddressToFrameBufferOffset(std::uint64_t address, std::uint64_t* offset) override;
    std::uint64_t NormalizeChannelAddress(std::uint64_t address, std::uint64_t orBits, std::uint64_t andMask);
    void InitChannelBitPositions();

    // The AC timing screen ("cl" and "wl" print one prompt); without the clocks it shows 0.00 for both.
    bool DisplayAcParams(const char* selector) override;
    // A timing register of the current DPM state (its copy 64 registers on per state).
    std::uint32_t TimingRegister(std::uint32_t index);
    // Screens not built on this chip yet answer false.
    // The console help: the public lines, and the internal ones when asked.
    bool Help(bool internal) override;
    static const char* const mc_tarsa21_help[];
    static const char* const mc_tarsa21_help_internal[];
    // Every DRAM timing field of the current DPM state's copy, one line each.
    void DumpDramTimings();
    // The settings screen of UMC 0's DRAM options, the PHY settings and the channels' Vref defaults; a
    // non-zero argument adds the option sections and the detailed rows. Always true.
    bool DisplaySettings(std::uint32_t detailed) override;
    // The memory tool's numbered commands: input the 32-bit parameter array, output the text buffer.
    bool MiscFunctions(std::uint32_t command, void* input, void* output) override;
    // Rx/Tx phase dump, training data dump and frame-outlier collection through the outlier collector.
    bool DumpPhasesToLog(std::uint32_t mode);
    bool DumpTrainingData(std::uint32_t mask);
    bool CollectFrameOutliers(std::uint32_t samples);

    // Tiles: one per active UMC.
    std::uint32_t GetMCDTileCount() override
    {
        EnsureSetUp();
        return nActiveUMCs;
    }
    bool IODEBUGIND_Read_Tile(std::uint32_t index, std::uint32_t* value, std::uint32_t umc) override;
    bool IODEBUGIND_Write_Tile(std::uint32_t index, std::uint32_t value, std::uint32_t umc) override;
    bool REG_Read_Tile(std::uint32_t address, std::uint32_t* value, std::uint32_t umc) override;
    bool REG_Write_Tile(std::uint32_t address, std::uint32_t value, std::uint32_t umc) override;
    bool GetMclkDpmState(std::uint32_t* state) override;
    bool GetAsicName(char* name) override;
    bool ApplyPhySetting() override { return MCUcodeTrain(); }

    // Retraining and microcode.
    bool MCUcodeTrain() override;
    bool RetrainAllUmcs();
    bool DummyPStateSwitch();
    // Always true; done = 1 when the function was sent and every active UMC answered it.
    bool Call_McUcode_Function(std::uint32_t function, std::uint32_t* done) override;
    bool OverrideMCUcode(const char* path) override;
    // Writes the 16,384 microcode words to the file; false (nothing sent) when it cannot be opened.
    bool DumpMCUcode(const char* path) override;
    // GDDR6 temperature, monitors, frame-buffer backup and the training-outlier dumps.
    bool ReadGddr6Temperature(std::uint32_t umc, std::uint32_t* value);
    bool Gddr6TemperatureMonitor(std::uint32_t mode);
    bool ClearTrainingCounters();
    static void ClearScreen();
    // Mode 0 save, 1 restore, 2 dump to "mcl0ad.txt", 3 load from it; other modes do nothing (true).
    bool FrameBufferBackup(std::uint32_t mode);
    bool DumpTrainingOutliers();
    bool DumpSamplerOutliers();
    bool DumpPerBitVrefBistOutliers();
    bool RunOutlierMonitor() { return DumpTrainingOutliers(); }
    bool RunSamplerMonitor() { return DumpSamplerOutliers(); }
    bool RunPerBitVrefMonitor() { return DumpPerBitVrefBistOutliers(); }
    // Counters: the switch over the monitor and counter group, the event catalogue, EDC tools, PMG monitor.
    bool UMCFunctions(std::uint32_t id, void* input, void* output) override;
    // Kinds 3 and 4 copy at most 256 bytes, terminator included, into output.
    bool GetPerfCounterInfo(std::uint32_t kind, void* input, void* output) override;
    void AddEventCatalogue();
    void SetupEdcCounters(std::uint32_t layout);
    void ReportEdcCounters(std::uint32_t flags);
    // Training reports (memory-tool commands 77, 63, 90, 88): standard output, active UMCs, always true.
    // Mode 1 shows microseconds, 0 raw counts.
    bool ReportTrainingTime(std::uint32_t mode);
    bool ReportTrainingHistory();
    bool ReportFailedChannels();
    bool ReportTrainingSuccess();
    // The firmware progress step's name into a buffer of at least 22 characters.
    static void GetTrainingStepName(std::uint8_t code, char* text);
    // p[0] the PMG event, p[1] the wait in microseconds.
    void MoniterPMGCounter(const std::uint32_t* p);
    static void GetPmgEventName(std::uint32_t event, char* buffer);
    // Every maximal run of characters of text without a separator, in order.
    static void SplitTokens(const std::string& text, std::vector<std::string>& tokens, const std::string& separators);

    // Shmoo tuning parameters (ids 100 to 166): the two dispatchers and the Vref and strobe families.
    // Get always answers true; Set answers false for a refused value and for ids whose operation failed.
    bool GetShmooParaFunctions(std::uint32_t id, std::uint32_t kind, void* buffer) override;
    bool SetShmooParaFunctions(std::uint32_t id, std::uint32_t kind, void* buffer) override;
    // The captures: write -1 (the restore token) and read the defaults once per control; later calls
    // leave the buffer as it was.
    void GetGPUVref(std::int32_t* buffer);
    void GetDRAMVref(std::int32_t* buffer);
    void GetGPUVrefStrobe(std::int32_t* buffer);
    void GetDRAMVrefStrobe(std::int32_t* buffer);
    void GetGPUPTermStrobe(std::int32_t* buffer);
    void GetGPUDphyDrvPNStrStrobe(std::int32_t* buffer);
    void GetGPUAphyDrvPNStrStrobe(std::int32_t* buffer);
    // GPU Vref: codes are clamped to 0..127 where an offset is added; offset 0 restores the captures.
    void SetAbsoluteGPUVref(std::int32_t value, bool edcOnly);
    void SetGPUVrefOffset(std::int32_t offset);
    void SetGPUEDCVrefOffset(std::int32_t offset);
    void SetAbsoluteGPUVrefPerBit(std::uint32_t index, std::int32_t value);
    void SetAbsoluteGPUVrefPerLane(std::uint32_t laneMask, std::int32_t value);
    void SetGPUVrefOffsetPerBitChannel(std::uint32_t laneMask, std::int32_t offset);
    // DRAM Vref through the GDDR6 model: sums are clamped to 0..95.
    void SetAbsoluteDRAMVref(std::int32_t* value);
    void SetDRAMVrefOffset(std::int32_t offset);
    void SetAbsoluteDRAMVrefPerBit(std::int32_t value);
    void SetAbsoluteDRAMVrefPerBitChannel(std::uint32_t pinMask, std::int32_t value);
    void SetDRAMVrefOffsetPerBitChannel(std::uint32_t pinMask, std::int32_t offset);
    // Strobe settings in UMCCONFIG_47, _38 and _39; -1 restores the capture; a value wider than its
    // field is refused (false, nothing written).
    bool SetAbsoluteGPUVrefStrobe(std::int32_t value);
    bool SetAbsoluteDRAMVrefStrobe(std::int32_t value);
    bool SetGPUPTermStrobe(std::int32_t value);
    bool SetGPUDphyDrvPNStrStrobe(std::int32_t value);
    bool SetGPUAphyDrvPNStrStrobe(std::int32_t value);
    // D-PHY settings (through the D-PHY selector) and DRAM mode-register settings (through the GDDR6
    // model); UMC mask above 254: one broadcast write, else one write per selected present UMC.
    std::uint32_t DphyField(std::uint32_t address, std::uint32_t mask);
    void SetGPUTxEqualizer(std::uint32_t kind, std::int32_t value);
    void SetGPUDriveStrength(std::uint32_t kind, std::int32_t value);
    void SetGPUTermStrength(std::int32_t value);
    void SetTXDEEMPStr(std::int32_t value);
    void SetGPURxEqualizer(std::uint32_t kind, std::int32_t value);
    void SetGPUDFE(std::int32_t value);
    void DisableGPUDFE();
    void SetGPUWCDRRatio(std::int32_t value);
    void SetTXCLKDelay(std::int32_t value);
    // A DRAM setting by its parameter id (116, 117, 119 to 125); the signed ones are mapped to codes.
    void SetDramSetting(std::uint32_t id, std::int32_t value);
    void GetDramSetting(std::uint32_t id, std::int32_t* value);
    static std::uint32_t SignedCode3(std::int32_t value);
    static std::uint32_t SignedCode4(std::int32_t value);
    // The mode-register table of the present UMCs (memory tool command 72).
    void DumpModeRegisters();
    // Strobe delay offsets, UMCCONFIG switches, CDR bandwidths, ZCal offsets and the SDLL code.
    std::uint32_t GetStrobeField(std::uint32_t id);
    void SetStrobeField(std::uint32_t id, std::int32_t value);
    bool SetStrobeWriteOffset(std::int32_t offset);
    bool SetStrobeReadOffset(std::int32_t offset);
    void SetConfigPattern(std::int32_t value);
    void SetConfigSwitch(std::uint32_t bit, std::int32_t value);
    // ids 144, 145, 161, 162; the EDC and BIT forms refuse a value wider than four bits.
    bool SetCdrBandwidth(std::uint32_t id, std::int32_t value);
    // kind 0..3 DQ P, DQ N, CA P, CA N; 4 the termination.
    void GetZcalOffset(std::uint32_t kind, std::int32_t* value);
    void SetZcalOffset(std::uint32_t kind, std::int32_t value);
    // Writes UMCCONFIG_30 and has the microcode take it up; false when a UMC did not confirm in 1 s.
    bool ApplyZcalOffset(std::uint32_t word);
    std::int32_t GetSDLLCode();
    void SetSDLLCode(std::int32_t value);
    bool SetEdcReplay(bool on);
    // Rx/Tx phase tuning: captures of the trained phases, offsets in steps (a change of more than 63
    // steps is refused), restores, SRAM offsets, CDR wrappers and PPT.
    void ReadRxPhase(std::int32_t* value);
    void ReadTxPhase(std::int32_t* value);
    void ReadRxPhaseSram(std::int32_t* value);
    void ReadTxPhaseSram(std::int32_t* value);
    bool SetRxOffset(std::int32_t mode, std::int32_t value);
    bool SetTxOffset(std::int32_t mode, std::int32_t value);
    bool SetRxOffsetEDC(std::int32_t value);
    bool SetRxOffsetPerLane(std::int32_t mask, std::int32_t* value);
    bool SetTxOffsetPerLane(std::int32_t mask, std::int32_t* value);
    bool SetRxOffsetCDR(std::int32_t mode, std::int32_t value);
    bool SetRxOffsetCDRPerLane(std::int32_t mask, std::int32_t* value);
    bool SetTxOffsetCDR(std::int32_t mode, std::int32_t value);
    bool SetTxOffsetCDRPerLane(std::int32_t mask, std::int32_t* value);
    bool SetTxOffsetPPT(std::int32_t value);
    bool SetRxOffsetSram(std::int32_t value);
    bool RestoreRxPhase();
    bool RestoreTxPhase();
    bool IsPPTEnabled();
    bool SetPPTEnable(bool enable);
    void StorePPT();
    bool RestorePPT();
    // Whether the UMCs are in broadcast mode (secure ASIC and SMN 0x906C7A4 = 0x800000FF).
    bool IsUmcBroadcastMode();
    // BIST training-value offsets (SRAM words between forced memory DPM states 0 and 3) and the TXCLK
    // delay per lane; false when refused (no power control, DPM 0 not forced, a Vref byte out of range,
    // a kind above 17 or never saved).
    bool SetRxBISTOffset(std::int32_t value);
    bool SetTxBISTOffset(std::int32_t value);
    bool SetGPUVrefBISTOffset(std::int32_t value);
    bool SetDRAMVrefBISTOffset(std::int32_t value);
    bool SaveTXCLKDelayPerLane(std::uint32_t kind);
    bool SetTXCLKDelayPerLane(std::uint32_t kind, std::int32_t value);
    // The GDDR6 report (clocks and one line per enabled channel) and the MPLL dump ("MPLL_DUMP.log";
    // false with "Cannot create MPLL_DUMP.log" when the file cannot be made).
    void DisplayGDDR6Information();
    bool DumpMPLLRegisters();
    // "PHY_IND_DUMP.txt": the groups of groupMask (bits 0..11) and the fixed block, one column per selected
    // UMC (umcSelector 0xFFFF or more: every active UMC); 1, or 0 with "Cannot create ..." without the file.
    std::int32_t DumpPHYINDRegisters(std::uint32_t groupMask, std::uint32_t umcSelector);
    // "UMC_DUMP.log" from the chip's register-list file; false when the list is missing.
    bool DumpAllUmcRegs();
    // Without a list the three fixed APB dumps, with one "PHY_CSR_DUMP.log"; false when a file is missing.
    bool DumpPHYCSRRegisters(const char* listFile);
    // Asks the security processor to lift the register protection of a secured GPU (a trusted application
    // loaded for one command); true when the protected registers read (or already read) at the end.
    bool UnlockRegisters();
    // The trusted-application image built in, and the micro-engine control that loads it.
    static const std::uint8_t* UnlockImage(std::uint32_t* size);
    virtual CTarsa21MicroEngineControl* TrustedApplicationHost();
    // p[0] APB target, p[1]..p[2] addresses (at most 0xFFFF), p[3] UMC or 0xFFFF; a table on the console.
    bool DumpApbPhyRange(const std::uint32_t* p);
    static double DfsDivider(std::uint32_t control);
    // The UMCs the tuning walks: present ones below the UMC count.
    bool IsTuningUmc(std::uint32_t umc) const { return umc < m_nUmcCount && IsUmcActive(umc); }
    bool IsChannelSelected(std::uint32_t umc, std::uint32_t channel) const
    {
        return (m_nChannelSelectMask >> (2 * umc + channel)) & 1;
    }
    Tarsa21McTuningState m_tuning;

    // The class's own operations after the base's.
    // The configuration window of all UMCs (reads the common copy) and of one UMC.
    virtual std::uint32_t UMCCONFIG_read(std::uint32_t index);
    virtual void UMCCONFIG_write(std::uint32_t index, std::uint32_t value);
    virtual bool UMCCONFIG_read_UMC(std::uint32_t index, std::uint32_t* value, std::uint32_t umc);
    virtual bool UMCCONFIG_write_UMC(std::uint32_t index, std::uint32_t value, std::uint32_t umc);
    std::uint32_t ReadMcSramWord(std::uint32_t index) { return UMCCONFIG_read(index); }
    void WriteMcSramWord(std::uint32_t index, std::uint32_t value) { UMCCONFIG_write(index, value); }

    // Register primitives (a window that cannot be made reads 0 and drops writes).
    std::uint32_t UMCReg_Read(std::uint32_t address);
    void UMCReg_Write(std::uint32_t address, std::uint32_t value);
    std::uint32_t UMCReg_Read_UMC(std::uint32_t address, std::uint32_t umc);
    void UMCReg_Write_UMC(std::uint32_t address, std::uint32_t value, std::uint32_t umc);
    std::uint32_t UMCCHReg_Read(std::uint32_t address);
    void UMCCHReg_Write(std::uint32_t address, std::uint32_t value);
    std::uint32_t UMCCHReg_Read_CH(std::uint32_t address, std::uint32_t channel);
    void UMCCHReg_Write_CH(std::uint32_t address, std::uint32_t value, std::uint32_t channel);

    // Channel map and small queries.
    void GetCurrentChannelSetting();
    bool IsUmcActive(std::uint32_t umc) const { return umc < kMaxUmcs && bActiveUMCList[umc] != 0; }
    std::uint32_t ReadVbiosDword(std::uint32_t offset);
    bool GetMcUcodeVersion(std::uint32_t* version, char* text);

    // Helpers of the screens and dumps.
    static std::string PadRight(const std::string& text, std::size_t width);
    static std::string PadStreamText(const std::stringstream& stream, std::int32_t width);
    static std::uint32_t GrayToBinary(std::uint32_t value);
    static std::uint32_t GrayToBinaryBytes(std::uint32_t value);
    static std::uint32_t ByteRange(std::uint32_t value, std::uint32_t min, std::uint32_t max);
    std::uint32_t GetMinMaxByte(std::uint32_t value, std::uint32_t min, std::uint32_t max)
    {
        return ByteRange(value, min, max);
    }

    // The size of one channel in MB from the geometry.
    std::uint64_t ChannelSizeMB() const;

    // Read by tests and the other memory Parts.
    std::uint32_t m_nMaxMemorySizeMB = 32768;
    std::uint32_t m_nMcRegListCount = 123;
    std::uint32_t m_nMcRegGroupCount = 1;
    std::uint32_t m_nChannelBits = 0;
    std::uint32_t m_nRowBitsHi = 0, m_nRowBitsLo = 0, m_nColBits = 0, m_nBankBits = 0, m_nExtraAddrBits = 0;
    std::uint32_t m_nVbiosMemValueA = 0, m_nVbiosMemValueB = 0;
    char m_szMemoryType[6] = "GDDR6";
    std::uint32_t m_nMclk = 0, m_nSclk = 0;
    std::uint32_t nActiveUMCs = 0;
    std::uint32_t m_nUmcCount = 8;
    std::uint32_t nTotalActiveChannels = 0;
    std::uint32_t m_nActiveCount2 = 0;
    std::uint32_t ChannelList[kMaxChannels];
    std::uint8_t m_aChannelFlags[kMaxChannels] = {};
    std::int8_t m_aChannelBitPos[5] = {};
    bool m_bChannelBitPosRead = false;
    std::int8_t m_aBankBitPos[5] = {};
    std::int8_t m_aColBitPos[8] = {};
    std::int8_t m_aRowBitPos0[16] = {}, m_aRowBitPos1[16] = {};
    std::uint8_t bActiveUMCList[kMaxUmcs] = {};
    // Words saved by the memory tests, sized for each run.
    std::vector<std::uint32_t> m_aMemBackup;
    std::int32_t m_rxOffset = 0, m_txOffset = 0;
    std::uint32_t m_nSavedSettingsFlags = 0;
    std::uint32_t m_nTempLimit = 100, m_nTempMonIntervalMs = 500, m_nTempMonDurationS = 0;
    std::uint32_t m_nOutlierIntervalMs = 200, m_nOutlierDurationS = 0, m_nOutlierThreshold = 5;
    std::uint32_t m_nOutlierPstateStart = 3, m_nOutlierPstateEnd = 0;
    bool m_bDummyPStateSwitch = false;
    std::uint32_t m_nUmcSelectMask = 0xFFFF;
    std::uint32_t m_nChannelSelectMask = 0xFFFF;
    bool m_aToolOptions[3] = {false, false, false};
    bool m_bEventCatalogueAdded = false;
    std::vector<std::uint32_t> m_vUcodeEntries;
    std::vector<std::uint32_t> m_aChannelSwizzle;
    std::vector<RegDumpEntry> m_RegDumpList;
    CRegControl* m_pRegControl = nullptr;
    // Shared by a control and its clones; freed once with the last of them.
    std::shared_ptr<GDDR6_UMC87> m_pGddr6;
    // The performance monitor reads this control's bActiveUMCList at every use, so a copy gets its own
    // monitor (with the same events) bound to the copy's flags.
    std::shared_ptr<CMcPerfMonitorUMC87> m_pPerfMonitor;
    // Shared by a control and its copies; reset before it is freed.
    std::shared_ptr<CMcCounterGroup> m_pCounterGroup;
    bool m_bSecureAsic = false;
    bool m_bSetUpPending = false;
    bool m_bFrameBufferSaved = false;

protected:
    // The register-access sequence of a kind and instance, or null.
    class CRegAccessSeq* Sequence(std::uint32_t kind, std::uint32_t instance);
    const McRegListEntry* FindRow(std::uint32_t offset) const;
    const McRegListEntry* FindRow(std::uint32_t offset, std::uint32_t type) const;
    std::uint32_t ReadRow(const McRegListEntry& row);
    void WriteRow(const McRegListEntry& row, std::uint32_t value);
    std::uint32_t ChannelCopyIndex(const McRegListEntry& row);
    void ChannelBits(std::uint32_t index, std::uint64_t& orBits, std::uint64_t& andMask) const;
    void Wait(std::uint32_t microseconds);
    // The loop the three outlier dumps share; kind 0 training, 1 sampler, 2 per-bit Vref.
    bool RunOutlierDump(const char* operation, const char* fileName, int kind);
    // Reads a UMC's mailbox response until it shows `expected`: 100 reads 10 ms apart; false with an Error
    // line naming the UMC when it never does.
    bool WaitForResponse(std::uint32_t umc, std::uint32_t expected, const char* operation);

    CGraphicsDevice* m_pGraphicsDevice;
};
