// The PCIe port of the Tarsa21 GPU's upstream switch as lane margining sees it: the port's PCI function,
// the PCIe block's port and core windows (SMN, OR addressing for the indirect window), 16-bit ESM25 PHY
// access through the graphics device, link details with the ESM data rate, the link-control changes
// around a margining run, and the ESM25 PHY eye operations (counters, link check, slicer and phase
// walks, sweeps) over the Tarsa21 eye state.
#pragma once

#include "chips/tolmira/PhyEyeSearch.h"
#include "controls/margin/PCIERCPort.h"

#include <cstdint>
#include <string>

class CGraphicsDevice;
class CRegControl;
class CTarsa21RegControl;
namespace vestrel {
class CPCIEECaps;
}

// Link details with the ESM data rate (selector bit 6).
constexpr std::uint8_t DETAIL_ESM_RATE = 0x40;

PhyEyeState& Tarsa21EyeState();

// Lane address offset of lane `lane` (0..3) of ESM25 PHY `phy`.
inline std::uint32_t Esm25LaneAddressOffset(std::uint32_t phy, std::uint32_t lane)
{
    return phy * 0x20000 + lane * 0x200;
}

class CTarsa21EPPort : public CPCIERCPort {
public:
    CTarsa21EPPort(CRegControl* regControl, vestrel::CPCIDeviceType1* device, bool flag);
    ~CTarsa21EPPort() override;

    // Port window 0x11140000, core window 0x11180000, the margining capability looked up (true always).
    bool Init() override;
    std::int32_t ReadPortRegister(std::uint32_t offset, std::uint32_t* data) override;
    std::int32_t WritePortRegister(std::uint32_t offset, std::uint32_t data) override;
    std::int32_t ReadCoreRegister(std::uint32_t offset, std::uint32_t* data) override;
    std::int32_t WriteCoreRegister(std::uint32_t offset, std::uint32_t data) override;
    using CPCIERCPort::SMNIND_RD;
    using CPCIERCPort::SMNIND_WR;
    using CPCIERCPort::PHY_RD;
    using CPCIERCPort::PHY_WR;
    // base | offset, 32 bits wide whatever the size.
    std::uint32_t SMNIND_RD(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size);
    void SMNIND_WR(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size, std::uint32_t data);
    // phybase | offset through a Tarsa21 graphics device (else an Error line, 0 / nothing written); 16-bit
    // halves with size 2.
    std::uint32_t PHY_RD(CGraphicsDevice* device, std::uint32_t phybase, std::uint32_t offset, std::uint32_t size);
    void PHY_WR(CGraphicsDevice* device, std::uint32_t phybase, std::uint32_t offset, std::uint32_t size,
                std::uint32_t data);
    // Selector bits as DETAIL_*, with DETAIL_ESM_RATE; the LTSSM state reads 0x10 while m_bLtssmIsL0.
    void GetLinkDetails(LinkDetails& details, std::uint8_t selector) override;
    // The ESM data rate of the last GetLinkDetails with DETAIL_ESM_RATE.
    std::uint8_t GetEsmRate() const { return m_esmRate; }
    static std::uint8_t EsmRateOf(std::uint16_t word);
    void GetPortDetails(std::uint8_t& nbio, std::uint8_t& core, std::uint8_t& port) override;
    std::uint32_t GetPCSBase() override;
    vestrel::CPCIDevice* GetReportDevice() override { return m_pPortPCIEDev; }

    vestrel::CPCIDeviceType1* GetPortPCIDevice() const { return m_pPortPCIEDev; }
    void SetPortPCIDevice(vestrel::CPCIDeviceType1* device) { m_pPortPCIEDev = device; }
    void SetParentPCIDevice(vestrel::CPCIDevice* device) { m_pParentPCIEDev = device; }
    vestrel::CPCIDevice* GetParentPCIDevice() const { return m_pParentPCIEDev; }
    void SetPortContext(CGraphicsDevice* device) { p_lgfxDev = device; }
    CGraphicsDevice* GetPortContext() const { return p_lgfxDev; }
    void SetPortParam1(std::uint32_t value) { SetLinkSpeedSetting(std::int32_t(value)); }
    std::uint32_t GetPortParam1() { return std::uint32_t(GetLinkSpeedSetting()); }
    vestrel::CPCIEECaps* GetMarginCaps() const { return m_pMarginCap; }

    // ASPM off, hardware-autonomous speed and width changes off, on the port and its parent; the
    // restore writes back only what a set saved.
    void SetRecvMarginTestReqFields();
    void RestoretRecvMarginTestReqFields();

    // ---- ESM25 PHY eye margining.
    virtual std::int32_t Tarsa21_E25_fpeye_margin_slc(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane,
                                                      std::uint32_t byp_rx, int margin_slc_code, int margin_code,
                                                      double* results, int count);
    virtual std::int32_t Tarsa21_E25_fpeye_margin_iqc(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane,
                                                      std::uint32_t byp_rx, int margin_phs_code, int margin_code);
    virtual double Tarsa21_E25_Vrtc_eye_swp_2p(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane,
                                               std::uint32_t byp_rx, std::uint32_t dac_step, double dwell,
                                               int direction, std::string& reason, std::uint32_t stepLimit,
                                               std::uint32_t errorLimit);
    virtual double Tarsa21_E25_Hrzt_eye_swp_2p(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane,
                                               std::uint32_t rate_rx, std::uint32_t byp_rx, double dwell,
                                               std::uint32_t phs_step, int direction, std::string& reason,
                                               std::uint32_t stepLimit, std::uint32_t errorLimit);
    virtual std::uint64_t ESM25_pcie_get_errcnt();
    virtual bool ESM25_pcie_margin_setup();
    virtual bool ESM25_pcie_disable_counter();
    virtual bool ESM25_pcie_enable_counter();
    virtual bool ESM25_pcie_clear_errors();
    // Port lanes 0..15; a higher lane is refused (Error line, nothing written, false).
    virtual bool ESM25_pcie_select_lane(std::uint32_t lane);
    virtual bool ESM25_get_txeq(std::uint32_t lane, int unused, double* coefficients, int capacity, int rate,
                                double unitInterval);
    virtual bool ESM25_Check_Link_State(std::uint32_t lane, std::string* reason);
    std::int32_t PhaseWalkReached() const { return m_phaseWalkReached; }
    bool PhaseWalkLimited() const { return m_phaseWalkLimited; }

protected:
    PhyEyeLaneAccess Esm25Lane(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane);
    void WaitRxValid(CGraphicsDevice* device, std::uint32_t address, const char* sweep);

    vestrel::CPCIDevice* m_pParentPCIEDev = nullptr;
    vestrel::CPCIDeviceType1* m_pPortPCIEDev = nullptr;
    std::uint32_t m_SavedPortLinkCtl = 0;
    std::uint32_t m_SavedPortLinkCtl2 = 0;
    std::uint32_t m_SavedParentLinkCtl = 0;
    std::uint32_t m_SavedParentLinkCtl2 = 0;
    bool m_portSaved = false;
    bool m_parentSaved = false;
    CTarsa21RegControl* m_pTarsa21RegControl = nullptr;
    CGraphicsDevice* p_lgfxDev = nullptr;
    bool m_bLtssmIsL0 = true;
    vestrel::CPCIEECaps* m_pMarginCap = nullptr;
    std::uint8_t m_esmRate = 0;
    std::int32_t m_phaseWalkReached = 0;
    bool m_phaseWalkLimited = false;
};
