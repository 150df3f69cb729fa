// The root ports of the Vessar and Wyndral SoCs as receiver margining sees them: the port's PCI function
// with its SMN register blocks (port, core, NBIO configuration window, ROM-strap pair), its place in the
// PCIe core and its lane map, and the link-control changes margining needs on the port and its children.
#pragma once

#include "controls/margin/PCIERCPort.h"

#include "chips/tolmira/PhyEyeSearch.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vestrel {
class CPCIEECaps;
}

// Core-register offset of the physical-lane mapping status registers; Init sets it.
extern std::uint32_t g_LaneMappingStatusOffset;

class CVSRRCPort : public CPCIERCPort {
public:
    using LaneMap = std::map<std::uint32_t, std::vector<std::uint32_t>>;

    CVSRRCPort(CRegControl* regControl, vestrel::CPCIDeviceType1* portFunction, std::uint8_t quadrant);
    ~CVSRRCPort() override;
    CVSRRCPort(const CVSRRCPort&) = delete;
    CVSRRCPort& operator=(const CVSRRCPort&) = delete;

    bool Init() override;
    // Fills the selected details (0xFF: all); speed and width together when either is selected.
    void GetLinkDetails(LinkDetails& details, std::uint8_t selector) override;
    void GetPortDetails(std::uint8_t& nbio, std::uint8_t& core, std::uint8_t& port) override;
    // Not supported on these ports: an Error line and 0xFFFFFFFF.
    std::uint32_t GetPCSBase() override;

    // 32-bit window accesses (the base's), and 16-bit halves with size 2: bit 1 of the offset selects
    // bits 31:16; a 16-bit write is a read-modify-write of the dword under one SMN lock. Return 1.
    using CPCIERCPort::ReadCoreRegister;
    using CPCIERCPort::ReadPortRegister;
    using CPCIERCPort::WriteCoreRegister;
    using CPCIERCPort::WritePortRegister;
    std::int32_t ReadPortRegister(std::uint32_t offset, std::uint32_t* data, std::uint32_t size);
    std::int32_t WritePortRegister(std::uint32_t offset, std::uint32_t data, std::uint32_t size);
    std::int32_t ReadCoreRegister(std::uint32_t offset, std::uint32_t* data, std::uint32_t size);
    std::int32_t WriteCoreRegister(std::uint32_t offset, std::uint32_t data, std::uint32_t size);
    // baseaddr | offset, aligned to a dword unless size is 2 (reads) or 1 or 2 (writes).
    std::uint32_t SMNIND_RD(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size);
    void SMNIND_WR(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size, std::uint32_t data);
    // phybase | offset; 16-bit halves with size 2. Only through a Tolmira register control (else an
    // Error line, 0 / nothing written).
    std::uint32_t PHY_RD(std::uint32_t phybase, std::uint32_t offset, std::uint32_t size);
    void PHY_WR(std::uint32_t phybase, std::uint32_t offset, std::uint32_t size, std::uint32_t data);

    // ASPM off and hardware-autonomous speed and width changes disabled on the port and on its function-0
    // PCI Express children; Restore writes back what Set saved (per child).
    void SetRecvMarginTestReqFields();
    void RestoreRecvMarginTestReqFields();
    std::int32_t InitPhyLaneDetails();
    bool MapReorderedLane(std::uint32_t, std::uint32_t&, std::uint32_t&, bool) { return false; }

    // The functions below the port (endpoints, switch ports), in the order added; not owned.
    void AddDownstreamDevice(vestrel::CPCIDevice* device) { m_ChildPorts.push_back(device); }
    void AddChildPort(vestrel::CPCIDevice* device) { m_ChildPorts.push_back(device); }
    std::list<vestrel::CPCIDevice*>& GetChildPorts() { return m_ChildPorts; }
    void AddSiblingPort(CVSRRCPort* port, std::uint32_t number) { m_SiblingPorts[number] = port; }
    std::map<std::uint32_t, CVSRRCPort*> GetSiblingPorts() const { return m_SiblingPorts; }
    vestrel::CPCIDeviceType1* GetPortPCIDevice() const { return m_pPortPCIEDev; }
    void SetPortPCIDevice(vestrel::CPCIDeviceType1* device) { m_pPortPCIEDev = device; }
    vestrel::CPCIDevice* GetReportDevice() override { return m_pPortPCIEDev; }
    void SetPortUserData(void* data) { m_pUserData = data; }
    void* GetPortUserData() const { return m_pUserData; }

    // Builds the lane map of a link configuration: physical lane -> {port index, lane in port}.
    void LaneMapLookupTable(std::uint32_t linkConfig);
    LaneMap GetLaneMap() const { return m_LaneMap; }

    std::uint32_t GetLaneReverseStatus() const { return m_LaneReverseStatus; }
    std::uint32_t GetPortPhylaneStart() const { return m_portPhylaneStart; }
    std::uint32_t GetPhylaneStart() const { return m_portPhylaneStart; }
    std::uint32_t GetCorePhylaneStart() const { return m_corePhylaneStart; }
    std::uint32_t GetPortLinkWidth() const { return m_portLinkWidth; }
    std::uint32_t GetPortLinkWidth2() const { return m_portLinkWidth; }
    void SetPortLinkWidth(std::uint32_t width) { m_portLinkWidth = width & 0xFF; }
    std::uint32_t GetMaxLinkWidth() const { return m_MaxLinkWidth; }
    std::uint32_t GetMaxLinkWidth2() const { return m_MaxLinkWidth; }
    void SetMaxLinkWidth(std::uint32_t width) { m_MaxLinkWidth = width & 0xFF; }
    std::uint8_t GetPortMuxed() const { return m_bPortMuxed; }
    std::uint8_t GetRCPort() const { return m_Port; }
    std::uint8_t GetCore() const { return m_Core; }
    std::uint8_t IsPortReordered() const { return m_bPortReordered; }
    std::uint32_t GetStrapReverseLanes() const { return m_StrapReverseLanes; }
    void SetStrapReverseLanes(std::uint32_t value) { m_StrapReverseLanes = value; }
    std::uint32_t GetLinkStatusWord() const { return m_LinkStatusWord; }
    void SetLinkStatusWord(std::uint32_t value) { m_LinkStatusWord = value; }
    std::uint32_t GetRomStrapBase() const { return m_RomStrapBase; }
    void SetPortLinkConfig(std::uint32_t value) { link_config = value; }
    std::uint32_t GetPortLinkConfig() const { return link_config; }
    vestrel::CPCIEECaps* GetMarginCaps() const { return m_pMarginCaps; }
    std::uint32_t GetPortBase() const { return m_PortBase; }
    std::uint32_t GetCoreBase() const { return m_CoreBase; }
    std::uint32_t GetNbioBase() const { return m_NbioBase; }
    std::uint32_t GetPhyLinkWidth() const { return m_PhyLinkWidth; }
    std::uint32_t GetPortLaneReversal() const { return m_PortLaneReversal; }

    // ---- E16 PHY eye margining of the port's lanes, over the family's eye state (EyeState()).
    // Walks the slicer offset from start to target (no code outside 0..255 is written: the walk stops
    // before one, results[0] = 1); results[0] range flag, results[1] offset reached (count > 1).
    virtual std::int32_t VSR_E16_fpeye_margin_slc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                                  int margin_slc_code, int margin_code, double* results, int count);
    // Walks the phase offset from start to target; the offset reached, or -1 when a step limit ended the
    // walk (then PhaseWalkLimited() and PhaseWalkReached() tell where it stopped).
    virtual std::int32_t VSR_E16_fpeye_margin_iqc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                                  int margin_phs_code, int margin_code);
    // One edge of the eye from the centre outward: the last passing offset (LSB / phase steps, signed like
    // the direction) and why the sweep stopped in `text`.
    virtual double VSR_E16_Vrtc_eye_swp_2p(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                           std::uint32_t dac_step, int pos_neg, double meas_time, std::string& text,
                                           std::int32_t maxSteps, std::uint32_t errorLimit,
                                           std::uint32_t logicalLaneIndex);
    virtual double VSR_E16_Hrzt_eye_swp_2p(std::uint32_t phy, std::uint32_t lane, std::uint32_t rate_rx,
                                           std::uint32_t byp_rx, std::uint32_t phs_step, double meas_time,
                                           int pos_neg, std::string& text, std::int32_t maxSteps,
                                           std::uint32_t errorLimit, std::uint32_t logicalLaneIndex);
    virtual std::uint64_t E16_pcie_get_errcnt();
    virtual std::int32_t E16_pcie_margin_setup();
    virtual std::int32_t E16_pcie_disable_counter();
    virtual std::int32_t E16_pcie_enable_counter();
    virtual std::int32_t E16_pcie_clear_errors();
    // Lanes 0..15; a higher lane is refused (Error line, nothing written, 0).
    virtual std::int32_t E16_pcie_select_lane(std::uint32_t lane);
    virtual std::int32_t E16_get_txeq(std::uint32_t lane, int unused, double* coefficients, int capacity, int rate,
                                      double unitInterval);
    virtual bool E16_Check_Link_State(std::uint32_t lane, std::string* reason);
    // True once `limitSeconds` passed since `startNs` (platform monotonic time).
    virtual bool IsTimeElapsed(std::uint64_t startNs, double limitSeconds);
    virtual PhyEyeState& EyeState() { return VessarEyeState(); }
    std::int32_t PhaseWalkReached() const { return m_phaseWalkReached; }
    bool PhaseWalkLimited() const { return m_phaseWalkLimited; }

protected:
    // Chip prefix of the eye operations' names in traces.
    virtual const char* Prefix() const { return "VSR"; }
    std::int32_t E16MarginSlc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start, int target,
                              double* results, int count);
    std::int32_t E16MarginIqc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start, int target);
    double E16VerticalSweep(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, std::uint32_t dac_step,
                            int pos_neg, double meas_time, std::string& text, std::int32_t maxSteps,
                            std::uint32_t errorLimit, std::uint32_t logicalLaneIndex);
    double E16HorizontalSweep(std::uint32_t phy, std::uint32_t lane, std::uint32_t rate_rx, std::uint32_t byp_rx,
                              std::uint32_t phs_step, double meas_time, int pos_neg, std::string& text,
                              std::int32_t maxSteps, std::uint32_t errorLimit, std::uint32_t logicalLaneIndex);
    // Reads receive-valid until it is set, at most 51 times, 100 ms after each read.
    void WaitRxValid(std::uint32_t laneOffset, const char* sweep);
    // Lane `lane` of E16 PHY `phy` at the family's access base, through PHY_RD / PHY_WR.
    PhyEyeLaneAccess E16Lane(std::uint32_t phy, std::uint32_t lane);
    std::int32_t m_phaseWalkReached = 0;
    bool m_phaseWalkLimited = false;

public:

protected:
    // The class name in log lines.
    virtual const char* Name() const { return "CVSRRCPort"; }
    // Finds the port's physical bridge and sets core, port and the bases; false when none matches.
    virtual bool PlacePort();
    // Offset of PORT_LANE_REVERSAL / PHY_LINK_WIDTH below the port base.
    virtual std::uint32_t LaneReversalOffset() const { return (std::uint32_t(m_Port) << 12) + 0x140; }
    // Physical lanes of the core that the scan and dump visit.
    virtual std::uint32_t ScannedLanes() const { return 16; }

    std::uint32_t ReadWindow(std::uint32_t address, std::uint32_t offset, std::uint32_t size);
    void WriteWindow(std::uint32_t address, std::uint32_t offset, std::uint32_t data, std::uint32_t size);
    void TraceWindow(const char* operation, const char* baseName, std::uint32_t data, std::uint32_t offset,
                     std::uint32_t base);

    struct SavedLinkControl {
        std::uint16_t control = 0;
        std::uint16_t control2 = 0;
    };

    vestrel::CPCIDeviceType1* m_pPortPCIEDev = nullptr;
    void* m_pUserData = nullptr;
    std::list<vestrel::CPCIDevice*> m_ChildPorts;
    std::map<std::uint32_t, CVSRRCPort*> m_SiblingPorts;
    std::uint32_t m_linkCtlValOrig = 0;
    std::uint32_t m_linkCtlVal2Orig = 0;
    // Saved per child (keyed by its function object), so that each child gets its own values back.
    std::map<const vestrel::CPCIDevice*, SavedLinkControl> m_linkCtlOrigChild;
    std::uint32_t m_portPhylaneStart = 0;
    std::uint32_t m_corePhylaneStart = 0;
    std::uint32_t link_config = 0;
    std::uint32_t m_portLinkWidth = 0;
    std::uint32_t m_MaxLinkWidth = 0;
    std::uint32_t m_LinkStatusWord = 0;
    std::uint8_t m_bPortMuxed = 0;
    std::uint8_t m_bPortReordered = 0;
    std::uint32_t m_LaneReverseStatus = 0;
    LaneMap m_LaneMap;
    std::uint32_t m_StrapReverseLanes = 0;
    std::uint32_t m_RomStrapBase = 0;
    vestrel::CPCIEECaps* m_pMarginCaps = nullptr;
    std::uint32_t m_PhyLinkWidth = 0;
    std::uint32_t m_PortLaneReversal = 0;
};

// The Wyndral root port: found by its bus numbers in the configuration windows of its core; one core.
class CWDLRCPort : public CVSRRCPort {
public:
    using CVSRRCPort::CVSRRCPort;

    // The Wyndral names of the E16 eye operations, over the Wyndral eye state.
    virtual std::int32_t WDL_E16_fpeye_margin_slc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                                  int margin_slc_code, int margin_code, double* results, int count)
    {
        return E16MarginSlc(phy, lane, byp_rx, margin_slc_code, margin_code, results, count);
    }
    virtual std::int32_t WDL_E16_fpeye_margin_iqc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                                  int margin_phs_code, int margin_code)
    {
        return E16MarginIqc(phy, lane, byp_rx, margin_phs_code, margin_code);
    }
    virtual double WDL_E16_Vrtc_eye_swp_2p(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                           std::uint32_t dac_step, int pos_neg, double meas_time, std::string& text,
                                           std::int32_t maxSteps, std::uint32_t errorLimit,
                                           std::uint32_t logicalLaneIndex)
    {
        return E16VerticalSweep(phy, lane, byp_rx, dac_step, pos_neg, meas_time, text, maxSteps, errorLimit,
                                logicalLaneIndex);
    }
    virtual double WDL_E16_Hrzt_eye_swp_2p(std::uint32_t phy, std::uint32_t lane, std::uint32_t rate_rx,
                                           std::uint32_t byp_rx, std::uint32_t phs_step, double meas_time,
                                           int pos_neg, std::string& text, std::int32_t maxSteps,
                                           std::uint32_t errorLimit, std::uint32_t logicalLaneIndex)
    {
        return E16HorizontalSweep(phy, lane, rate_rx, byp_rx, phs_step, meas_time, pos_neg, text, maxSteps,
                                  errorLimit, logicalLaneIndex);
    }
    PhyEyeState& EyeState() override { return WyndralEyeState(); }

protected:
    const char* Name() const override { return "CWDLRCPort"; }
    const char* Prefix() const override { return "WDL"; }
    bool PlacePort() override;
    std::uint32_t LaneReversalOffset() const override { return (std::uint32_t(m_Port) << 8) + 0x140; }
    std::uint32_t ScannedLanes() const override { return 6; }
};
