// The power-management controls of the Tarsa2x GPUs: power- and clock-gating capabilities, status and state,
// the power numbers, and the few clock-gating switches (Tarsa21/Tarsa22 and Tarsa23; Tarsa24 has none).
#pragma once

#include <cstdint>

#include "controls/PowerManagementControl.h"

class CGraphicsDevice;
class CRegAccessSeq;

class CTarsa2xPowerManagementControl : public CPowerManagementControl {
public:
    ~CTarsa2xPowerManagementControl() override;

    bool QueryPowerNumber(std::uint32_t kind) override { return kind <= 3; }
    bool GetPowerNumber(std::uint32_t kind, std::uint32_t* value) override;
    bool QueryClockGatingInstanceCount(std::uint32_t id, std::uint32_t* count) override;
    bool IsClockGatingStatusSupported(std::uint32_t id) override;
    bool IsClockGatingStateSupported(std::uint32_t id) override { return id == CG_ATHUB; }
    bool IsClockGatingControlSupported(std::uint32_t id) override;
    bool GetClockGatingStatus(std::uint32_t id) override;
    bool GetClockGatingInstanceStatus(std::uint32_t, std::uint32_t) override { return false; }
    bool GetClockGatingState(std::uint32_t id) override;
    bool GetClockGatingInstanceState(std::uint32_t, std::uint32_t) override { return false; }
    void SetClockGatingControl(std::uint32_t id, bool enable) override;
    bool QueryPowerGatingInstanceCount(std::uint32_t id, std::uint32_t* count) override;
    bool IsPowerGatingStatusSupported(std::uint32_t id) override;
    bool IsPowerGatingStateSupported(std::uint32_t id) override;
    bool GetPowerGatingStatus(std::uint32_t id) override;
    bool GetPowerGatingInstanceStatus(std::uint32_t id, std::uint32_t instance) override
    {
        return id == PG_JOQ && instance <= 1;
    }
    bool GetPowerGatingState(std::uint32_t id) override;
    bool GetPowerGatingInstanceState(std::uint32_t id, std::uint32_t instance) override;
    std::int32_t GetPowerGatingType(std::uint32_t id) override { return id == 10 ? 1 : id == 11 ? 0 : -1; }
    std::int32_t GetPowerGatingPoweredOnTiles(std::uint32_t id, char* buffer, std::uint32_t length) override;

    // Ids 2, 8, 9 and 25 to 30.
    virtual bool IsPowerGatingIdListed(std::uint32_t id) { return id <= 30 && (0x7E000304u >> id & 1u) != 0; }
    virtual void setCG_GFX_MGCG(bool enable);
    virtual void SetClockGating22(bool enable);
    virtual void SetClockGating23(bool enable);
    virtual void SetClockGating17(bool enable);

    bool HasGfxAccess() const { return m_pGfxAccessSeq != nullptr; }

protected:
    CTarsa2xPowerManagementControl(CGraphicsDevice* device, const char* className, bool tarsa23);

    // A GFX register read without a prior set-up; false (value 0) without a sequence or on a failed read.
    bool GfxRead(std::uint32_t reg, std::uint32_t* value);
    bool GfxWrite(std::uint32_t reg, std::uint32_t value);
    // GFX on: bits 1..0 of the GFX status register equal 2, read through SMN or through MMIO.
    bool GfxOnSmn();
    bool GfxOnMmio();

    CGraphicsDevice* m_pDevice;
    bool m_bMGCGSaved = false;
    std::uint32_t m_nMGCGValue = 0;
    CRegAccessSeq* m_pGfxAccessSeq = nullptr;

private:
    const char* m_className;
    bool m_bTarsa23;
};

class CTarsa21PowerManagementControl final : public CTarsa2xPowerManagementControl {
public:
    explicit CTarsa21PowerManagementControl(CGraphicsDevice* device);
};

class CTarsa23PowerManagementControl final : public CTarsa2xPowerManagementControl {
public:
    explicit CTarsa23PowerManagementControl(CGraphicsDevice* device);
};
