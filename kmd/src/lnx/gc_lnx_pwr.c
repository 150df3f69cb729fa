/* Graphics-core clock gating of the Lin-path backend: RLC safe mode and the medium-grain, coarse-grain
 * and 3D steps, per version. */
#include "gc_lnx.h"
#include "smu_lnx.h"

typedef struct {
    uint32_t segment, offset;
} gc_reg;

/* Where a version keeps the registers the steps touch. */
typedef struct {
    gc_reg safe_mode;
    gc_reg mg_override;
    gc_reg rlc_ls;
    gc_reg cp_ls;
    gc_reg cg_control;
    gc_reg cg_3d_control;
    gc_reg cg_misc;
    bool clears_override_bit0; /* 9.4.1 and 9.4.2 */
    bool asic23;               /* coarse-grain values of asic type 23, no 3D step */
} gc_pwr_regs;

static uint32_t rd(lnx_gc_context* c, gc_reg r)
{
    return lnx_gc_read(c, r.segment, r.offset);
}
static void wr(lnx_gc_context* c, gc_reg r, uint32_t v)
{
    lnx_gc_write(c, r.segment, r.offset, v);
}
static void write_if_changed(lnx_gc_context* c, gc_reg r, uint32_t old, uint32_t value)
{
    if (old != value)
        wr(c, r, value);
}
static void set_bits(lnx_gc_context* c, gc_reg r, uint32_t bits)
{
    const uint32_t old = rd(c, r);
    write_if_changed(c, r, old, old | bits);
}
static void clear_bits(lnx_gc_context* c, gc_reg r, uint32_t bits)
{
    const uint32_t old = rd(c, r);
    if (old & bits)
        wr(c, r, old & ~bits);
}
static void assign(lnx_gc_context* c, gc_reg r, uint32_t value)
{
    write_if_changed(c, r, rd(c, r), value);
}

static uint32_t flags_of(const lnx_gc_context* c)
{
    return c->device ? c->device->cg_flags : 0;
}

static void enter_safe_mode(lnx_gc_context* c, gc_reg r)
{
    wr(c, r, 3);
    const uint32_t limit = c->device ? c->device->poll_limit : 0;
    for (uint32_t i = 0; i < limit; ++i) {
        if ((rd(c, r) & 1u) == 0)
            break;
        kmd_sleep_us(1);
    }
}
static void leave_safe_mode(lnx_gc_context* c, gc_reg r)
{
    wr(c, r, 1);
}

static void medium_grain(lnx_gc_context* c, const gc_pwr_regs* g, bool enable)
{
    const uint32_t flags = flags_of(c);
    if (enable && (flags & LNX_CG_MGCG)) {
        const uint32_t old = rd(c, g->mg_override);
        uint32_t value = (old & ~((1u << 2) | (1u << 5) | (1u << 6))) | (1u << 1);
        if (g->clears_override_bit0)
            value &= ~1u;
        write_if_changed(c, g->mg_override, old, value);
        if (flags & LNX_CG_MGLS) {
            if (flags & LNX_CG_RLC_LS)
                set_bits(c, g->rlc_ls, 1);
            if (flags & LNX_CG_CP_LS)
                set_bits(c, g->cp_ls, 1);
        }
    } else {
        set_bits(c, g->mg_override, 0x66u | (g->clears_override_bit0 ? 1u : 0u));
        clear_bits(c, g->rlc_ls, 1);
        clear_bits(c, g->cp_ls, 1);
    }
}

static void coarse_grain(lnx_gc_context* c, const gc_pwr_regs* g, bool enable)
{
    const uint32_t flags = flags_of(c);
    if (enable && (flags & LNX_CG_CGCG)) {
        const bool ls = (flags & LNX_CG_CGLS) != 0;
        const uint32_t old = rd(c, g->mg_override);
        uint32_t value = old & ~((1u << 3) | (1u << 4));
        if (!ls)
            value |= 1u << 4;
        write_if_changed(c, g->mg_override, old, value);
        if (g->asic23)
            assign(c, g->cg_control, ls ? 0x20003Fu : 0x200001u);
        else
            assign(c, g->cg_control, ls ? 0x363Fu : 0x3601u);
        assign(c, g->cg_misc, 0x900100u);
    } else {
        clear_bits(c, g->cg_control, 3);
    }
}

static void gating_3d(lnx_gc_context* c, const gc_pwr_regs* g, bool enable)
{
    if (g->asic23)
        return;
    const uint32_t flags = flags_of(c);
    if (enable && (flags & LNX_CG_3D_CGCG)) {
        const uint32_t old = rd(c, g->mg_override);
        write_if_changed(c, g->mg_override, old, old & ~(1u << 7));
        assign(c, g->cg_3d_control, (flags & LNX_CG_3D_CGLS) ? 0x363Fu : 0x3601u);
        assign(c, g->cg_misc, 0x900100u);
    } else {
        clear_bits(c, g->cg_3d_control, 3);
    }
}

static void gate_in_order(lnx_gc_context* c, const gc_pwr_regs* g, bool enable)
{
    if (enable) {
        medium_grain(c, g, true);
        gating_3d(c, g, true);
        coarse_grain(c, g, true);
    } else {
        coarse_grain(c, g, false);
        gating_3d(c, g, false);
        medium_grain(c, g, false);
    }
}

int lin_gc_control_power_features_10_1(lnx_gc_context* c, bool enable)
{
    const gc_pwr_regs g = {{1, 0x4C05}, {1, 0x4C48}, {1, 0x4C06}, {0, 0x1E19}, {1, 0x4C49}, {1, 0x4CC5},
                           {0, 0x0F62}, false,       false};
    enter_safe_mode(c, g.safe_mode);
    gate_in_order(c, &g, enable);
    leave_safe_mode(c, g.safe_mode);
    return 0;
}

int gc_control_power_features_9_4_1(lnx_gc_context* c, bool enable)
{
    const gc_pwr_regs g = {{1, 0x4C05}, {1, 0x4C48}, {1, 0x4C06}, {0, 0x1079}, {1, 0x4C49}, {1, 0x4CC5},
                           {0, 0x01C2}, true,        c->device && c->device->asic_type == 23};
    enter_safe_mode(c, g.safe_mode);
    gate_in_order(c, &g, enable);
    const uint32_t misc = lnx_gc_read(c, 0, 0x106A);
    lnx_gc_write(c, 0, 0x106A, enable ? (misc | (0xFu << 18)) : (misc & ~(0xFu << 18)));
    leave_safe_mode(c, g.safe_mode);
    return 0;
}

int gc_control_power_features_9_4_3(lnx_gc_context* c, bool enable)
{
    /* This version gates on every call, whatever was asked. */
    (void)enable;
    if (!c->device || c->device->asic_type != 26)
        return 0;
    const gc_pwr_regs g = {{0, 0xCC05}, {0, 0xCC48}, {0, 0xCC06}, {0, 0x1079}, {0, 0xCC49}, {0, 0xCC49},
                           {0, 0x01C2}, false,       false};
    enter_safe_mode(c, g.safe_mode);
    medium_grain(c, &g, true);
    leave_safe_mode(c, g.safe_mode);
    enter_safe_mode(c, g.safe_mode);
    coarse_grain(c, &g, true);
    leave_safe_mode(c, g.safe_mode);
    return 0;
}
