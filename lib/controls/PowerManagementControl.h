// The power-management control base: clock- and power-gating queries, PCC, power level, and its register list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPowerManagementControl {
public:
    // Internal power-gating feature ids.
    enum PowerGatingFeature : std::uint32_t {
        PG_JEZ = 1,
        PG_JOQ = 2,
        PG_DRMDMA = 3,
        PG_MC = 4,
        PG_GFX_CGPG = 6,
        PG_CP = 7,
        PG_GFX_DMG = 8,
        PG_GFX_SMG = 9,
        PG_GFX_DFG = 10,
        PG_GFX_SFG = 11,
        PG_GFX_CG_PIPELINE = 12,
        PG_SCLK_SLOWDOWN_UP = 13,
        PG_SCLK_SLOWDOWN_DOWN = 14,
        PG_SAMU = 15,
        PG_ACP = 16,
        PG_ACP_P1 = 17,
        PG_ACP_P2 = 18,
        PG_ACP_AZ = 19,
        PG_ACP_DSP0 = 20,
        PG_ACP_DSP1 = 21,
        PG_ACP_DSP2 = 22,
        PG_SDMA = 23,
        PG_XDMA = 24,
        PG_DCE_PIPE0 = 25,
        PG_DCE_PIPE1 = 26,
        PG_DCE_PIPE2 = 27,
        PG_DCE_PIPE3 = 28,
        PG_DCE_PIPE4 = 29,
        PG_DCE_PIPE5 = 30,
        PG_VDDGFX = 31,
        PG_JIR = 32,
        PG_ATHUB = 33,
        PG_GFXOFF = 34,
        PG_GFX_CGPG_P1 = 35,
        PG_GFX = 36,
    };
    // Internal clock-gating feature ids (2, 5, 6, 7, 13, 19, 22 and 27 to 29 have no public id).
    enum ClockGatingFeature : std::uint32_t {
        CG_GFX_MGCG = 1,
        CG_GFX_CGCG = 3,
        CG_GFX_CGLS = 4,
        CG_MC_LS = 8,
        CG_MC_MGCG = 9,
        CG_DRMDMA_MGCG = 10,
        CG_BIF_LS = 11,
        CG_JEZ_MGCG = 12,
        CG_JOQ_MGCG = 14,
        CG_SPU_MGCG = 15,
        CG_XDMA_SCLK = 16,
        CG_HDP_MGCG = 17,
        CG_HDP_LS = 18,
        CG_XDMA_LS = 20,
        CG_DRM_LS = 21,
        CG_SDMA_LS = 23,
        CG_SAMU_MGCG = 24,
        CG_SAMU_MGLS = 25,
        CG_ACP = 26,
        CG_ATHUB = 30,
        CG_UMC_MGCG = 31,
        CG_ROM = 32,
        CG_JIR_MGCG = 33,
    };
    // Bits of the capability words the flat interfaces build from the capability queries.
    static constexpr std::uint32_t CG_CAP_STATUS = 0x1, CG_CAP_STATE = 0x2, CG_CAP_CONTROL = 0x4;
    static constexpr std::uint32_t PG_CAP_STATUS = 0x1, PG_CAP_STATE = 0x4, PG_CAP_FLAG8 = 0x8, PG_CAP_FLAG10 = 0x10;

    // One named power-management register: its value words and its fields.
    class CRegister {
    public:
        struct Field {
            std::string name;
            std::uint32_t word = 0;
            std::uint32_t shift = 0;
            std::uint32_t width = 0;
        };

        explicit CRegister(const std::string& name = std::string()) : m_sName(name) {}
        virtual ~CRegister() = default;
        // Base: false, nothing read or written.
        virtual bool ReadFromHardware();
        virtual bool WriteToHardware();
        // Throws std::runtime_error past the last field.
        Field& GetField(std::size_t index);
        // Base: false, value untouched.
        virtual bool GetFieldValue(std::size_t index, std::uint32_t* value);
        virtual bool SetFieldValue(std::size_t index, std::uint32_t value);

        std::string m_sName;
        std::vector<std::uint32_t> m_Values;
        std::vector<Field> m_Fields;
    };

    CPowerManagementControl() = default;
    // Deletes the registers of the list.
    virtual ~CPowerManagementControl();
    CPowerManagementControl(const CPowerManagementControl&) = delete;
    CPowerManagementControl& operator=(const CPowerManagementControl&) = delete;

    virtual bool QueryPowerNumber(std::uint32_t kind);
    virtual bool GetPowerNumber(std::uint32_t kind, std::uint32_t* value);
    // Base: count 1, true.
    virtual bool QueryClockGatingInstanceCount(std::uint32_t id, std::uint32_t* count);
    virtual bool IsClockGatingStatusSupported(std::uint32_t id);
    virtual bool IsClockGatingStateSupported(std::uint32_t id);
    virtual bool IsClockGatingControlSupported(std::uint32_t id);
    virtual bool GetClockGatingStatus(std::uint32_t id);
    virtual bool GetClockGatingInstanceStatus(std::uint32_t id, std::uint32_t instance);
    virtual bool GetClockGatingState(std::uint32_t id);
    virtual bool GetClockGatingInstanceState(std::uint32_t id, std::uint32_t instance);
    virtual void SetClockGatingControl(std::uint32_t id, bool enable);
    // Base: count 1, true.
    virtual bool QueryPowerGatingInstanceCount(std::uint32_t id, std::uint32_t* count);
    virtual bool IsPowerGatingStatusSupported(std::uint32_t id);
    virtual bool QueryPowerGatingFlag8(std::uint32_t id);
    virtual bool IsPowerGatingStateSupported(std::uint32_t id);
    virtual bool QueryPowerGatingFlag10(std::uint32_t id);
    virtual bool GetPowerGatingStatus(std::uint32_t id);
    virtual bool GetPowerGatingInstanceStatus(std::uint32_t id, std::uint32_t instance);
    virtual void SetPowerGatingControl(std::uint32_t id, bool enable);
    // True: the block is powered, not gated.
    virtual bool GetPowerGatingState(std::uint32_t id);
    virtual bool GetPowerGatingInstanceState(std::uint32_t id, std::uint32_t instance);
    virtual std::uint32_t GetPowerGatingCount(std::uint32_t id);
    // 1 dynamic, 0 static, -1 unknown.
    virtual std::int32_t GetPowerGatingType(std::uint32_t id);
    virtual std::int32_t GetPowerGatingInstanceType(std::uint32_t id, std::uint32_t instance);
    // The number of powered-on tiles with a comma-separated list in the buffer when it fits; -1 unknown.
    virtual std::int32_t GetPowerGatingPoweredOnTiles(std::uint32_t id, char* buffer, std::uint32_t length);
    virtual std::int32_t GetPowerGatingInstancePoweredOnTiles(std::uint32_t id, char* buffer, std::uint32_t length,
                                                              std::uint32_t instance);
    // Mode 1 or 2.
    virtual bool PCCSetControl(std::uint8_t mode);
    // Kind 3.
    virtual bool PCCGetStatus(std::uint32_t kind, std::uint32_t* value);
    virtual bool IsPCCSupported();
    virtual bool SetPowerLevel(std::uint32_t level);
    virtual bool SetPowerLimit(std::uint32_t watts);
    // The power level of selector 0 and of selector 1.
    virtual bool GetPowerLevel(std::uint32_t* value);
    virtual bool GetPowerLevel1(std::uint32_t* value);

    // The register list the flat interfaces walk; null when the index is outside it (or the entry is empty).
    std::size_t GetRegisterCount() const { return m_RegisterList.size(); }
    CRegister* GetRegister(std::size_t index) const;
    // Text of a power-gating state as the flat interfaces show it: "ON" or "OFF".
    static const char* PowerGatingStateText(bool on) { return on ? "ON" : "OFF"; }

protected:
    // Owned; entries may be null.
    std::vector<CRegister*> m_RegisterList;
};
