/* The Lin-path graphics-core backend: context, initialisation (clear-state buffer, golden settings, RLC
 * set-up) and the clock-gating entry. */
#include "gc_lnx.h"

#include "../sdma_reg_defaults.h"

#include <stdlib.h>
#include <string.h>

#define GC_IP_INDEX 11u
#define DIE_IP_INDEX 7u
#define HASH_IP_INDEX 39u

enum {
    GC_9_4_1 = 0x090401,
    GC_9_4_2 = 0x090402,
    GC_9_4_3 = 0x090403,
    GC_10_1_0 = 0x0A0100,
    GC_10_1_1 = 0x0A0101,
};

uint32_t lnx_gc_version(const lnx_gc_context* context)
{
    return lnx_cgs_get_hw_version(context->gc_record);
}

uint32_t lnx_gc_read(lnx_gc_context* context, uint32_t segment, uint32_t offset)
{
    return lnx_cgs_read_register(context->cgs, lnx_cgs_get_reg_offset(context->gc_record, segment, offset),
                                 GC_IP_INDEX);
}

void lnx_gc_write(lnx_gc_context* context, uint32_t segment, uint32_t offset, uint32_t value)
{
    lnx_cgs_write_register(context->cgs, lnx_cgs_get_reg_offset(context->gc_record, segment, offset), value,
                           GC_IP_INDEX);
}

/* ---- clear-state buffer ---- */

static uint32_t csb_size(const lnx_gc_csb_extent* extents, uint32_t tail)
{
    uint32_t dwords = 5;
    for (const lnx_gc_csb_extent* e = extents; e->count != 0; ++e)
        dwords += 2 + e->count;
    return dwords + tail;
}

uint32_t gfx_v9_0_get_csb_size(lnx_gc_context* context)
{
    (void)context;
    return csb_size(lnx_gc_csb_extents_9, 4);
}

uint32_t gfx_v10_0_get_csb_size(lnx_gc_context* context)
{
    (void)context;
    return csb_size(lnx_gc_csb_extents_10, 7);
}

static uint32_t csb_default(uint32_t reg, bool generation10)
{
    for (const lnx_gc_csb_default* d = lnx_gc_csb_defaults; d->reg != 0; ++d)
        if (d->reg == reg)
            return d->value;
    if (generation10)
        for (const lnx_gc_csb_default* d = lnx_gc_csb_defaults_10; d->reg != 0; ++d)
            if (d->reg == reg)
                return d->value;
    return 0;
}

static int csb_buffer(lnx_gc_context* context, uint32_t* buffer, const lnx_gc_csb_extent* extents,
                      bool generation10)
{
    if (!buffer)
        return 1;
    uint32_t n = 0;
    buffer[n++] = 0xC0004A00u;
    buffer[n++] = 0x20000000u;
    buffer[n++] = 0xC0012800u;
    buffer[n++] = 0x80000000u;
    buffer[n++] = 0x80000000u;
    for (const lnx_gc_csb_extent* e = extents; e->count != 0; ++e) {
        buffer[n++] = 0xC0006900u | ((e->count & 0x3FFFu) << 16);
        buffer[n++] = e->first - 0xA000u;
        for (uint32_t i = 0; i < e->count; ++i)
            buffer[n++] = csb_default(e->first + i, generation10);
    }
    if (generation10) {
        buffer[n++] = 0xC0016900u;
        buffer[n++] = lnx_cgs_get_reg_offset(context->gc_record, 0, 0xD7) - 0xA000u;
        buffer[n++] = 0;
    }
    buffer[n++] = 0xC0004A00u;
    buffer[n++] = 0x30000000u;
    buffer[n++] = 0xC0001200u;
    buffer[n++] = 0;
    return 0;
}

int gfx_v9_0_get_csb_buffer(lnx_gc_context* context, uint32_t* buffer)
{
    return csb_buffer(context, buffer, lnx_gc_csb_extents_9, false);
}

int gfx_v10_0_get_csb_buffer(lnx_gc_context* context, uint32_t* buffer)
{
    return csb_buffer(context, buffer, lnx_gc_csb_extents_10, true);
}

static uint32_t csb_none_size(lnx_gc_context* context)
{
    (void)context;
    return 0;
}

static int csb_none_buffer(lnx_gc_context* context, uint32_t* buffer)
{
    (void)context;
    (void)buffer;
    return 0;
}

static void release_csb(lnx_gc_context* context)
{
    if (context->csb_gpu_address == 0 && !context->csb_host_mirror)
        return;
    lnx_cgs_release_gpu_memory(context->cgs, context->csb_size, context->csb_gpu_address, context->csb_host_mirror,
                               context->csb_gpu_address2);
    context->csb_gpu_address = context->csb_gpu_address2 = context->csb_size = 0;
    context->csb_host_mirror = NULL;
}

int lnx_gc_build_csb(lnx_gc_context* context)
{
    const uint64_t bytes = (uint64_t)context->get_csb_size(context) * 4u;
    if (bytes == 0)
        return 0;
    /* A buffer of an earlier initialisation goes back before the new one is taken. */
    release_csb(context);
    lnx_cgs_allocation allocation;
    int result = lnx_cgs_allocate_gpu_memory(context->cgs, "lnx_cgs_allocate_gpu_memory", bytes, 256, 0x5,
                                             &allocation);
    if (result != 0)
        return result;
    context->csb_gpu_address = allocation.gpu_address;
    context->csb_host_mirror = allocation.host_mirror;
    context->csb_size = bytes;
    context->csb_gpu_address2 = allocation.gpu_address2;
    uint32_t* buffer = (uint32_t*)calloc(1, (size_t)bytes);
    if (!buffer) {
        release_csb(context);
        return 2;
    }
    result = context->get_csb_buffer(context, buffer);
    if (result != 0) {
        free(buffer);
        release_csb(context);
        return result;
    }
    result = lnx_cgs_copy_sys_gpu_memory(context->cgs, context->csb_gpu_address, buffer, bytes);
    free(buffer);
    return result;
}

/* ---- golden settings ---- */

static void apply_row(lnx_gc_context* context, const lnx_gc_golden_row* row)
{
    const uint32_t address = lnx_cgs_get_reg_offset(context->gc_record, row->segment, row->offset);
    const uint32_t ip_index = sdma_ip_code_to_index(row->ip_code);
    uint32_t value = row->or_mask;
    if (row->and_mask != 0xFFFFFFFFu) {
        const uint32_t current = lnx_cgs_read_register(context->cgs, address, ip_index);
        value = (current & ~row->and_mask) | (row->or_mask & row->and_mask);
    }
    lnx_cgs_write_register(context->cgs, address, value, ip_index);
}

static bool row_ends(const lnx_gc_golden_row* row)
{
    return row->ip_code == 0xFFFFFFFFu && row->instance == 0xFFFFFFFFu && row->segment == 0xFFFFFFFFu
           && row->offset == 0xFFFFFFFFu;
}

void lnx_gc_apply_golden(lnx_gc_context* context, const lnx_gc_golden_row* rows)
{
    for (; !row_ends(rows); ++rows)
        apply_row(context, rows);
}

void lnx_gc_apply_hash_bits(lnx_gc_context* context)
{
    const uint32_t source =
        lnx_cgs_read_register(context->cgs, lnx_cgs_get_reg_offset(context->hash_record, 0, 0x64), HASH_IP_INDEX);
    uint32_t bits = 0;
    if (((source >> 2) & 0x1Fu) == 0x1Eu) {
        const uint32_t hash = lnx_cgs_read_register(
            context->cgs, lnx_cgs_get_reg_offset(context->hash_record, 0, 0xFE), HASH_IP_INDEX);
        bits = (hash >> 20) & 7u;
    }
    const uint32_t value = lnx_gc_read(context, 0, 0xB05);
    lnx_gc_write(context, 0, 0xB05, (value & ~(7u << 11)) | (bits << 11));
}

static bool apply_golden_settings(lnx_gc_context* context)
{
    switch (lnx_gc_version(context)) {
    case GC_9_4_1:
        lnx_gc_apply_golden(context, lnx_gc_golden_a);
        return true;
    case GC_9_4_2: {
        const uint32_t die = lnx_cgs_read_register(
                                 context->cgs, lnx_cgs_get_reg_offset(context->die_record, 0, 0x24), DIE_IP_INDEX)
                             & 1u;
        lnx_gc_apply_golden(context, lnx_gc_golden_b);
        lnx_gc_apply_hash_bits(context);
        lnx_gc_apply_golden(context, die ? lnx_gc_golden_c1 : lnx_gc_golden_c0);
        return true;
    }
    case GC_9_4_3:
        return true;
    case GC_10_1_0:
    case GC_10_1_1:
        lnx_gc_apply_golden(context, lnx_gc_golden_d);
        return true;
    default:
        return false;
    }
}

/* ---- RLC set-up ---- */

static void write_csb_address(lnx_gc_context* context, uint32_t low_mask)
{
    lnx_gc_write(context, 1, 0x4CA3, (uint32_t)(context->csb_gpu_address >> 32));
    lnx_gc_write(context, 1, 0x4CA2, (uint32_t)context->csb_gpu_address & low_mask);
    lnx_gc_write(context, 1, 0x4CA4, (uint32_t)(context->csb_size / 4));
}

int gc_setup_rlc_9_4_1(lnx_gc_context* context)
{
    write_csb_address(context, ~3u);
    return 0;
}

int lin_gc_setup_rlc_10_1(lnx_gc_context* context)
{
    write_csb_address(context, 0xFFFFFFFFu);
    lnx_gc_write(context, 1, 0x4C80, lnx_gc_read(context, 1, 0x4C80) | 3u);
    return 0;
}

int gc_setup_rlc_9_4_3(lnx_gc_context* context)
{
    (void)context;
    return 0;
}

/* ---- context ---- */

static bool select_backend(lnx_gc_context* context, uint32_t* asic_type)
{
    context->get_csb_size = NULL;
    context->get_csb_buffer = NULL;
    context->setup_rlc = NULL;
    context->control_power_features = NULL;
    switch (lnx_gc_version(context)) {
    case GC_9_4_1:
    case GC_9_4_2:
        context->get_csb_size = gfx_v9_0_get_csb_size;
        context->get_csb_buffer = gfx_v9_0_get_csb_buffer;
        context->setup_rlc = gc_setup_rlc_9_4_1;
        context->control_power_features = gc_control_power_features_9_4_1;
        *asic_type = lnx_gc_version(context) == GC_9_4_1 ? 23 : 25;
        return true;
    case GC_9_4_3:
        context->get_csb_size = csb_none_size;
        context->get_csb_buffer = csb_none_buffer;
        context->setup_rlc = gc_setup_rlc_9_4_3;
        context->control_power_features = gc_control_power_features_9_4_3;
        *asic_type = 26;
        return true;
    case GC_10_1_0:
    case GC_10_1_1:
        context->get_csb_size = gfx_v10_0_get_csb_size;
        context->get_csb_buffer = gfx_v10_0_get_csb_buffer;
        context->setup_rlc = lin_gc_setup_rlc_10_1;
        context->control_power_features = lin_gc_control_power_features_10_1;
        *asic_type = 0;
        return true;
    default:
        return false;
    }
}

bool lnx_gc_create_context(const lnx_gc_create_request* request, lnx_gc_create_result* result)
{
    if (!request || !result || request->size != LNX_GC_CREATE_REQUEST_SIZE
        || result->size != LNX_GC_CREATE_RESULT_SIZE || request->gc_record[1] != 1)
        return false;
    lnx_gc_context* context = (lnx_gc_context*)calloc(1, sizeof *context);
    if (!context)
        return false;
    context->cgs = request->cgs;
    context->cos = request->cos;
    memcpy(context->gc_record, request->gc_record, sizeof context->gc_record);
    memcpy(context->die_record, request->die_record, sizeof context->die_record);
    memcpy(context->hash_record, request->hash_record, sizeof context->hash_record);
    uint32_t asic_type = 0;
    if (!select_backend(context, &asic_type)) {
        free(context);
        return false;
    }
    lnx_gc_device* device = (lnx_gc_device*)calloc(1, sizeof *device);
    if (!device) {
        free(context);
        return false;
    }
    device->asic_type = asic_type;
    /* Safe-mode entry waits for the RLC as the SMU core's record does. */
    device->poll_limit = LNX_GC_SAFE_MODE_POLLS;
    device->context = context;
    context->device = device;
    result->context = context;
    return true;
}

void lnx_gc_destroy_context(lnx_gc_context* context)
{
    if (!context)
        return;
    free(context->device);
    free(context);
}

bool lnx_gc_initialize(lnx_gc_context* context)
{
    if (!context)
        return false;
    if (context->get_csb_size && context->get_csb_buffer && lnx_gc_build_csb(context) != 0)
        return false;
    if (!apply_golden_settings(context))
        return false;
    return !context->setup_rlc || context->setup_rlc(context) == 0;
}

bool lnx_gc_control_clock_gating(lnx_gc_context* context, uint32_t flag_word, bool enable)
{
    if (!context || !context->device)
        return false;
    uint32_t flags = flag_word & 0xFFu;
    if (flag_word & 0x100u)
        flags |= LNX_CG_3D_CGCG;
    if (flag_word & 0x200u)
        flags |= LNX_CG_3D_CGLS;
    if (flag_word & 0x400u)
        flags |= 1u << 30;
    context->device->cg_flags |= flags;
    return !context->control_power_features || context->control_power_features(context, enable) == 0;
}
