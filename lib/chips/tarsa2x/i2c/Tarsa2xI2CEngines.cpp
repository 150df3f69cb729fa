// The Tarsa2x board-bus engines: the two SVI I2C controllers and the firmware's software-I2C ports.
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/i2c/Tarsa21I2CControl.h"

#include "access/ToolLog.h"
#include "controls/i2c/SMUI2CControl.h"
#include "controls/i2c/SVII2CControl.h"

#include <stdexcept>

namespace {

// Control registers of the two controllers; both share the extra register outside their maps.
constexpr std::uint32_t kSviControl[2] = {0x16840, 0x16880};
constexpr std::uint32_t kSviExtra = 0x168CC;

} // namespace

I2CControlInterface* MakeTarsa2xSviEngine(CTarsa21GraphicsDevice* device, std::uint32_t registerSet)
{
    if (device == nullptr || registerSet > 1)
        return nullptr;
    const std::uint32_t control = kSviControl[registerSet];
    try {
        return new CSVII2CControl(device, SVII2CStandardAt(control, kSviExtra), SVII2CTransferAt(control),
                                  SVII2CStandardAt(control, kSviExtra, true));
    } catch (const std::runtime_error& error) {
        CToolLog::Instance().Error << error.what() << std::endl;
        return nullptr;
    }
}

I2CControlInterface* MakeTarsa2xFirmwareEngine(CTarsa21GraphicsDevice* device, std::uint32_t port)
{
    if (device == nullptr || port > 1)
        return nullptr;
    try {
        return new CSMU1107I2CControl(device, port);
    } catch (const std::runtime_error& error) {
        CToolLog::Instance().Error << error.what() << std::endl;
        return nullptr;
    }
}
