/* SMU 11.0.7 pptable steps: boot clocks, board parameters from data table 17, the format checks, the
 * board adjustments, the DC BTC result, and the pptable control of back-end slot 8 with its reload.
 * Every step works at fixed offsets, so each first checks that the copy holds the back end's layout. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu_fw_consts.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_table_svc";

#define BOARD_TABLE 17u
#define BOARD_TABLE_BYTES 296u
#define BOARD_FIRST 4u
#define BOARD_LAST 251u
#define BOARD_SHIFT 2142u
#define SWAPPED_WORD_AT 2330u
#define SWAPPED_HIGH 188u
#define SWAPPED_LOW 189u
#define DC_BTC_WORD_AT 1990u

static uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
static void wr32(uint8_t* p, uint32_t v)
{
    memcpy(p, &v, 4);
}
static uint16_t rd16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
static void wr16(uint8_t* p, uint16_t v)
{
    memcpy(p, &v, 2);
}

uint32_t smu_11_0_7_pptable_layout(const smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    const uint64_t smc = tables && tables->smc_pptable.size ? tables->smc_pptable.size : SMU1107_SMC_PPTABLE_BYTES;
    return SMU1107_SMC_PART_AT + (uint32_t)smc;
}

uint32_t smu_11_0_7_check_pptable_size(smu_service_context* context, const char* function)
{
    return smu_svc_check_pptable_size(context, smu_11_0_7_pptable_layout(context), function);
}

uint8_t* smu_11_0_7_pptable_at(smu_service_context* context, uint32_t offset, uint32_t length)
{
    smu_table_context* tables = context ? SMU_TABLE_CONTEXT(context) : NULL;
    if (!tables || !tables->pptable || (uint64_t)offset + length > tables->pptable_size)
        return NULL;
    return tables->pptable + offset;
}

uint16_t smu_11_0_7_pptable_u16(smu_service_context* context, uint32_t offset)
{
    const uint8_t* bytes = smu_11_0_7_pptable_at(context, offset, 2);
    return bytes ? rd16(bytes) : 0;
}

uint32_t smu_11_0_7_pptable_u32(smu_service_context* context, uint32_t offset)
{
    const uint8_t* bytes = smu_11_0_7_pptable_at(context, offset, 4);
    return bytes ? rd32(bytes) : 0;
}

uint32_t smu_11_0_7_read_boot_clocks(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    const uint8_t ids[2] = {1, 5};
    for (int i = 0; i < 2; ++i) {
        uint8_t block[4] = {0, ids[i], 0, 0};
        const uint32_t result = smu_execute_vbios_cmd_table(context, 8, block, sizeof block);
        if (result != SMU_RESULT_OK)
            return result;
        tables->boot_clocks[i] = rd32(block) / 10000u;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_import_board_params(smu_service_context* context)
{
    if (context->ip_index == SMU1107_INDEX_11_0_13)
        return smu_11_0_13_copy_vbios_data_table(context);
    if (smu_11_0_7_check_pptable_size(context, "smu_11_0_7_import_board_params") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    uint8_t board[BOARD_TABLE_BYTES];
    memset(board, 0, sizeof board);
    if (smu_cgs_read_data_table(context, BOARD_TABLE, board, sizeof board) != SMU_RESULT_OK)
        return SMU_RESULT_OK; /* no board data: the step is skipped */
    uint8_t* table = SMU_TABLE_CONTEXT(context)->pptable;
    memcpy(table + BOARD_FIRST + BOARD_SHIFT, board + BOARD_FIRST, BOARD_LAST - BOARD_FIRST + 1);
    /* One word of the board record is kept in the other byte order. */
    table[SWAPPED_WORD_AT] = board[SWAPPED_LOW];
    table[SWAPPED_WORD_AT + 1] = board[SWAPPED_HIGH];
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_check_pptable(smu_service_context* context)
{
    if (smu_11_0_7_check_pptable_size(context, "smu_11_0_7_check_pptable") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    const uint8_t* table = SMU_TABLE_CONTEXT(context)->pptable;
    uint32_t result = SMU_RESULT_OK;
    if (table[2] <= 14) {
        smu_assert(context, 0, "smu_11_0_7_check_pptable", kFile, __LINE__, "Unsupported PPTable format!");
        result = SMU_RESULT_FAILED;
    }
    if (rd16(table) == 0) {
        smu_assert(context, 0, "smu_11_0_7_check_pptable", kFile, __LINE__, "Invalid Gavrel Table!");
        result = SMU_RESULT_FAILED;
    }
    return result;
}

uint32_t smu_11_0_7_adjust_pptable(smu_service_context* context)
{
    if (smu_11_0_7_check_pptable_size(context, "smu_11_0_7_adjust_pptable") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    uint8_t* t = SMU_TABLE_CONTEXT(context)->pptable;
    const smu_device_info* device = &context->device_info;

    const uint32_t c = rd16(t + 1814);
    static const uint16_t kFloors[] = {558, 566, 574, 582, 590};
    int below = 0;
    for (size_t i = 0; i < 5; ++i)
        below |= rd32(t + kFloors[i]) < c;
    if (below)
        for (size_t i = 0; i < 5; ++i)
            wr32(t + kFloors[i], c);

    t[195] = 0;
    if (t[1832] == 0)
        t[203] = 0;
    wr32(t + 810, rd32(t + 810) & ~(1u << 2));

    if (device->pci_device_id == 0x73FF && device->pci_revision_id == 0xC1) {
        wr32(t + 910, rd32(t + 910) | (1u << 14));
        wr16(t + 816, (uint16_t)((uint32_t)rd16(t + 814) * 118u / 100u));
        wr16(t + 824, 10);
    }
    if (device->pci_device_id == 0x73DF && device->pci_revision_id == 0xC3
        && device->pci_subsystem_vendor_id == 0x1043) {
        if (device->pci_subsystem_id == 0x16C2)
            wr32(t + 2394, 1387);
        if (device->pci_subsystem_id == 0x133C || device->pci_subsystem_id == 0x16C2)
            for (uint32_t level = 0; level < 16; ++level)
                if (rd16(t + 1326 + 2 * level) > 2500)
                    wr16(t + 1326 + 2 * level, 2500);
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_read_dc_btc_result(smu_service_context* context, uint32_t* word)
{
    if (smu_11_0_7_pptable_u16(context, DC_BTC_WORD_AT) == 0 || context->run_dc_btc != 1)
        return SMU_RESULT_OK;
    uint32_t result = smu_11_0_7_send_msg(context, SMU1107_MSG_DC_BTC);
    uint32_t value = 0;
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_arg(context, &value);
    /* No private record keeps the word on this back end: the caller gets it. */
    if (result == SMU_RESULT_OK && word)
        *word = value;
    return result;
}

uint32_t smu_11_0_7_reload_pptable(smu_service_context* context)
{
    uint32_t result = smu_11_0_7_import_board_params(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_check_pptable(context);
    if (result != SMU_RESULT_OK)
        return result;
    smu_11_0_7_free_table_copies(context);
    result = smu_dpm_svc_destroy_dpm_context(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_core_initialize_smc_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_initialize_smc_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_set_default_dpm_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_write_smc_table(context, SMU1107_TABLE_PPTABLE);
    return result;
}

/* Command 1: the built-in pptable of an id for the device interface, else the current copy. */
static uint32_t smu_11_0_7_get_pp_table(smu_service_context* context, const smu_11_0_7_pptable_request* request,
                                        smu_11_0_7_pptable_output* output, uint32_t caller_kind)
{
    if (!output)
        return SMU_RESULT_BAD_ARGUMENT;
    if (caller_kind == 1) {
        if (!request)
            return SMU_RESULT_BAD_ARGUMENT;
        uint32_t size = 0;
        output->table = smu_11_0_7_builtin_pptable(request->table_id, &size);
        output->table_size = size;
        return SMU_RESULT_OK;
    }
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_BAD_ARGUMENT;
    output->table = tables->pptable;
    output->table_size = tables->pptable_size;
    return SMU_RESULT_OK;
}

/* Command 0: a built-in pptable, the caller's bytes or a fresh copy from the video BIOS. */
static uint32_t smu_11_0_7_set_pp_table(smu_service_context* context, const smu_11_0_7_pptable_request* request,
                                        uint32_t caller_kind)
{
    if (request && request->mode != 0)
        return SMU_RESULT_NOT_SUPPORTED; /* this firmware takes no watermark table */
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (tables && tables->pptable_id != 0 && caller_kind == 1) {
        uint32_t size = 0;
        const uint8_t* image = smu_11_0_7_builtin_pptable(tables->pptable_id, &size);
        return smu_svc_set_pptable(context, image, size);
    }
    if (caller_kind != 2)
        return SMU_RESULT_BAD_ARGUMENT;
    /* The bytes are read only from a record long enough to carry them. */
    const int given = request && request->size >= sizeof *request && request->data && request->data_size;
    uint32_t result;
    if (given) {
        result = smu_svc_set_pptable(context, request->data, request->data_size);
    } else {
        result = smu_svc_destroy_pptable(context);
        if (result == SMU_RESULT_OK)
            result = smu_svc_initialize_pptable(context);
        if (result == SMU_RESULT_OK)
            result = smu_svc_read_pptable_from_vbios(context);
    }
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_reload_pptable(context);
    return result;
}

uint32_t smu_11_0_7_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    const smu_11_0_7_pptable_request* request = (const smu_11_0_7_pptable_request*)input;
    switch (command) {
    case 0:
        return smu_11_0_7_set_pp_table(context, request, caller_kind);
    case 1:
        return smu_11_0_7_get_pp_table(context, request, (smu_11_0_7_pptable_output*)output, caller_kind);
    default:
        smu_assert(context, 0, "smu_11_0_7_soft_table_control", kFile, __LINE__,
                   "[smu_set_pp_table] invalid command! \n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
}
