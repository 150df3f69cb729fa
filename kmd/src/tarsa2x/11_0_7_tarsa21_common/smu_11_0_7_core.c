/* The SMU 11.0.7 back end's software and hardware starts and exits, its firmware constants and its
 * installer: the software start prepares the pptable copy and the DPM context, the hardware start checks
 * the firmware, reads and adjusts the pptable and hands it to the firmware. 11.0.11 to 11.0.13 take their
 * images, interface versions and a few table steps from their own variants. */
#include "../../smu.h"
#include "../../smu_backends.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu_fw_consts.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>

static const char kCore[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_core";
static const char kFw[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_fw";

#define SMU_11_0_7_IMAGE_BYTES 0x3B200u
#define SMU_11_0_7_IMAGE_VERSION 0x003A5800u
#define SMU_11_0_7_INTERFACE_VERSION 65u
#define SMU_TARSA21_FAMILY 3u
#define MP1_FIRMWARE_FLAGS 0x3010024u
#define PPTABLE_ID_11_0_11 2450u

uint32_t smu_11_0_7_system_features_control(smu_service_context* context, void* argument);

static uint32_t smu_11_0_7_get_ucode_consts(smu_service_context* context, void* argument)
{
    switch (context->ip_index) {
    case SMU1107_INDEX_11_0_11:
        return smu_11_0_11_get_ucode_consts(context, argument);
    case SMU1107_INDEX_11_0_12:
        return smu_11_0_12_get_ucode_consts(context, argument);
    case SMU1107_INDEX_11_0_13:
        return smu_11_0_13_get_ucode_consts(context, argument);
    default:
        break;
    }
    smu_ucode_consts* out = (smu_ucode_consts*)argument;
    if (!out)
        return SMU_RESULT_FAILED;
    out->version = SMU_11_0_7_IMAGE_VERSION;
    out->size = SMU_11_0_7_IMAGE_BYTES;
    /* The family's SMU image, the one its microcode loader loads (firmware id 1). */
    out->image = kmd_builtin_smu_image(SMU_TARSA21_FAMILY, 1, SMU_11_0_7_IMAGE_BYTES);
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_7_core_smc_table_sw_init(smu_service_context* context)
{
    uint32_t result = smu_svc_create_table_context(context);
    if (result != SMU_RESULT_OK)
        return result;
    result = smu_svc_initialize_pptable(context);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_7_core_smc_table_sw_init", kCore, __LINE__,
                   "smu_svc_initialize_pptable has failed smu_11_0_7_core_smc_table_sw_init\n");
        return result;
    }
    result = smu_11_0_7_core_initialize_smc_tables(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_7_core_smc_table_sw_init", kCore, __LINE__,
                   "smu_11_0_7_core_initialize_smc_tables has failed smu_11_0_7_core_smc_table_sw_init\n");
    return result;
}

static uint32_t smu_11_0_7_core_sw_init(smu_service_context* context, const smu_init_input* input,
                                        smu_init_output* output)
{
    (void)input;
    (void)output;
    context->absolute_registers = 1;
    const uint32_t result = smu_11_0_7_core_smc_table_sw_init(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_7_core_sw_init", kCore, __LINE__,
                   "smu_11_0_7_core_smc_table_sw_init has failed smu_11_0_7_core_sw_init\n");
    return result;
}

static uint8_t smu_11_0_7_check_fw_loaded(uint64_t argument)
{
    smu_service_context* context = (smu_service_context*)(uintptr_t)argument;
    return (smu_cgs_read_register(context, MP1_FIRMWARE_FLAGS, SMU_NO_BASE, SMU_IP_ID, SMU1107_MP1_APERTURE) & 1u)
           != 0;
}

static uint32_t smu_11_0_7_wait_for_fw_loaded(smu_service_context* context)
{
    const uint32_t result = smu_wait_for(context, smu_11_0_7_check_fw_loaded, context->wait_timeout);
    if (result != SMU_RESULT_OK) {
        smu_report_event(context, 0xC0140201u, result, 3, NULL, 0, "smu_11_0_7_wait_for_fw_loaded timed out");
        smu_assert(context, 0, "smu_11_0_7_wait_for_fw_loaded", kFw, __LINE__,
                   "smu_11_0_7_wait_for_fw_loaded has failed \n");
    }
    return result;
}

/* The interface version the firmware of the context's SMU version speaks: 0 when it matches. */
static uint32_t smu_11_0_7_iface_version_ok(smu_service_context* context, uint32_t version)
{
    switch (context->ip_index) {
    case SMU1107_INDEX_11_0_11:
        return smu_11_0_11_iface_version_ok(context, version);
    case SMU1107_INDEX_11_0_12:
        return smu_11_0_12_iface_version_ok(context, version);
    case SMU1107_INDEX_11_0_13:
        return smu_11_0_13_iface_version_ok(context, version);
    default:
        return version == SMU_11_0_7_INTERFACE_VERSION ? SMU_RESULT_OK : SMU_RESULT_FAILED;
    }
}

static uint32_t smu_11_0_7_check_fw_version(smu_service_context* context)
{
    if (context->flags & SMU_FLAG_HOST_OWNS_FEATURES)
        return SMU_RESULT_OK;
    uint32_t version = 0;
    uint32_t result = smu_11_0_7_send_msg(context, SMU1107_MSG_GET_INTERFACE_VERSION);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_arg(context, &version);
    if (result != SMU_RESULT_OK || smu_11_0_7_iface_version_ok(context, version) != SMU_RESULT_OK) {
        smu_report_event(context, 0xC0140201u, version, 3, NULL, 0, "smu_11_0_7_check_fw_version mismatch");
        smu_assert(context, 0, "smu_11_0_7_check_fw_status", kFw, __LINE__, "smu_11_0_7_check_fw_version has failed \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_check_fw_status(smu_service_context* context)
{
    if (context->ucode_info.present) {
        const uint32_t result = smu_11_0_7_wait_for_fw_loaded(context);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return smu_11_0_7_check_fw_version(context);
}

/* GPU memory of the tables. The hardware exit releases nothing, and the device interface starts the
 * hardware again after every switch back to performance: a table a previous start placed keeps its
 * memory instead of taking another block of the frame-buffer pool each time. */
static uint32_t smu_11_0_7_place_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    smu_table_descriptor* all[] = {
        &tables->smc_full_gavrel_table,  &tables->smc_pptable,         &tables->smc_watermark_table,
        &tables->smc_avfs_table,         &tables->smc_unnamed_table[0], &tables->smc_unnamed_table[1],
        &tables->smc_pm_status_log_table, &tables->smc_metrics_table,  &tables->smc_driver_smu_config_table,
        &tables->smc_activity_monitor_table, &tables->smc_pennard_table, &tables->smc_i2c_table,
        &tables->smc_dpmclocks_table,    &tables->smc_dummy_read_1_table, &tables->smc_trace_buffer,
        &tables->smc_clock_limits,
    };
    enum { COUNT = sizeof all / sizeof all[0] };
    uint64_t sizes[COUNT];
    for (size_t i = 0; i < COUNT; ++i) {
        sizes[i] = all[i]->size;
        if (all[i]->gpu_address && all[i]->cpu_address)
            all[i]->size = 0; /* placed already: not asked for again */
    }
    const uint32_t result = smu_svc_init_fb_allocations(context);
    for (size_t i = 0; i < COUNT; ++i)
        all[i]->size = sizes[i];
    return result;
}

/* The pptable from the video BIOS, checked and adjusted, then placed in GPU memory and handed to the
 * firmware; stops at the first failure. */
static uint32_t smu_11_0_7_core_smc_table_hw_init(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    uint32_t result = smu_svc_read_firmware_info(context);
    if (result != SMU_RESULT_OK)
        return result;
    if (context->ip_index == SMU1107_INDEX_11_0_11 && context->pptable_source == 1)
        tables->pptable_id = PPTABLE_ID_11_0_11;
    result = smu_svc_read_pptable_from_vbios(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_boot_clocks(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_import_board_params(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_check_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_adjust_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_place_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_set_default_dpm_tables(context);
    if (result != SMU_RESULT_OK || (context->flags & SMU_FLAG_HOST_OWNS_FEATURES))
        return result;
    result = smu_11_0_7_write_smc_table(context, SMU1107_TABLE_PPTABLE);
    if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_ACTIVITY_MONITOR))
        result = smu_11_0_7_write_smc_table(context, SMU1107_TABLE_ACTIVITY_MONITOR);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_dc_btc_result(context, NULL);
    return result;
}

static uint32_t smu_11_0_7_core_hw_init(smu_service_context* context, void* argument)
{
    (void)argument;
    uint32_t result = smu_11_0_7_check_fw_status(context);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_7_core_hw_init", kCore, __LINE__,
                   "smu_11_0_7_core_hw_init has failed smu_11_0_7_check_fw_status\n");
        return result;
    }
    result = smu_11_0_7_core_smc_table_hw_init(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_7_core_hw_init", kCore, __LINE__,
                   "smu_11_0_7_core_hw_init has failed smu_11_0_7_core_smc_table_hw_init\n");
    return result;
}

/* The DPM context, the pptable and the table context with its copies; 2 when any of them failed. The
 * trace data goes with them, so that a released back end keeps no memory. */
static uint32_t smu_11_0_7_core_sw_exit(smu_service_context* context, void* argument)
{
    (void)argument;
    uint32_t result = SMU_RESULT_OK;
    if (smu_dpm_svc_destroy_dpm_context(context) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    if (smu_svc_destroy_pptable(context) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    if (smu_svc_destroy_table_context(context) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    if (smu_free(context, context->trace_data) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    context->trace_data = NULL;
    context->trace_fifo_reg = context->trace_count = context->trace_size = 0;
    return result;
}

static uint32_t smu_11_0_7_core_hw_exit(smu_service_context* context, void* argument)
{
    (void)context;
    (void)argument;
    return SMU_RESULT_OK;
}

void smu_11_0_7_install(smu_service_context* context)
{
    context->ops[0] = (smu_backend_op)(void*)smu_11_0_7_core_sw_init; /* called with the creation records */
    context->ops[1] = smu_11_0_7_core_hw_init;
    context->ops[2] = smu_11_0_7_core_sw_exit;
    context->ops[3] = smu_11_0_7_core_hw_exit;
    context->ops[8] = (smu_backend_op)(void*)smu_11_0_7_soft_table_control; /* called with its records */
    context->ops[20] = smu_11_0_7_system_features_control;
    context->ops[30] = smu_11_0_7_get_ucode_consts;
}
