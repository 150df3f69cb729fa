// A die of the Tolmira family (Vessar, Wyndral and their kin): its chip kind, its host bridges, its SMN
// register control, its PCIe control and its PCIe margin control.
#pragma once

#include "device/Device.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTolmiraDieDevice : public CCPUDevice {
public:
    // Chip kinds of GetCPUDetails item 0.
    static constexpr std::uint32_t kVessar = 17;
    static constexpr std::uint32_t kWyndral = 23;

    // index: the die's number (also its SMN lock instance); hostBridges: function 0 of device 0 of each
    // of the die's root buses, the first carrying the die's SMN pair (not owned).
    CTolmiraDieDevice(std::uint32_t index, std::uint32_t chipKind, std::vector<vestrel::CPCIDevice*> hostBridges,
                      std::unique_ptr<CDeviceAccess> access = nullptr);
    ~CTolmiraDieDevice() override;

    // Item 0: the chip kind; other items as the CPU node answers them.
    bool GetCPUDetails(std::int32_t item, std::uint32_t& value) override;
    // Made on the first request: the SMN pair of the first host bridge (null without one).
    CRegControl* GetRegControl() override;
    // The Vessar or Wyndral margin control, made and initialised on the first request for a known chip
    // kind (null when its Init fails; not tried again); null for other kinds, asked again next time.
    CPCIEMarginControl* GetPCIEMarginControl() override;
    // The Vessar or Wyndral PCIe control, made on the first request for a known chip kind; null for other
    // kinds, asked again next time.
    CPCIEControl* GetPCIEControl() override;
    const std::vector<vestrel::CPCIDevice*>& GetHostBridges() const { return m_hostBridges; }

private:
    std::uint32_t m_chipKind;
    std::vector<vestrel::CPCIDevice*> m_hostBridges;
};
