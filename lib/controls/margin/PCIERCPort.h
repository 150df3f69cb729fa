// The PCIe port whose receiver lanes are margined: a PCI function with the chip's port, core, NBIO and
// PCS register blocks, a link-state query and a retrain operation. Every chip derives its own port.
#pragma once

#include "pci/PCIDevice.h"

#include <cstdint>

class CRegControl;

// Link state of a port as GetLinkDetails fills it.
struct LinkDetails {
    std::uint8_t aspm = 0;       // Link Control bits 1:0
    std::uint8_t powerState = 0; // PMCSR bits 1:0
    std::uint8_t linkSpeed = 0;  // Link Status bits 3:0 (1 = Gen1 ... 5 = Gen5)
    std::uint8_t linkState = 0;  // LTSSM state; 0x10 is L0
    std::uint8_t linkWidth = 0;  // Link Status bits 9:4
    std::uint8_t maxLinkWidth = 0; // Link Capabilities bits 9:4 (where the chip fills it)
};

enum LinkDetailSelector : std::uint8_t {
    DETAIL_ASPM = 0x01,
    DETAIL_POWER_STATE = 0x02,
    DETAIL_LINK_SPEED = 0x04,
    DETAIL_LINK_STATE = 0x08,
    DETAIL_LINK_WIDTH = 0x10,
    DETAIL_MAX_LINK_WIDTH = 0x20,
    DETAIL_ALL = 0xFF,
};

constexpr std::uint8_t kLtssmL0 = 0x10;

// Whether the tool log writes Debug lines at its current level (3, 4 and above 5). Register access traces
// and the lines of polling loops are built only then: formatting them costs more than the accesses.
bool PortDebugTraced();

class CPCIERCPort : public vestrel::CPCIDeviceType1 {
public:
    // Takes segment, bus, device and function of the source function.
    CPCIERCPort(CRegControl* regControl, const vestrel::CPCIDeviceType1& source, std::uint8_t nbio);
    ~CPCIERCPort() override = default;

    virtual std::uint32_t QueryPortValue() { return 0; }
    // The chip finds its port and sets the core, port and block bases.
    virtual bool Init() = 0;
    virtual std::uint32_t QueryPortFlag() { return 0; }
    virtual std::int32_t ReadPortRegister(std::uint32_t offset, std::uint32_t* data);
    virtual std::int32_t WritePortRegister(std::uint32_t offset, std::uint32_t data);
    virtual std::int32_t ReadCoreRegister(std::uint32_t offset, std::uint32_t* data);
    virtual std::int32_t WriteCoreRegister(std::uint32_t offset, std::uint32_t data);
    virtual std::int32_t ReadNbioRegister(std::uint32_t offset, std::uint32_t* data);
    virtual std::int32_t WriteNbioRegister(std::uint32_t offset, std::uint32_t data);
    virtual std::int32_t SMNIND_RD(std::uint32_t /*address*/) { return -1; }
    virtual void SMNIND_WR(std::uint32_t /*address*/, std::uint32_t /*data*/) {}
    virtual void PHY_WR(std::uint32_t /*address*/, std::uint32_t /*data*/) {}
    virtual std::int32_t PHY_RD(std::uint32_t /*address*/) { return -1; }
    virtual std::int32_t ReadPCSRegister(std::uint32_t offset, std::uint32_t* data);
    virtual std::int32_t WritePCSRegister(std::uint32_t offset, std::uint32_t data);
    // Sets Target Link Speed and retrains; answers the last Link Control value read.
    virtual std::uint16_t SetTargetLinkSpeedAndRetrain(std::uint8_t speed);
    virtual void GetLinkDetails(LinkDetails& details, std::uint8_t selector) = 0;
    virtual void GetPortDetails(std::uint8_t& nbio, std::uint8_t& core, std::uint8_t& port) = 0;
    virtual std::uint32_t GetPortDevId() { return m_portDevId; }
    virtual void SetPortDevId(std::uint32_t id) { m_portDevId = id; }
    // The function whose bus, device and function name the two-dimensional report; none here.
    virtual vestrel::CPCIDevice* GetReportDevice() { return nullptr; }
    virtual void SetAuxSetting(std::int32_t /*value*/) {}
    virtual std::int32_t GetAuxSetting() { return 0; }
    virtual void SetLinkSpeedSetting(std::int32_t gen) { m_linkSpeedSetting = gen; }
    virtual std::int32_t GetLinkSpeedSetting() { return m_linkSpeedSetting; }
    virtual void SetPortValue(std::int32_t value) { m_portValue = value; }
    virtual std::int32_t GetPortValue() { return m_portValue; }
    virtual std::int32_t InitializePhyRxMargin() { return 0; }
    virtual std::int32_t DeinitializePhyRxMargin() { return 0; }
    virtual std::int32_t ReadEqualizationStatus(int /*index*/, std::uint32_t* /*value*/) { return 0; }
    virtual std::uint32_t GetPCSBase() = 0;
    // A detail as the margin controls report it: 0 the location (bus << 16 | device << 8 | function),
    // 2 link speed, 3 negotiated width, 4 power state, 5 LTSSM state; false (value kept) for other items.
    bool GetMarginPortDetail(std::uint32_t item, std::uint32_t& value);

    // How many 1 ms polls SetTargetLinkSpeedAndRetrain waits for Retrain Link to clear.
    static constexpr unsigned kRetrainPolls = 1000;

protected:
    CRegControl* m_pRegControl = nullptr;
    std::uint32_t m_PortBase = 0;
    std::uint8_t m_Nbio = 0;
    std::uint8_t m_Core = 0xFF;
    std::uint8_t m_Port = 0xFF;
    std::uint32_t m_CoreBase = 0;
    std::uint32_t m_NbioBase = 0;
    std::int32_t m_linkSpeedSetting = 0;
    std::int32_t m_portValue = 0;
    std::uint32_t m_portDevId = 0;
};
