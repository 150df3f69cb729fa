/* The GC service library's entry points: creation and the per-version operation table, the start
 * sequence with the golden settings and the optional features, clock gating and release. */
#include "gc_internal.h"

#include <stddef.h>
#include <string.h>

_Static_assert(sizeof(gc_init_input) == GC_INIT_INPUT_SIZE, "the GC creation request is 736 bytes");
_Static_assert(sizeof(gc_init_output) == GC_INIT_OUTPUT_SIZE, "the GC creation result is 2128 bytes");

bool gc_sw_init(const gc_init_input* input, gc_init_output* output)
{
    if (!input || !output || input->size != GC_INIT_INPUT_SIZE || output->size != GC_INIT_OUTPUT_SIZE ||
        input->ip_block.words[1] != 1)
        return false;
    gc_context* context = (gc_context*)gc_alloc_sys_mem(input->cos, sizeof(gc_context));
    if (!context) {
        output->context = NULL;
        return false;
    }
    if (gc_zero_mem(input->cos, context, sizeof *context) != GC_OK)
        memset(context, 0, sizeof *context);
    output->context = context;
    context->cgs = input->cgs;
    context->cos = input->cos;
    context->ip = input->ip_block;
    if (gc_init_function_pointer_list(context, gc_ip_version(context)) != GC_OK) {
        /* A version the library does not serve: the context is of no use to anyone. */
        output->context = NULL;
        gc_free_sys_mem(input->cos, context);
        return false;
    }
    return true;
}

uint32_t gc_init_function_pointer_list(gc_context* context, uint32_t version)
{
    gc_ip_funcs* f = &context->funcs;
    memset(f, 0, sizeof *f);
    switch (version) {
    case GC_VERSION(9, 3, 0):
        f->init_csb_info = gc_init_csb_info_9_0;
        f->setup_rlc = gc_setup_rlc_9_0;
        return GC_OK;
    case GC_VERSION(10, 1, 0):
    case GC_VERSION(10, 1, 1):
    case GC_VERSION(10, 1, 2):
        f->init_csb_info = gc_init_csb_info_10_1;
        f->setup_rlc = gc_setup_rlc_10_1;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_10_1;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_10_1;
        f->control_power_features = gc_control_power_features_10_1;
        return GC_OK;
    case GC_VERSION(10, 3, 0):
    case GC_VERSION(10, 3, 2):
    case GC_VERSION(10, 3, 4):
    case GC_VERSION(10, 3, 5):
        f->init_csb_info = gc_init_csb_info_10_1;
        f->setup_rlc = gc_setup_rlc_10_1;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_10_3;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_10_3;
        f->control_power_features = gc_control_power_features_10_1;
        return GC_OK;
    case GC_VERSION(10, 3, 1):
    case GC_VERSION(10, 3, 3):
    case GC_VERSION(10, 3, 6):
    case GC_VERSION(10, 3, 7):
        f->init_csb_info = gc_init_csb_info_10_3_1;
        f->setup_rlc = gc_setup_rlc_10_3_1;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_10_3_1;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_10_3_1;
        f->control_power_features = gc_control_power_features_10_3_1;
        f->control_power_gating = gc_control_power_gating_10_3_1;
        return GC_OK;
    case GC_VERSION(11, 0, 0):
        f->init_csb_info = gc_init_csb_info_10_1;
        f->setup_rlc = gc_setup_rlc_11_0;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_11_0;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_11_0;
        f->control_power_features = gc_control_power_features_11_0;
        return GC_OK;
    case GC_VERSION(11, 0, 1):
        f->init_csb_info = gc_init_csb_info_10_1;
        f->setup_rlc = gc_setup_rlc_11_0_1;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_11_0_1;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_11_0_1;
        f->control_power_features = gc_control_power_features_11_0_1;
        return GC_OK;
    case GC_VERSION(11, 0, 2):
        f->init_csb_info = gc_init_csb_info_11_0_2;
        f->setup_rlc = gc_setup_rlc_11_0_2;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_11_0_2;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_11_0_2;
        f->control_power_features = gc_control_power_features_11_0;
        return GC_OK;
    case GC_VERSION(11, 0, 3):
        f->init_csb_info = gc_init_csb_info_11_0_3;
        f->setup_rlc = gc_setup_rlc_11_0_3;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_11_0_3;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_11_0_3;
        f->control_power_features = gc_control_power_features_11_0_3;
        return GC_OK;
    case GC_VERSION(11, 5, 0):
    case GC_VERSION(11, 5, 1):
    case GC_VERSION(11, 5, 2):
    case GC_VERSION(11, 5, 3):
        f->init_csb_info = gc_init_csb_info_11_5;
        f->setup_rlc = gc_setup_rlc_11_5;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_11_5;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_11_5;
        f->control_power_features = gc_control_power_features_11_5;
        return GC_OK;
    case GC_VERSION(12, 0, 0):
    case GC_VERSION(12, 0, 1):
        f->init_csb_info = gc_init_csb_info_12_0;
        f->setup_rlc = gc_setup_rlc_12_0;
        f->enter_rlc_safe_mode = gc_enter_rlc_safe_mode_11_0;
        f->exit_rlc_safe_mode = gc_exit_rlc_safe_mode_11_0;
        f->control_power_features = gc_control_power_features_12_0;
        f->program_cp_arch_select = gc_program_cp_arch_select_11_0;
        f->tmz_config = gc_tmz_config_10_1;
        f->force_enable_spp = gc_force_enable_spp_11_0;
        f->enable_qos_measurement = gc_enable_qos_measurement_11_0;
        f->enable_spi_wave_throttle = gc_enable_spi_wave_throttle_11_0;
        f->set_clock_gating_feature_flag = gc_set_clock_gating_feature_flag_12_0;
        return GC_OK;
    default:
        return GC_FAILED;
    }
}

void gc_set_config_flags(gc_context* context, uint64_t qos_and_spi, uint32_t spp)
{
    if (!context)
        return;
    context->qos_measurement = (uint32_t)qos_and_spi != 0;
    context->spi_wave_throttle = (uint32_t)(qos_and_spi >> 32) != 0;
    context->force_spp = spp != 0;
}

uint32_t gc_apply_golden_list(gc_context* context, const uint32_t* list)
{
    /* Records of {offset, segment, mask, value}, ended by segment 0xFFFFFFFF. */
    for (const uint32_t* r = list; r[1] != 0xFFFFFFFFu; r += 4) {
        const uint32_t address = gc_reg_offset(&context->ip, r[1], r[0]);
        uint32_t value = r[3];
        if (r[2] != 0xFFFFFFFFu)
            value = (gc_cgs_read_register(context, address, GC_IP_ID) & ~r[2]) | (r[3] & r[2]);
        gc_cgs_write_register(context, address, value, GC_IP_ID);
    }
    return GC_OK;
}

uint32_t gc_program_golden_settings(gc_context* context)
{
    const uint32_t version = gc_ip_version(context);
    if (version == GC_VERSION(11, 0, 0) || version == GC_VERSION(11, 0, 2) || version == GC_VERSION(11, 0, 3))
        return GC_OK;
    const uint32_t* list =
        gc_cgs_query_golden_settings(context, GC_IP_ID, context->ip.words[2], context->ip.words[3]);
    if (!list)
        return GC_FAILED;
    return gc_apply_golden_list(context, list);
}

bool gc_hw_init(gc_context* context)
{
    if (!context)
        return false;
    gc_ip_funcs* f = &context->funcs;
    if (f->init_csb_info)
        gc_init_csb_lib(context); /* the RLC set-up programs whatever buffer there is */
    if (f->program_cp_arch_select)
        f->program_cp_arch_select(context);
    if (gc_program_golden_settings(context) != GC_OK)
        return false;
    gc_op steps[] = {f->tmz_config, f->setup_rlc, f->force_enable_spp, f->enable_qos_measurement,
                     f->enable_spi_wave_throttle};
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i)
        if (steps[i] && steps[i](context) != GC_OK)
            return false;
    return true;
}

bool gc_enable_clock_gating(gc_context* context, uint32_t flags, uint8_t enable)
{
    if (!context)
        return false;
    /* Bits 0-10 keep their place, 12-15 move down one, bit 11 is dropped; bit 16 is power gating. */
    context->gc_cg_feature_mask = (flags & 0x7FFu) | ((flags >> 1) & 0x7800u);
    context->power_gating = (flags & 0x10000u) != 0;
    uint32_t status = GC_OK;
    if (context->funcs.control_power_features) {
        status = context->funcs.control_power_features(context, enable);
        if (status != GC_OK)
            return false;
    }
    if (context->funcs.control_power_gating)
        status = context->funcs.control_power_gating(context, enable);
    return status == GC_OK;
}

uint32_t gc_sw_fini(gc_context* context)
{
    if (context) {
        /* The clear-state buffer goes with the context that owns it. */
        gc_release_csb_buffer(context);
        gc_free_sys_mem(context->cos, context);
    }
    return 1;
}

uint32_t gc_tmz_config_10_1(gc_context* context)
{
    gc_write_ext2(context, 0, 0x1DF9, 0xC0000080u);
    return GC_OK;
}

uint32_t gc_program_cp_arch_select_11_0(gc_context* context)
{
    gc_write(context, 1, 0x2A00, gc_read(context, 1, 0x2A00) | 1u);
    gc_write(context, 1, 0x2903, gc_read(context, 1, 0x2903) | 1u);
    return GC_OK;
}

uint32_t gc_enable_qos_measurement_11_0(gc_context* context)
{
    if (!context->qos_measurement)
        return GC_OK;
    gc_write(context, 1, 0x2441, gc_read(context, 1, 0x2441) | 0x200000u);
    for (uint32_t i = 1; i <= 15; ++i) {
        gc_write(context, 1, 0x900, i << 4);
        gc_write(context, 0, 0x1F71, (gc_read(context, 0, 0x1F71) & ~0xFu) | 0xFu);
    }
    gc_write(context, 1, 0x900, 0);
    return GC_OK;
}

uint32_t gc_enable_spi_wave_throttle_11_0(gc_context* context)
{
    if (!context->spi_wave_throttle)
        return GC_OK;
    const uint32_t value = gc_read(context, 0, 0x14C3);
    if (!(value & 1u))
        gc_write(context, 0, 0x14C3, value | 1u);
    return GC_OK;
}

uint32_t gc_force_enable_spp_11_0(gc_context* context)
{
    if (!context->force_spp)
        return GC_OK;
    const uint32_t value = gc_read(context, 1, 0x4D0C);
    if (!(value & 1u))
        gc_write(context, 1, 0x4D0C, value | 1u);
    return GC_OK;
}
