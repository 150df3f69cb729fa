// The PCIe controls of the Vessar and Wyndral SoCs: the virtual lane table of their E16, C10 and C20 PHY
// lanes, PHY register access over the die's SMN, the lane power-state check, the PCIe endpoint behind a
// lane, receiver and transmitter equalisation read-outs, dumps and poll, and the eye-diagram flow with
// the E16 and C20 eye collections. C10 lanes are handed to the C10 PHY control.
#pragma once

#include "chips/tolmira/VSRC10PHYControl.h"
#include "controls/PCIEControl.h"
#include "controls/PhyEyeScan.h"
#include "controls/phyeye/PhyEyeParser.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class CCPUDevice;
class CTolmiraDieDevice;
struct VirtLinkDef;
struct RxEqRecord;

// The endpoint behind a PCIe lane's root port.
struct EndpointRecord {
    std::int32_t portBus = 0, portDevice = 0, portFunction = 0, portVendorId = 0, portDeviceId = 0;
    std::int32_t epBus = 0, epDevice = 0, epFunction = 0, epVendorId = 0, epDeviceId = 0;
    char vendorClass[256] = {};
};

class CVSRPCIEControl : public CPCIEControl {
public:
    // Selections hold at most this many lanes; the name and lane arrays have one entry more for "LAST".
    static constexpr std::size_t kMaxLanes = 36;
    static constexpr std::size_t NAME_CAPACITY = 128;
    // File prefixes and suffixes longer than this are refused, so the file names fit 256 bytes.
    static constexpr std::size_t MAX_AFFIX = 63;
    static constexpr std::size_t STATUS_TEXT_CAPACITY = 256;
    static constexpr std::uint32_t PORT_CONTROL_CNTR0_DATA = 0x16D80130;
    // Word counts of one lane's collection record, by buffer (E16 and C10 lanes).
    static constexpr std::size_t E16_RECORD_WORDS1 = 3 + 256 * 71;
    static constexpr std::size_t E16_RECORD_WORDS2 = 256 * 71 + 20;
    static constexpr std::size_t C10_RECORD_WORDS1 = 3 + 2 * 256 * 84;
    static constexpr std::size_t C10_RECORD_WORDS2 = 2 * 256 * 84 + 20;
    // How long an equalisation poll runs at most before it reports a time-out (default).
    static constexpr std::uint64_t kDefaultPollLimitMs = 3600ull * 1000ull;

    explicit CVSRPCIEControl(CCPUDevice* device);
    ~CVSRPCIEControl() override;

    std::uint32_t PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane) override;
    std::uint32_t PCIESetControl(std::uint32_t id, std::uint32_t value, std::uint32_t extra) override;
    std::uint32_t PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text) override;
    // The C10 parse for a C10 lane, nothing for a C20 lane (the plotter draws those), the E16 parse for
    // any other and for lane -1. Buffer lengths of 0 take the sizes of the lane's collection record.
    std::uint32_t parse_phy_eye_image_from_buffer(const EyeParseArgs& args) override;
    // The parser's generic label operation when the first selected lane is C10, else the E16 one.
    std::uint32_t GetEyeImage(const EyeImageOut& out) override;
    // SMN word at byte address index x 4.
    std::uint32_t ReadReg32(std::uint32_t index) override;
    void WriteReg32(std::uint32_t index, std::uint32_t value) override;
    std::uint32_t SmnReadDword(std::uint32_t index) { return ReadReg32(index); }
    void SmnWriteDword(std::uint32_t index, std::uint32_t value) { WriteReg32(index, value); }
    // The equalisation poll (interval in ms, 64-bit lane mask): true when ended by Esc; false after the
    // poll time limit or when standard input fails (Error line).
    std::uint32_t AuxOperationG(std::uint32_t interval, std::uint64_t mask) override;
    virtual bool PollEqualization(std::uint32_t interval, std::uint64_t mask);

    // PHY registers.
    std::uint32_t E16RegRead(std::uint32_t base, std::uint32_t r, std::uint32_t width);
    void E16RegWrite(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t value);
    void E16RegUpdate(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t andMask,
                      std::uint32_t orValue);
    std::uint32_t C20RegRead(std::uint32_t base, std::uint32_t b, std::uint32_t width);
    void C20RegWrite(std::uint32_t base, std::uint32_t b, std::uint32_t width, std::uint32_t value);
    std::uint32_t ReadLaneRegister(std::uint32_t row, std::uint32_t offset);

    bool PrintVirtualLanes();
    bool GetTXTrainingSettings(std::uint32_t* out, std::uint32_t lane);
    // The lane's receiver equalisation as text into a buffer of `capacity` bytes.
    virtual bool GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane);
    void GetPCIePortBDF(std::uint32_t lane);
    void SelectUsbCdpPort(std::uint32_t lane);

    // Equalisation read-outs (VSRPCIEControlEq.cpp). Records get words 0..9 and the PHY code in word 19.
    std::int32_t E16rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file, std::int32_t* record);
    std::int32_t C20rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file, std::int32_t* record);
    bool DumpTxEq();
    bool DumpRxEq();
    std::string getFileNamewithTime(const std::string& prefix, const std::string& suffix);
    std::string GetTimeStamp();
    bool IsEscapePressed();
    void SetPollTimeLimit(std::uint64_t ms) { m_pollLimitMs = ms; }
    // De-emphasis and pre-shoot in decibels from cursor C and side coefficients A and B.
    static void Decibels(float c, float a, float b, float& deEmphasis, float& preShoot);

    // Eye-diagram flow (VSRPCIEControlEye.cpp).
    bool GetRXEyeStart();
    bool FindLastLaneName();
    // The E16 collection of the selected lanes into a buffer of `records` lane records.
    bool GetRXEyeCollect(std::int32_t* buffer, std::size_t records);
    int e16_rx_data_eye_collect(std::int32_t* buffer, std::size_t records);
    // The C20 collection of the selected lanes into `records` records of CPhyEyeScan::kC20RecordWords;
    // each recorded lane's CSV goes to the plotter.
    int c20_rx_data_eye_collect(std::int32_t* buffer, std::size_t records);
    bool PlotEyeDiagram(const std::string& rawFile, std::int32_t berTarget, std::int32_t xStart, std::int32_t xStop,
                        std::int32_t xStep, float yStepmV, std::int32_t yStart, std::int32_t yStop, std::int32_t yStep,
                        std::int32_t phsStep, std::int32_t phsStepsPmix);
    static void TransposeEyeData(std::vector<std::vector<double>>& rows);

    // State for callers and tests.
    CPhyEyeScan& GetEyeScan() { return m_eyeScan; }
    CPhyEyeParser* GetEyeParser() { return m_pEyeParser.get(); }
    CVSRC10PHYControl* GetC10PhyControl() { return m_pC10PhyControl.get(); }
    std::uint32_t GetRowCount() const { return m_rowCount; }
    const VirtLinkDef& Row(std::uint32_t lane) const;
    std::int32_t GetSelectionSize() const { return m_lanes_num_size; }
    std::uint32_t GetSelectedLane(std::size_t i) const { return i < m_laneSlots ? m_lanes_num[i] : 0; }
    const char* GetSelectedName(std::size_t i) const { return i < m_laneSlots ? m_laneNames[i].data() : ""; }
    std::uint32_t GetSelectedBase(std::size_t i) const { return i < m_laneSlots ? m_baseaddrs[i] : 0; }
    std::uint32_t GetSelectedPhyLane(std::size_t i) const { return i < m_laneSlots ? m_lanes[i] : 0; }
    bool IsSelectedLaneValid(std::size_t i) const { return i < m_laneSlots && m_laneValid[i]; }
    std::int32_t GetNameCount() const { return m_nameCount; }
    std::int32_t GetLoopCount() const { return m_phy_eye_diagram_loopnum; }
    const std::string& GetFilePrefix() const { return m_filePrefix; }
    const std::string& GetFileSuffix() const { return m_fileSuffix; }
    bool GetDumpFiles() const { return m_bDumpFiles; }
    bool IsE16LaneSelected() const { return m_bE16LaneSelected; }
    bool IsC10LaneSelected() const { return m_bC10LaneSelected; }
    const EndpointRecord& GetEndpoint(std::uint32_t lane) const { return m_epRecords[lane < m_laneSlots ? lane : 0]; }
    std::int32_t GetEyeColumns() const { return m_eyeColumns; }

protected:
    // The lane table and the limits that differ between the SoCs.
    struct Layout {
        const VirtLinkDef* table;
        std::uint32_t rows;
        std::uint32_t maxSelection;
        const char* className;
    };
    CVSRPCIEControl(CCPUDevice* device, const Layout& layout, std::unique_ptr<CVSRC10PHYControl> c10);
    bool InTable(std::uint32_t lane) const { return lane < m_rowCount; }
    bool IsC10Lane(std::uint32_t lane) const;
    bool IsC20Lane(std::uint32_t lane) const;
    bool SelectLanes(const std::int32_t* words);
    virtual bool LaneValid(std::uint32_t lane, std::uint32_t* out);
    // The die's margin control of this SoC (null without one).
    virtual class CVSRPCIMarginControl* MarginControl();
    bool GetStatusText(std::uint32_t id, char* text, std::size_t capacity, std::uint32_t lane);
    std::ofstream OpenCsv(const std::string& name, const char* header);
    void ReadRxEq(std::uint32_t row, std::int32_t* record);
    // Fills the record's words 0..9 and PHY code; writes the ".RXEQ" side file when dumps are on.
    void KeepRxEq(const std::int32_t* fields, const char* file, std::int32_t* record);

    CCPUDevice* m_pCpuDevice;
    Layout m_layout;
    std::size_t m_laneSlots;
    bool m_bDumpFiles = false;
    std::string m_filePrefix;
    std::string m_fileSuffix;
    std::unique_ptr<CPhyEyeParser> m_pEyeParser;
    std::vector<std::uint32_t> m_lanes_num;
    std::int32_t m_lanes_num_size = 0;
    std::vector<std::array<char, NAME_CAPACITY>> m_laneNames;
    std::vector<std::uint32_t> m_baseaddrs;
    std::vector<std::uint32_t> m_lanes;
    std::vector<std::uint8_t> m_laneValid;
    std::int32_t m_nameCount = 0;
    std::int32_t m_phy_eye_diagram_loopnum = 1;
    std::int32_t m_eyeColumns = 71;
    const VirtLinkDef* virtlinkdef;
    std::uint32_t m_rowCount;
    std::unique_ptr<CVSRC10PHYControl> m_pC10PhyControl;
    bool m_bE16LaneSelected = false;
    bool m_bC10LaneSelected = false;
    bool m_bSelectionMixed = false; // the last selection was refused for mixing E16 and C10 lanes
    CTolmiraDieDevice* m_pDieDevice = nullptr;
    std::vector<EndpointRecord> m_epRecords;
    std::uint64_t m_pollLimitMs = kDefaultPollLimitMs;

private:
    struct SmnPort : IPhySmnPort {
        explicit SmnPort(CVSRPCIEControl& control) : m_control(control) {}
        std::uint32_t SmnReadDword(std::uint32_t index) override { return m_control.ReadReg32(index); }
        void SmnWriteDword(std::uint32_t index, std::uint32_t value) override { m_control.WriteReg32(index, value); }
        CVSRPCIEControl& m_control;
    };
    SmnPort m_smnPort{*this};
    CPhyEyeScan m_eyeScan{m_smnPort};
};

// The Wyndral control: the Vessar control on the Wyndral lane table (E16 and C10 lanes, no C20 PHY, no
// SATA range, no dumps or poll).
class CWDLPCIEControl : public CVSRPCIEControl {
public:
    explicit CWDLPCIEControl(CCPUDevice* device);
    std::uint32_t PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane) override;
    std::uint32_t PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text) override;
    std::uint32_t parse_phy_eye_image_from_buffer(const EyeParseArgs& args) override;
    std::uint32_t AuxOperationG(std::uint32_t interval, std::uint64_t mask) override
    {
        return CPCIEControl::AuxOperationG(interval, mask);
    }
    bool PollEqualization(std::uint32_t, std::uint64_t) override { return false; }
    bool GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane) override;

protected:
    bool LaneValid(std::uint32_t lane, std::uint32_t* out) override;
    class CVSRPCIMarginControl* MarginControl() override;
};
