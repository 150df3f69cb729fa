// What the I2C engines ask of a graphics device beyond its registers: the SMC control's bus grant and
// table transfer, and the Gavrel power-state mode with the mode value of the Gavrel table.
#include "controls/GavrelControl.h"
#include "controls/GavrelTable.h"
#include "controls/SmcControl.h"
#include "device/Device.h"

bool CGraphicsDevice::HasSmcControl()
{
    return GetSmcControl() != nullptr;
}

bool CGraphicsDevice::ObtainI2CBusControl()
{
    CGpuSmcControl* smc = GetSmcControl();
    return smc != nullptr && smc->ObtainI2CBusControl();
}

bool CGraphicsDevice::ReleaseI2CBusControl()
{
    CGpuSmcControl* smc = GetSmcControl();
    return smc != nullptr && smc->ReleaseI2CBusControl();
}

bool CGraphicsDevice::CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                                          const std::uint8_t* data, std::uint32_t readBackLength)
{
    CGpuSmcControl* smc = GetSmcControl();
    return smc != nullptr && smc->CopyTableBytesToSMC(table, offset, length, data, readBackLength);
}

bool CGraphicsDevice::GetGavrelPPMode(std::uint32_t* mode)
{
    CGavrelControl* control = GetGavrelControl();
    if (control == nullptr || mode == nullptr || GetGavrelTable() == nullptr)
        return false;
    std::uint32_t value = 0;
    if (!control->GetPPMode(value))
        return false;
    *mode = value;
    return true;
}

bool CGraphicsDevice::GetGavrelModeValue(std::uint32_t* value)
{
    CGavrelTable* table = GetGavrelTable();
    if (table == nullptr || value == nullptr)
        return false;
    *value = table->GetModeValue();
    return true;
}
