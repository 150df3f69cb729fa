// The memory-controller control interface every chip family's memory controller derives from.
#pragma once

#include <cstdint>
#include <string>

class CDevice;

// The slots are in their fixed order; pure ones are provided by every family, the others answer
// "not supported" (false, 0 or nothing done) unless a family overrides them.
class CMcControl {
public:
    explicit CMcControl(CDevice* device) : m_pDevice(device) {}
    // Reached from the CPU side of an accelerator: that side's device only; the derived class keeps its own.
    struct AuxDevice {
        CDevice* device;
    };
    explicit CMcControl(AuxDevice aux) : m_pAuxDevice(aux.device) {}
    CMcControl(const CMcControl&) = default;
    CMcControl& operator=(const CMcControl&) = default;

    virtual CMcControl* Clone() const = 0;
    virtual ~CMcControl() = default;
    virtual bool GetChannel(char* text) = 0;
    virtual bool SetChannel(std::uint32_t channel) = 0;
    virtual bool ReadReg(std::uint32_t offset, std::uint32_t* value) = 0;
    virtual bool WriteReg(std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool RegOffToName(std::uint32_t offset, std::uint32_t type, std::uint32_t length, char* name) = 0;
    virtual bool RegNameToOff(const char* name, std::uint32_t* offset) = 0;
    virtual bool GetRegList(std::uint32_t* offsets, std::uint32_t* types, bool all, std::uint32_t* count) = 0;
    virtual bool ReadRegList(const std::uint32_t* offsets, const std::uint32_t* types, std::uint32_t flag,
                             std::uint32_t* values, std::uint32_t* count) = 0;
    virtual bool ReadRegList(const std::uint32_t*, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                             std::uint32_t*, void*, std::uint32_t, std::uint32_t)
    {
        return false;
    }
    virtual bool WriteRegList(const std::uint32_t* offsets, const std::uint32_t* types, const std::uint32_t* values,
                              std::uint32_t* count) = 0;
    virtual bool ReadRegGroup(std::uint32_t offset, std::uint32_t* offsets, std::uint32_t* types, bool all,
                              std::uint32_t* values, std::uint32_t* count) = 0;
    virtual bool WriteRegGroup(std::uint32_t offset, std::uint32_t value, std::uint32_t* offsets, std::uint32_t* types,
                               bool all, std::uint32_t* count) = 0;
    virtual bool RegOffToGroupName(std::uint32_t offset, bool all, char* name) = 0;
    virtual bool RegGroupNameToOff(const char* name, std::uint32_t* offset, bool all) = 0;
    // value points to a u32 or, for the text configurations, to a character buffer.
    virtual bool GetConfig(std::uint32_t id, void* value) = 0;
    virtual bool SetConfig(std::uint32_t id, std::uint32_t value) = 0;
    virtual std::uint32_t MEM_Read(std::uint64_t address) = 0;
    virtual void MEM_Write(std::uint64_t address, std::uint32_t value) = 0;
    virtual std::uint32_t IODEBUGIND_Read(std::uint32_t address) = 0;
    virtual void IODEBUGIND_Write(std::uint32_t address, std::uint32_t value) = 0;
    virtual std::uint32_t ApbPhyCsrRead(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
    virtual void ApbPhyCsrWrite(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    virtual std::uint32_t SramRead(std::uint32_t, std::uint32_t) { return 0; }
    virtual void SramWrite(std::uint32_t, std::uint32_t, std::uint32_t) {}
    // Size in MB.
    virtual std::uint32_t Detect_Memory_Size(int mode) = 0;
    virtual bool Help(bool internal) = 0;
    virtual bool DisplaySettings(std::uint32_t argument) = 0;
    virtual bool DisplayAcParams(const char* selector) = 0;
    virtual bool UpdateAcParams(std::uint32_t, std::uint32_t) { return false; }
    virtual bool Gddr5Functions(std::uint32_t, void*, std::uint32_t) { return false; }
    virtual bool MiscFunctions(std::uint32_t command, void* input, void* output) = 0;
    virtual bool HBMFunctions(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool UMCFunctions(std::uint32_t, void*, void*) { return false; }
    virtual void SaveMCTileConfig() {}
    virtual void RestoreMCTileConfig() {}
    virtual std::uint32_t GetMCDTileCount() { return 0; }
    virtual void SelectMCDTile(std::uint32_t) {}
    virtual bool IsMCDTileEnabled(std::uint32_t) { return true; }
    virtual bool IODEBUGIND_Read_Tile(std::uint32_t, std::uint32_t*, std::uint32_t) { return false; }
    virtual bool IODEBUGIND_Write_Tile(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool REG_Read_Tile(std::uint32_t, std::uint32_t*, std::uint32_t) { return false; }
    virtual bool REG_Write_Tile(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetAdj(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetAdj(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetWdly(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                         std::uint32_t)
    {
        return false;
    }
    virtual bool SetWdly(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                         std::uint32_t)
    {
        return false;
    }
    virtual bool GetTRxoffset(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetTRxoffset(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetAutocal(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetAutocal(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetRcvdc(std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetRcvdc(std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetDrvdc(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetDrvdc(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetDrv(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetDrv(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetStr(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetStr(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetTerm(std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetTerm(std::uint32_t, std::uint32_t) { return false; }
    // A slot no family provides and nothing calls; kept so the order matches.
    virtual bool ReservedSlotA() { return false; }
    virtual bool DecodeDrv(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool DecodeTerm(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SyncMclkYclk() { return false; }
    virtual bool ResetAsicDll() { return false; }
    virtual bool GetVrefInt(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetVref(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool GetGECC(std::uint32_t*) { return false; }
    virtual bool SetGECC(std::uint32_t) { return false; }
    virtual bool MemoryCopyDMA(std::uint64_t, std::uint32_t, std::uint64_t, std::uint32_t) { return false; }
    virtual bool GetChannelNumberFromAddress(std::uint64_t, std::uint32_t*, char*, std::uint32_t) { return false; }
    virtual void ReservedSlotB() {}
    // Retrains the memory through the memory-controller microcode.
    virtual bool MCUcodeTrain() { return false; }
    virtual void ReservedSlotC() {}
    virtual void ReservedSlotD() {}
    virtual bool GetMclkDpmState(std::uint32_t*) { return false; }
    virtual bool SetWriteDly(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::uint32_t, std::uint32_t)
    {
        return false;
    }
    virtual bool GetReadDly(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetReadDly(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool StartEDCMonitor(std::uint32_t) { return false; }
    virtual bool StartEDCMonitor(std::uint32_t, std::uint32_t) { return false; }
    virtual bool ReservedSlotE() { return false; }
    virtual bool GetAsicName(char*) { return false; }
    virtual bool GetMCLKPLLSpreadSpectrumStatus(std::uint32_t*) { return false; }
    virtual bool SetMCLKPLLSpreadSpectrumStatus(std::uint32_t) { return false; }
    // Answers "supported" so that callers without spread-spectrum control proceed.
    virtual bool IfSupport_SetMCLKPLLSpreadSpectrum(std::uint32_t* supported)
    {
        if (supported)
            *supported = 1;
        return true;
    }
    virtual bool GetMCLKPLLSpreadSpectrum(std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetMCLKPLLSpreadSpectrum(std::uint32_t, double) { return false; }
    virtual bool IsHbmChannelEnabled(std::uint32_t, std::uint32_t*) { return false; }
    virtual bool ReadHBMDeviceTemperature(std::uint32_t, std::uint32_t*) { return false; }
    virtual bool UpdateHBMEfuses(std::uint32_t, std::uint32_t) { return false; }
    virtual bool DisplayAddressMapping() { return false; }
    virtual bool Get_HBM_DeviceInfo(std::uint32_t, void*) { return false; }
    virtual bool Get_HBM_TemperatureCodeLUT(std::uint32_t, void*) { return false; }
    virtual bool HBM_BIST_Test(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool DFT_BIST_Test(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool Start_GECC_Error_Monitor() { return false; }
    virtual bool Read_GECC_Err_Counter(void*) { return false; }
    virtual bool Inject_GECC_Error(std::uint32_t) { return false; }
    virtual bool Call_McUcode_Function(std::uint32_t, std::uint32_t*) { return false; }
    virtual bool TrainingDebugFunctionType4(std::uint32_t, std::uint32_t) { return false; }
    virtual bool TrainingDebugFunctionType3(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    virtual bool TrainingDebugFunctionType2(std::uint32_t) { return false; }
    virtual bool TrainingDebugFunctionType0(std::uint32_t) { return false; }
    virtual bool TrainingDebugFunctionType1(std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetShmooParaFunctions(std::uint32_t, std::uint32_t, void*) { return false; }
    // (parameter id, kind, the caller's 32-bit buffer), as the Set form.
    virtual bool GetShmooParaFunctions(std::uint32_t, std::uint32_t, void*) { return false; }
    virtual bool ApplyPhySetting() { return false; }
    // Loads replacement memory-controller microcode from the word file at the path; dumps it to a file.
    virtual bool OverrideMCUcode(const char*) { return false; }
    virtual bool DumpMCUcode(const char*) { return false; }
    // The frame-buffer offset of a memory-controller address; false with the offset untouched when the
    // chip cannot convert it.
    virtual bool ConvertMcAddressToFrameBufferOffset(std::uint64_t, std::uint64_t*) { return false; }
    virtual bool ReservedSlotF() { return false; }
    virtual bool RemapHDPAperture() { return false; }
    virtual bool RestoreHDPAperture() { return false; }
    virtual bool IsHbmController() { return false; }
    virtual bool GetPerfCounterInfo(std::uint32_t, void*, void*) { return false; }
    virtual std::uint32_t GetDefaultUMCAddressSize() { return 0; }
    virtual bool GetReserveRegionDetails(void*, void*) { return false; }
    virtual bool RunMemoryTestCommand(std::uint32_t, void*, std::uint32_t, void*) { return false; }
    // The part number of a GDDR5 device by vendor id, revision id (low byte) and density in Mbit; empty
    // when no row matches.
    virtual std::string GetDramPartNumber(std::uint8_t vendor, std::uint8_t revision, std::uint32_t densityMbit);
    // A raw temperature reading of the part as text ("90'C", "<45'C"); empty for a part or code without
    // a reading. source 1 takes the code from bits 24 and up. appendRaw adds " Raw temp value:" and the
    // raw value in eight hexadecimal digits.
    virtual std::string GetDramTemperatureText(const std::string& part, std::uint32_t raw, int source, bool appendRaw);
    // True when the key waiting on standard input is Escape; never waits, consumes any other key, and
    // leaves standard input in canonical mode with echo.
    virtual bool IsEscapePressed();
    // The virtual console in graphics or text mode; false when it cannot be opened or switched.
    virtual bool SetConsoleGraphicsMode();
    virtual bool SetConsoleTextMode();
    // The second miscellaneous entry (command, input, argument, output).
    virtual bool MiscFunctionsEx(std::uint32_t, void*, std::uint32_t, void*) { return false; }
    // Whether the memory is named a high-bandwidth cache.
    virtual bool IfNamedHighBandwidthCache() { return false; }

    // A memory-controller status query (0 microcode version text, 6 scrambling, 11 LPT mode, 12 LPT, 13
    // stutter, 15 dynamic CKE, 16 YClk gating, 17 DRAM self-refresh): false when the chip does not answer it.
    virtual bool GetMcStatus(std::uint32_t, std::uint32_t&, std::string&) { return false; }
protected:
    CDevice* m_pDevice = nullptr;
    CDevice* m_pAuxDevice = nullptr;
};
