// The serial-id control of the Tarsa2x GPUs: the 64-bit ASIC serial id from two fuse words, as eight bytes.
#pragma once

#include <cstdint>
#include <string>

#include "controls/SIDControl.h"

class CTarsa21GraphicsDevice;

class CTarsa21SIDControl : public CGraphicsSIDControl {
public:
    // Fields LOT, WFR, WFRX, WFRY, FAB (values stay empty: serial ids are reported as not supported),
    // eight zero data bytes.
    explicit CTarsa21SIDControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21SIDControl() override;

    // Empty text, false.
    bool GetSerialIdString(std::string& text) override;
    // The id into the data bytes, least significant first; kept until forced.
    bool RefreshSerialID(bool force) override;
    // The id with bits 0..4 cleared into the data bytes; the data-read flag is left as it was.
    bool RefreshSerialIDAlternate(bool force) override;
    bool IsSerialIdSupported() override { return false; }

    // low | high << 32 of the chip's fuse pair, the fallback pair when that is 0; false on another chip.
    virtual bool GetASICSerialID(std::uint64_t& id);
    // Writes 0; false.
    virtual bool GetSecondaryASICSerialID(std::uint64_t& id);
    // Exactly eight base-37 characters, most significant first; a leading digit above 36 (values of
    // 37^8 and up) prints as '?'.
    virtual std::string ToBase37Text8(std::uint64_t value);

private:
    void storeBytes(std::uint64_t id);
    CTarsa21GraphicsDevice* m_pTarsaDevice;
};
