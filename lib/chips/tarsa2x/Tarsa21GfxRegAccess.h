// Graphics registers of a Tarsa2x GPU, read and written with the firmware's GFXOFF held off.
#pragma once

#include <cstdint>

#include "access/RegAccessSeq.h"

class CTarsa21GraphicsDevice;
class CTarsa21SMCControl;

class CTarsa21GfxRegAccess : public CRegAccessSeq {
public:
    static constexpr std::uint32_t MSG_ALLOW_GFXOFF = 0x36;
    static constexpr std::uint32_t MSG_DISALLOW_GFXOFF = 0x37;

    // Decides once whether the firmware has GFXOFF on (bit 4 of byte 6 of firmware table 0).
    explicit CTarsa21GfxRegAccess(CTarsa21GraphicsDevice* device);
    // Allows GFXOFF again when a set-up is still open.
    ~CTarsa21GfxRegAccess() override;
    CTarsa21GfxRegAccess(const CTarsa21GfxRegAccess&) = delete;
    CTarsa21GfxRegAccess& operator=(const CTarsa21GfxRegAccess&) = delete;

    // Nested: the first disallows GFXOFF (when on), later ones count. False (depth back to 0) when the
    // firmware refuses.
    bool SetupAccess() override;
    // The one that brings the depth to 0 allows GFXOFF again; false without a set-up or when refused.
    bool CleanupAccess() override;
    // 0 done, -1 when the set-up failed (nothing read or written). direct: no set-up or clean-up.
    std::int32_t ReadRegister32(std::uint32_t offset, std::uint32_t* value, bool direct) override;
    std::int32_t WriteRegister32(std::uint32_t offset, std::uint32_t value, bool direct) override;

    bool IsGfxOffEnabled() const { return m_bGfxOffEnabled; }
    std::int32_t GetAccessDepth() const { return m_nAccessDepth; }

private:
    CTarsa21GraphicsDevice* m_pDevice;
    CTarsa21SMCControl* m_pSmcControl;
    std::int32_t m_nAccessDepth = 0;
    bool m_bGfxOffEnabled = false;
};
