// The security-processor violation log of the Tarsa2x GPUs through the processor's SMN mailbox registers.
#pragma once

#include <cstdint>
#include <string>

#include "controls/OSKControl.h"

class CTarsa21GraphicsDevice;

class CTarsa21OskControl : public COSKControl {
public:
    static constexpr std::uint32_t SMN_VIOLATION_INDEX = 0x3810568;
    static constexpr std::uint32_t SMN_C2PMSG_60 = 0x38109F0;
    static constexpr std::uint32_t SMN_C2PMSG_61 = 0x38109F4;
    static constexpr std::uint32_t SMN_C2PMSG_62 = 0x38109F8;
    static constexpr std::uint32_t MAX_VIOLATION_INDEX = 127;

    explicit CTarsa21OskControl(CTarsa21GraphicsDevice* device);

    // 127.
    bool GetMaxViolationIndex(std::uint32_t& value) override;
    bool GetViolationCount(std::uint32_t& count) override;
    // Selects record index and keeps its three words; an index above 127 is refused with nothing written.
    bool SaveRawViolationData(std::uint32_t index) override;
    // A field of the last record; false before a record, for an empty one or an unknown field id.
    bool GetViolationField(std::uint32_t field, std::uint32_t& value) override;
    // The unit's name or "UNKNOWN"; true.
    bool GetUnitName(std::uint32_t unit, std::string& name) override;

private:
    CTarsa21GraphicsDevice* m_pTarsaDevice;
    std::uint32_t m_nRecord0 = 0;
    std::uint32_t m_nRecord1 = 0;
    std::uint32_t m_nRecord2 = 0;
};
