/* Clock and power gating of every GC version: the 10.x sequences, the 11.x and 12.0 fine-grain bits with
 * their coarse-grain and power-gating parts, each register change of the coarse part inside RLC safe mode. */
#include "gc_internal.h"

#include <stddef.h>

enum {
    MGCG = 0x1,
    MGLS = 0x2,
    CGCG = 0x4,
    CGLS = 0x8,
    CP_LS = 0x40,
    RLC_LS = 0x80,
    CGCG_3D = 0x100,
    CGLS_3D = 0x200,
    SRAM_FGCG = 0x800,
    REPEATER_FGCG = 0x1000,
    PERF_CLK = 0x2000,
    RLC_REPEATER_FGCG = 0x4000,
    CGCG_CLASS = CGCG | CGLS | CGCG_3D | CGLS_3D,
};

static const char kFile[] = "gc_ip_pwr_ctrl";

/* Read-modify-write made only when the value changes (the 10.x style). */
static void update(gc_context* c, uint32_t segment, uint32_t offset, uint32_t clear, uint32_t set)
{
    const uint32_t old = gc_read(c, segment, offset);
    const uint32_t value = (old & ~clear) | set;
    if (value != old)
        gc_write(c, segment, offset, value);
}

/* Read-modify-write written whatever the value (the 11.x and 12.0 style). */
static void modify(gc_context* c, uint32_t segment, uint32_t offset, uint32_t clear, uint32_t set)
{
    gc_write(c, segment, offset, (gc_read(c, segment, offset) & ~clear) | set);
}

typedef void (*gating_body)(gc_context* context, uint8_t enable, const void* data);

/* Enter safe mode, change the registers, leave; a failed entry changes nothing. */
static uint32_t in_safe_mode(gc_context* context, gating_body body, uint8_t enable, const void* data)
{
    if (!context->funcs.enter_rlc_safe_mode) {
        gc_log(context, 0, "gc_safe_mode_frame", kFile, __LINE__, "No implementation present to enter RLC safe mode!");
        return GC_FAILED;
    }
    const uint32_t status = context->funcs.enter_rlc_safe_mode(context);
    if (status != GC_OK)
        return status;
    body(context, enable, data);
    if (!context->funcs.exit_rlc_safe_mode) {
        gc_log(context, 0, "gc_safe_mode_frame", kFile, __LINE__, "No implementation present to exit RLC safe mode!");
        return GC_FAILED;
    }
    return context->funcs.exit_rlc_safe_mode(context);
}

/* ---- 10.x ---- */

static void mg_step_10(gc_context* c, uint8_t enable)
{
    const uint32_t mask = c->gc_cg_feature_mask;
    if (enable && (mask & MGCG)) {
        update(c, 1, 0x4C48, 0x10166, 0);
        if (mask & MGLS) {
            if (mask & CP_LS)
                update(c, 0, 0x1E19, 0, 1);
            if (mask & RLC_LS)
                update(c, 1, 0x4C06, 0, 1);
        }
        return;
    }
    update(c, 1, 0x4C48, 0, 0x10166);
    update(c, 1, 0x4C06, 1, 0);
    update(c, 0, 0x1E19, 1, 0);
}

static void cg_step_10(gc_context* c, uint8_t enable, uint32_t cg, uint32_t ls, uint32_t reg, uint32_t override_clear)
{
    const uint32_t mask = c->gc_cg_feature_mask;
    if (!enable) {
        update(c, 1, reg, ((mask & cg) ? 1u : 0u) | ((mask & ls) ? 2u : 0u), 0);
        return;
    }
    update(c, 1, 0x4C48, override_clear, 0);
    const uint32_t value = ((mask & cg) ? 0x3601u : 0u) | ((mask & ls) ? 0x3Eu : 0u);
    update(c, 1, reg, 0xFFFFFFFFu, value);
    update(c, 0, 0xF62, 0xFFFFFFFFu, 0x900100u);
}

static int three_d_10_1(uint32_t mask)
{
    return (mask & (CGCG_3D | CGLS_3D)) != 0;
}

static int three_d_10_3_1(uint32_t mask)
{
    return ((mask & CGCG_3D) && (mask & CGCG)) || ((mask & CGLS_3D) && (mask & CGLS));
}

static void features_10(gc_context* c, uint8_t enable, int (*three_d)(uint32_t))
{
    const uint32_t mask = c->gc_cg_feature_mask;
    const uint32_t cg_override = ((mask & CGCG) ? 0x8u : 0u) | ((mask & CGLS) ? 0x10u : 0u);
    const uint32_t three_d_override = (mask & CGCG_3D) ? 0x80u : 0u;
    if (enable) {
        update(c, 0, 0x1E0A, 0, 0x3C0000);
        if (mask & (MGCG | MGLS))
            mg_step_10(c, 1);
        if (mask & (CGCG | CGLS))
            cg_step_10(c, 1, CGCG, CGLS, 0x4C49, cg_override);
        if (three_d(mask))
            cg_step_10(c, 1, CGCG_3D, CGLS_3D, 0x4CC5, three_d_override);
        return;
    }
    if (mask & (CGCG | CGLS))
        cg_step_10(c, 0, CGCG, CGLS, 0x4C49, 0);
    if (three_d(mask))
        cg_step_10(c, 0, CGCG_3D, CGLS_3D, 0x4CC5, 0);
    if (mask & (MGCG | MGLS))
        mg_step_10(c, 0);
    update(c, 0, 0x1E0A, 0x3C0000, 0);
}

static void body_10_1(gc_context* c, uint8_t enable, const void* data)
{
    (void)data;
    features_10(c, enable, three_d_10_1);
}
static void body_10_3_1(gc_context* c, uint8_t enable, const void* data)
{
    (void)data;
    features_10(c, enable, three_d_10_3_1);
}

uint32_t gc_control_power_features_10_1(gc_context* context, uint8_t enable)
{
    return in_safe_mode(context, body_10_1, enable, NULL);
}

uint32_t gc_control_power_features_10_3_1(gc_context* context, uint8_t enable)
{
    return in_safe_mode(context, body_10_3_1, enable, NULL);
}

/* Power gating on with its delay programmed once (the setting or the default), or off. */
static void cgpg(gc_context* c, uint8_t enable, uint32_t default_delay)
{
    if (!enable) {
        update(c, 1, 0x4C43, 1, 0);
        return;
    }
    update(c, 1, 0x4C43, 0, 1);
    if (gc_read(c, 1, 0x4C78) == 0) {
        uint32_t delay = default_delay;
        gc_read_config_setting(c, "SwGcCGPGDelay", &delay, default_delay);
        gc_write(c, 1, 0x4C78, delay);
    }
}

static void body_pg_10_3_1(gc_context* c, uint8_t enable, const void* data)
{
    (void)data;
    if ((c->gc_cg_feature_mask & CGCG) && c->power_gating)
        cgpg(c, enable, 20000);
}

uint32_t gc_control_power_gating_10_3_1(gc_context* context, uint8_t enable)
{
    return in_safe_mode(context, body_pg_10_3_1, enable, NULL);
}

/* ---- 11.x and 12.0 ---- */

typedef struct {
    uint32_t bit1_first;  /* 0:0x5C, 12.0 0:0x55 */
    uint32_t bit1_second; /* 0:0x65C, 12.0 0:0x655; 0 when the version has none */
    int rlc_repeater;     /* bit 0 of the override register (12.0) */
} gc11_variant;

static const gc11_variant kV11_0 = {0x5C, 0x65C, 0};
static const gc11_variant kV11_0_1 = {0x5C, 0, 0};
static const gc11_variant kV11_0_3 = {0x5C, 0x65C, 0};
static const gc11_variant kV11_5 = {0x5C, 0, 0};
static const gc11_variant kV12_0 = {0x55, 0x655, 1};

static void fine_grain(gc_context* c, uint8_t enable, const gc11_variant* v)
{
    const uint32_t mask = c->gc_cg_feature_mask;
    struct {
        uint32_t feature, bits;
        int inverted;
    } rows[] = {
        {MGCG, 0x26, 0},
        {SRAM_FGCG, 0x100, 0},
        {REPEATER_FGCG, 0x200, 0},
        {PERF_CLK, 0x400, 1},
        {RLC_REPEATER_FGCG, 0x1, 0},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        if (!(mask & rows[i].feature) || (rows[i].feature == RLC_REPEATER_FGCG && !v->rlc_repeater))
            continue;
        const int set = enable ? rows[i].inverted : !rows[i].inverted;
        modify(c, 1, 0x4C48, set ? 0 : rows[i].bits, set ? rows[i].bits : 0);
    }
}

static uint32_t coarse_value(uint32_t value, uint32_t mask, uint32_t cg, uint32_t ls)
{
    if (mask & cg)
        value = (value & 0xF80000FFu) | 0x3601u;
    if (mask & ls)
        value = (value & ~0xFFu) | ((value & 0x3u) | 0x3Eu);
    return value;
}

static void body_enable_cgcg(gc_context* c, uint8_t enable, const void* data)
{
    (void)enable;
    const gc11_variant* v = (const gc11_variant*)data;
    const uint32_t mask = c->gc_cg_feature_mask;
    const uint32_t override = ((mask & CGCG) ? 0x8u : 0u) | ((mask & CGLS) ? 0x10u : 0u) |
                              ((mask & (CGCG_3D | CGLS_3D)) ? 0x80u : 0u);
    modify(c, 1, 0x4C48, override, 0);
    gc_write(c, 1, 0x4C49, coarse_value(gc_read(c, 1, 0x4C49), mask, CGCG, CGLS));
    gc_write(c, 1, 0x4CC5, coarse_value(gc_read(c, 1, 0x4CC5), mask, CGCG_3D, CGLS_3D));
    gc_write(c, 0, 0xF62, 0x900100u);
    modify(c, 0, 0x1DE9, 0, 0x3C0000);
    modify(c, 0, v->bit1_first, 0, 0x2);
    if (v->bit1_second)
        modify(c, 0, v->bit1_second, 0, 0x2);
}

static void body_disable_cgcg(gc_context* c, uint8_t enable, const void* data)
{
    (void)enable;
    const gc11_variant* v = (const gc11_variant*)data;
    const uint32_t mask = c->gc_cg_feature_mask;
    modify(c, 1, 0x4C49, ((mask & CGCG) ? 1u : 0u) | ((mask & CGLS) ? 2u : 0u), 0);
    modify(c, 1, 0x4CC5, ((mask & CGCG_3D) ? 1u : 0u) | ((mask & CGLS_3D) ? 2u : 0u), 0);
    modify(c, 0, v->bit1_first, 0x2, 0);
    if (v->bit1_second)
        modify(c, 0, v->bit1_second, 0x2, 0);
}

static uint32_t coarse(gc_context* c, const gc11_variant* v, int enable)
{
    return in_safe_mode(c, enable ? body_enable_cgcg : body_disable_cgcg, (uint8_t)enable, v);
}

static void body_cgpg_5000(gc_context* c, uint8_t enable, const void* data)
{
    (void)data;
    cgpg(c, enable, 5000);
}

/* 11.0, 11.0.3, 12.0: the fine-grain bits, then the coarse-grain part for any CGCG-class feature. */
static uint32_t control_simple(gc_context* c, uint8_t enable, const gc11_variant* v)
{
    fine_grain(c, enable, v);
    if (!(c->gc_cg_feature_mask & CGCG_CLASS))
        return GC_OK;
    return coarse(c, v, enable);
}

/* 11.0.1, 11.5: as above, the enable run once more, then power gating with CGCG. */
static uint32_t control_with_pg(gc_context* c, uint8_t enable, const gc11_variant* v)
{
    const uint32_t mask = c->gc_cg_feature_mask;
    fine_grain(c, enable, v);
    const int pg = (mask & CGCG) && c->power_gating;
    if (enable) {
        uint32_t status = GC_OK;
        if (mask & (CGCG | CGLS))
            status = coarse(c, v, 1);
        if (mask & CGCG_CLASS)
            status = coarse(c, v, 1);
        if (status == GC_OK && pg)
            return in_safe_mode(c, body_cgpg_5000, 1, NULL);
        return status;
    }
    if (mask & CGCG_CLASS) {
        const uint32_t status = coarse(c, v, 0);
        if (status != GC_OK)
            return status;
    }
    if (pg)
        return in_safe_mode(c, body_cgpg_5000, 0, NULL);
    return GC_OK;
}

uint32_t gc_control_power_features_11_0(gc_context* c, uint8_t enable)
{
    return control_simple(c, enable, &kV11_0);
}
uint32_t gc_control_power_features_11_0_3(gc_context* c, uint8_t enable)
{
    return control_simple(c, enable, &kV11_0_3);
}
uint32_t gc_control_power_features_12_0(gc_context* c, uint8_t enable)
{
    return control_simple(c, enable, &kV12_0);
}
uint32_t gc_control_power_features_11_0_1(gc_context* c, uint8_t enable)
{
    return control_with_pg(c, enable, &kV11_0_1);
}
uint32_t gc_control_power_features_11_5(gc_context* c, uint8_t enable)
{
    return control_with_pg(c, enable, &kV11_5);
}

uint32_t gc_set_clock_gating_feature_flag_12_0(gc_context* context)
{
    context->gc_cg_feature_mask = MGCG | CGCG | CGLS | CGCG_3D | CGLS_3D;
    return context->gc_cg_feature_mask;
}
