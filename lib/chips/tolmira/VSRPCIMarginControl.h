// The PCIe margin control of the Vessar and Wyndral dies: root-port discovery with child and sibling
// relations, port details, one- and two-dimensional margining per port, the margining parameters and
// which root port and endpoint serve a lane of a core.
#pragma once

#include "controls/PCIEMarginControl.h"
#include "controls/margin/MarginParameters.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTolmiraDieDevice;
class CTolmiraRegControl;
class CVSRRCPort;
class CVSRPciePortMargin;
namespace vestrel {
class CPCIDevice;
class CPCIDeviceType1;
}

class CVSRPCIMarginControl : public CPCIEMarginControl {
public:
    // The die is not owned and must outlive the control.
    explicit CVSRPCIMarginControl(CTolmiraDieDevice* die);
    ~CVSRPCIMarginControl() override;
    CVSRPCIMarginControl(const CVSRPCIMarginControl&) = delete;
    CVSRPCIMarginControl& operator=(const CVSRPCIMarginControl&) = delete;

    bool Init() override;
    bool GetPortCount(std::uint64_t* count) override;
    // EnumerateRCDevices: detail 0 the port's location (bus << 16 | device << 8 | function), 2 link speed,
    // 3 negotiated width, 4 power state, 5 LTSSM state, 6 maximum width; others leave the value. False for a
    // port index out of range or a null value.
    bool GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value) override;
    // -1 for a port index out of range, else the run's status.
    std::int32_t MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                            std::int32_t marginBer) override;
    // Hands the set parameters to the port's margining object, then its two-dimensional run.
    std::int32_t MarginPort2D(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                              std::int32_t marginBer, std::uint64_t reserved, std::int32_t reservedFlag) override;
    // Stored in the control's parameter set (MarginParameterSet::Set) and handed to a port before its run.
    bool PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t c) override;

    // The root port owning physical lane `lane` of core `core` and the endpoint behind it (the last in the
    // port's child list); true with zeros when no port owns the lane, false for core > 1 or lane > 15.
    bool GetPciePortBDF(std::uint32_t core, std::uint32_t lane, std::uint32_t* portBdf, std::uint32_t* portIds,
                        std::uint32_t* epBdf, std::uint32_t* epIds, std::string& vendorClass);

    bool InitRootPorts();
    void LinkPortRelations();
    void AddChildPorts(CVSRRCPort* port);
    void AddSiblingPorts(CVSRRCPort* port);

    CVSRRCPort* GetPort(std::uint8_t index) const;
    CVSRPciePortMargin* GetPortMargin(std::uint8_t index) const;
    std::int32_t GetMarginBer() const { return std::int32_t(m_parameters.Value(0)); }
    double GetDwellTime() const { return m_parameters.DwellTime(); }
    std::int32_t GetErrorCount() const { return std::int32_t(m_parameters.Value(2)); }
    std::int32_t GetMaxTimingSteps() const { return std::int32_t(m_parameters.Value(3)); }
    bool IsMaxTimingStepsSet() const { return m_parameters.IsSet(3); }
    std::int32_t GetMaxVoltageSteps() const { return std::int32_t(m_parameters.Value(4)); }
    bool IsMaxVoltageStepsSet() const { return m_parameters.IsSet(4); }
    std::int32_t GetVoltageStepSize() const { return std::int32_t(m_parameters.Value(5)); }

protected:
    virtual const char* Name() const { return "CVSRPCIMarginControl"; }
    virtual const char* ChipTag() const { return "VSR"; }
    virtual std::unique_ptr<CVSRRCPort> MakePort(CTolmiraRegControl* control, vestrel::CPCIDeviceType1* function,
                                                 std::uint8_t quadrant);
    virtual std::unique_ptr<CVSRPciePortMargin> MakeMargin(CVSRRCPort* port);
    CVSRPciePortMargin* MarginOf(std::uint8_t index);

    std::map<std::uint8_t, std::unique_ptr<CVSRPciePortMargin>> m_portMargins;
    std::vector<std::unique_ptr<CVSRRCPort>> m_portDevices;
    CTolmiraDieDevice* m_pDieDevice;
    MarginParameterSet m_parameters;
};

// The Wyndral control: Wyndral ports and margining objects; no one-dimensional run.
class CWDLPCIMarginControl : public CVSRPCIMarginControl {
public:
    using CVSRPCIMarginControl::CVSRPCIMarginControl;
    // "1D margin not supported ..." and -1.
    std::int32_t MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                            std::int32_t marginBer) override;

protected:
    const char* Name() const override { return "CWDLPCIMarginControl"; }
    const char* ChipTag() const override { return "WDL"; }
    std::unique_ptr<CVSRRCPort> MakePort(CTolmiraRegControl* control, vestrel::CPCIDeviceType1* function,
                                         std::uint8_t quadrant) override;
    std::unique_ptr<CVSRPciePortMargin> MakeMargin(CVSRRCPort* port) override;
};
