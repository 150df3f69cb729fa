// The Tarsa2x ASIC-initialisation control: hardware initialisation and graphics clock gating handed to
// the firmware bring-up library's device interface.
#pragma once

#include <cstdint>

#include "controls/PrysControl.h"

class CKMDInterface;
class CTarsa21GraphicsDevice;

class CTarsa21PrysControl : public CPrysControl {
public:
    CTarsa21PrysControl(CTarsa21GraphicsDevice* device, std::uint32_t instance);
    ~CTarsa21PrysControl() override;

    // The library's device interface, asked of the device until it answers one, then kept.
    CKMDInterface* GetKMDInterface();
    // The library's hardware initialisation; 0 without an interface.
    std::uint32_t InitHardware(std::uint8_t flag) override;
    // The library's graphics clock gating (1 on success); 0 without an interface.
    std::uint32_t ControlClockGating(std::uint8_t enable) override;

protected:
    // The device's interface; tests replace it.
    virtual CKMDInterface* FetchKMDInterface();

private:
    CTarsa21GraphicsDevice* m_pTarsaDevice;
    CKMDInterface* m_pKMDInterface = nullptr;
};
