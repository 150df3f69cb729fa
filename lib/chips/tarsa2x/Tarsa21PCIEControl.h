// The PCIe control of the Tarsa2x GPUs: the package switch's upstream port (switch EP) and the root port
// above it, link speed and width, root-port straps, scale fields, the lane table and selection for eye
// diagrams with the USB lanes handed to the C10 PHY control, and the status/control/parameter dispatch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/PCIEControl.h"
#include "controls/PhyEyeScan.h"
#include "controls/phyeye/PhyEyeParser.h"

class CTarsa21GraphicsDevice;
class CTarsa21C10PHYControl;
class CTarsa2xTaControl;
struct VirtLinkDef;
namespace vestrel {
class CPCIDevice;
}

class CTarsa21PCIEControl : public CGraphicsPCIEControl {
public:
    static constexpr std::uint32_t MAX_SELECTION = 53;
    // The name and lane arrays hold one entry more than the largest selection, for "LAST".
    static constexpr std::size_t LANE_SLOTS = MAX_SELECTION + 1;
    static constexpr std::size_t NAME_CAPACITY = 128;
    // File prefixes and suffixes longer than this are refused, so the file names fit 256 bytes.
    static constexpr std::size_t MAX_AFFIX = 63;
    static constexpr std::size_t STATUS_TEXT_CAPACITY = 256;

    static constexpr std::uint32_t REG_TRAINING_CNTL = 0x11140284;
    static constexpr std::uint32_t REG_LINK_WIDTH_CNTL = 0x11140288;
    static constexpr std::uint32_t REG_LINK_SPEED_CNTL = 0x11140290;
    static constexpr std::uint32_t REG_SCALE_FIELDS = 0x111402EC;
    static constexpr std::uint32_t REG_STRAP_STATUS = 0x11140140;
    static constexpr std::uint32_t REG_CORE_38 = 0x11180038;
    static constexpr std::uint32_t REG_CORE_3C = 0x1118003C;
    static constexpr std::uint32_t REG_CORE_48 = 0x11180048;

    explicit CTarsa21PCIEControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21PCIEControl() override;

    std::uint32_t PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane) override;
    std::uint32_t PCIESetControl(std::uint32_t id, std::uint32_t value, std::uint32_t extra) override;
    std::uint32_t PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text) override;
    // The C10 parse for a "C10" lane, the E25 parse for any other and for lane -1. Buffer lengths of 0
    // take the sizes of the lane's collection record.
    std::uint32_t parse_phy_eye_image_from_buffer(const EyeParseArgs& args) override;
    // The parser's C10-choosing operation when the first selected lane is "C10", else the E25 layout.
    std::uint32_t GetEyeImage(const EyeImageOut& out) override;
    // Word counts of the two buffers of one lane's collection record.
    static constexpr std::size_t E16_RECORD_WORDS1 = 3 + 256 * 71;
    static constexpr std::size_t E16_RECORD_WORDS2 = 256 * 71 + 20;
    static constexpr std::size_t C10_RECORD_WORDS1 = 3 + 2 * 256 * 84;
    static constexpr std::size_t C10_RECORD_WORDS2 = 2 * 256 * 84 + 20;
    // GPU SMN register at byte address index * 4.
    std::uint32_t ReadReg32(std::uint32_t index) override;
    void WriteReg32(std::uint32_t index, std::uint32_t value) override;
    std::uint32_t SmnReadDword(std::uint32_t index) { return ReadReg32(index); }
    void SmnWriteDword(std::uint32_t index, std::uint32_t value) { WriteReg32(index, value); }

    vestrel::CPCIDevice* GetSwitchEP();
    std::uint32_t GetLinkSpeed();
    std::uint32_t GetRCLinkMaxSpeed();
    bool SetLinkSpeed(std::uint32_t speed, bool withRootPort);
    bool SetLinkWidth(std::uint32_t width, std::uint32_t method);
    bool SetRCGen23Strap(std::uint32_t enable, std::uint32_t generation);
    std::uint32_t ReadCoreRegister3C();
    std::uint32_t ReadCoreRegister38();
    bool PulseCoreRegister48();
    bool SetScaleField(std::uint32_t field, std::uint32_t factor);
    // ASPM of the link between the root port and the switch EP: bits 0 L0s at the RC, 1 L0s at the GPU
    // end, 2 L1, 3 ASPM L1.1, 4 ASPM L1.2; GetASPMStatus sets bit 5 for state it could not read.
    std::uint32_t GetASPMStatus();
    bool SetASPMStatus(std::uint32_t value);
    static constexpr std::uint32_t REG_LINK_STATE = 0x11140280;
    std::uint32_t GetScaleField(std::uint32_t field);

    bool PrintVirtualLanes();
    bool FindLastLaneName();
    bool GetRXEyeStart();
    // The E16 collection of the selected ESM25 lanes into a buffer of `records` lane records.
    bool GetRXEyeCollect(std::int32_t* buffer, std::size_t records);
    CPhyEyeScan& GetEyeScan() { return m_eyeScan; }
    // Receiver equalisation of an ESM25 lane into record words 0..9 (the PHY code word is left alone);
    // with dumps on and a file name also "<file>.RXEQ". Returns 10.
    std::int32_t E16rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file, std::int32_t* record);
    // "att %d\n" ... "fom %d\n" of an ESM25 lane that passes the lane check, within `capacity` bytes.
    bool GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane);
    std::uint32_t GetLinkWidthBefore() const { return m_linkWidthBefore; }
    std::uint32_t GetLinkSpeedAfter() const { return m_linkSpeedAfter; }
    bool LoadQoltNPTa();

    // SR-IOV of the GPU's physical function and its GPU virtualisation block (Tarsa21PCIEControlIov.cpp).
    // Function ids: 0 the PF, 0x80 + n VF n.
    static constexpr std::uint16_t REG_IOV_COMMAND = 0x624;
    static constexpr std::uint16_t REG_IOV_STATUS = 0x628;
    static constexpr std::uint16_t REG_IOV_ACTIVE = 0x634;
    static constexpr std::uint32_t MM_FB_BASE = 0x295C;   // dword indexes of the GPU registers
    static constexpr std::uint32_t MM_FB_TOP = 0x295D;
    static constexpr std::uint32_t MM_SAVE_AREA = 0xFB06;
    bool GetNumVF(std::uint32_t& out);
    bool SetNumVF(std::uint32_t count);
    std::uint32_t setupSaveAreas() override;
    bool GpuIovCommand(std::uint32_t function, std::uint32_t target, std::uint32_t command, std::uint32_t tries);
    bool GpuIovInit_PF();
    using CGraphicsPCIEControl::GpuIovInit_GPU;
    bool GpuIovInit_GPU(std::uint32_t n, std::uint32_t vf);
    bool GpuIovInit(std::uint32_t n, std::uint32_t vf) override { return GpuIovInit_GPU(n, vf); }
    bool GpuIovWorldSwitch(std::uint32_t vf);

    // Transmitter equalisation the link trained to (Tarsa21PCIEControlTxEq.cpp). Records are 16 words:
    // best FOM, pre-cursor, cursor, post-cursor, preset, then local pre-cursor, cursor, post-cursor, preset.
    static constexpr std::uint32_t REG_LC_DEBUG_CNTL = 0x111804E4;
    static constexpr std::uint32_t REG_LC_BEST_EQ_SETTINGS = 0x111402E4;
    static constexpr std::uint32_t REG_LC_CNTL5 = 0x111402DC;
    static constexpr std::size_t TX_EQ_RECORD_WORDS = 16;
    static constexpr std::size_t TX_EQ_TEXT_CAPACITY = 1024; // status id 36's text
    bool GetPcieTXEQPara(std::uint32_t lane, std::int32_t* record, std::uint32_t speed);
    bool GetPcieTXEQPara(std::uint32_t lane, std::int32_t* gen3Record, std::int32_t* gen4Record, std::uint32_t* speed);
    bool pcieTxEqPresetLogging(std::uint32_t lane);
    bool QN2X_E25_LogQolt2TxEq(std::uint32_t lane, std::int32_t* record);
    // Appends the lane's lines to the text already in `text`, within `capacity` bytes.
    bool GetLinkTxEqText(char* text, std::size_t capacity, std::uint32_t lane);

    // The status texts (ids 18, 25, 26) into a buffer of `capacity` bytes.
    bool GetStatusText(std::uint32_t id, char* text, std::size_t capacity, std::uint32_t lane);

    CPhyEyeParser* GetEyeParser() { return m_pEyeParser.get(); }
    CTarsa21C10PHYControl* GetC10PhyControl() { return m_pC10PhyControl.get(); }
    std::uint32_t GetRowCount() const { return m_rowCount; }
    const VirtLinkDef& Row(std::uint32_t lane) const;
    std::int32_t GetSelectionSize() const { return m_lanes_num_size; }
    std::uint32_t GetSelectedLane(std::size_t i) const { return i < LANE_SLOTS ? m_lanes_num[i] : 0; }
    const char* GetSelectedName(std::size_t i) const { return i < LANE_SLOTS ? m_laneNames[i].data() : ""; }
    bool IsSelectedLaneValid(std::size_t i) const { return i < LANE_SLOTS && m_laneValid[i]; }
    std::int32_t GetNameCount() const { return m_nameCount; }
    bool IsQoltLaneSelected() const { return m_bQoltLaneSelected; }
    bool IsNPTaLoaded() const { return m_bNPTaLoaded; }
    const std::string& GetFilePrefix() const { return m_filePrefix; }
    const std::string& GetFileSuffix() const { return m_fileSuffix; }
    bool GetDumpFiles() const { return m_bDumpFiles; }

private:
    bool LaneCheck(std::uint32_t lane, std::uint32_t* out);
    bool IsC10Lane(std::uint32_t lane) const;
    bool SelectLanes(const std::int32_t* words);
    vestrel::CPCIDevice* FindRC(vestrel::CPCIDevice* ep, const char* operation);
    void DelayMs(std::uint32_t ms);
    void DelayUs(std::uint32_t us);
    vestrel::CPCIDevice* FindPF();
    std::uint32_t ActiveFunction();

    bool m_bDumpFiles = false;
    std::string m_filePrefix;
    std::string m_fileSuffix;
    std::uint32_t m_linkWidthBefore = 0;
    std::uint32_t m_linkSpeedBefore = 0;
    std::uint32_t m_linkWidthAfter = 0;
    std::uint32_t m_linkSpeedAfter = 0;
    std::unique_ptr<CPhyEyeParser> m_pEyeParser;
    std::array<std::uint32_t, LANE_SLOTS> m_lanes_num{};
    std::int32_t m_lanes_num_size = 0;
    std::array<std::array<char, NAME_CAPACITY>, LANE_SLOTS> m_laneNames{};
    std::array<std::uint32_t, LANE_SLOTS> m_baseaddrs{};
    std::array<std::int32_t, LANE_SLOTS> m_lanes{};
    std::array<bool, LANE_SLOTS> m_laneValid{};
    std::int32_t m_nameCount = 0;
    std::int32_t m_phy_eye_diagram_loopnum = 1;
    const VirtLinkDef* virtlinkdef = nullptr;
    std::uint32_t m_rowCount = 0;
    std::unique_ptr<CTarsa21C10PHYControl> m_pC10PhyControl;
    bool m_bESM25LaneSelected = false;
    bool m_bC10LaneSelected = false;
    bool m_bSecureAsic = false;
    bool m_bNPTaLoaded = false;
    CTarsa2xTaControl* m_pTaControl = nullptr;
    CTarsa21GraphicsDevice* m_pTarsa21Device = nullptr;
    bool m_bTarsa23 = false;
    bool m_bQoltLaneSelected = false;
    struct SmnPort : IPhySmnPort {
        explicit SmnPort(CTarsa21PCIEControl& control) : m_control(control) {}
        std::uint32_t SmnReadDword(std::uint32_t index) override { return m_control.ReadReg32(index); }
        void SmnWriteDword(std::uint32_t index, std::uint32_t value) override { m_control.WriteReg32(index, value); }
        CTarsa21PCIEControl& m_control;
    };
    SmnPort m_smnPort{*this};
    CPhyEyeScan m_eyeScan{m_smnPort};
};

// Sets the Tarsa2x device's PCIe-control maker to build this control (at start-up) unless one is set.
void RegisterTarsa21PCIEControl();
