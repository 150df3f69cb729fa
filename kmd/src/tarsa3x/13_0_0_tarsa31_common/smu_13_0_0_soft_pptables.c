/* The 13.0.0 version record, the soft pptables of SMU 13.0.0 and 13.0.10 (built-in images, driver look-up
 * tables, board rules) and the helpers every 13.0.x routine shares. */
#include "../../smu_cos.h"
#include "smu_13_0_backend.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#define COUNT(a) ((uint32_t)(sizeof(a) / sizeof((a)[0])))
#define SHORT SMU13_SOFT_SHORT_BYTES
#define LONG SMU13_SOFT_LONG_BYTES

static const smu13_soft_entry k13_0_0Images[] = {
    {9999, SHORT, 9999},   {36641, SHORT, 36641}, {36831, SHORT, 36831}, {37151, SHORT, 37151},
    {37152, SHORT, 37152}, {37153, SHORT, 37153}, {37154, SHORT, 37154}, {37155, SHORT, 37155},
    {37941, SHORT, 37941}, {37942, SHORT, 37942}, {37951, SHORT, 37951}, {37952, SHORT, 37952},
    {40131, LONG, 40131},  {40132, LONG, 40132},
};
static const smu13_lut_entry k13_0_0Lut[] = {{3664, 36641}, {3715, 37151}, {3683, 36831}};
static const smu13_board_rule k13_0_0Rules[] = {
    {{0xD4, 0xD4}, {37941, 37942}},
    {{0xD5, 0xD5}, {37951, 37952}},
    {{0xCE, 0xCE}, {40131, 40132}},
};

/* 38511 and 40231 are one image. */
static const smu13_soft_entry k13_0_10Images[] = {
    {38521, SHORT, 38521}, {38681, SHORT, 38681}, {38511, LONG, 38511}, {40231, LONG, 38511},
    {40232, LONG, 40232},  {40233, LONG, 40233},  {40234, LONG, 40234},
};
static const smu13_lut_entry k13_0_10Lut[] = {{3868, 38681}, {3852, 38521}, {3851, 38511}};
static const smu13_board_rule k13_0_10Rules[] = {
    {{0xFF, 0xBF}, {40231, 40232}},
    {{0xC8, 0x88}, {40233, 40234}},
};

const smu13_soft_set smu13_soft_set_13_0_0 = {k13_0_0Images, COUNT(k13_0_0Images), k13_0_0Lut,
                                           COUNT(k13_0_0Lut),  k13_0_0Rules,  COUNT(k13_0_0Rules)};
static const smu13_soft_set k13_0_10Soft = {k13_0_10Images, COUNT(k13_0_10Images), k13_0_10Lut,
                                            COUNT(k13_0_10Lut),  k13_0_10Rules,  COUNT(k13_0_10Rules)};

static const uint32_t k13_0_0Settable[] = {36641, 36831, 37151};

const smu13_variant smu13_variant_13_0_0 = {
    "smu_13_0_0",
    "13.0.0",
    {"src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_core", "src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_dispatcher",
     "src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_fw", "src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_table_svc",
     "src/tarsa3x/13_0_0_tarsa31_common/smu_13_0_0_tracebuffer"},
    {
        [SMU13_LINE_SW_INIT] = 144,
        [SMU13_LINE_INIT_PPTABLE] = 105,
        [SMU13_LINE_INIT_SMC_TABLES] = 130,
        [SMU13_LINE_DPM_CONTEXT] = 56,
        [SMU13_LINE_HW_FW_STATUS] = 252,
        [SMU13_LINE_HW_TABLES] = 257,
        [SMU13_LINE_WAIT_FW] = 235,
        [SMU13_LINE_FW_VERSION] = 241,
        [SMU13_LINE_READ_UNSUPPORTED] = 366,
        [SMU13_LINE_READ_INVALID] = 370,
        [SMU13_LINE_WRITE_READ_ONLY] = 455,
        [SMU13_LINE_WRITE_UNSUPPORTED] = 461,
        [SMU13_LINE_WRITE_INVALID] = 465,
        [SMU13_LINE_COPY_FROM] = 287,
        [SMU13_LINE_COPY_TO] = 386,
        [SMU13_LINE_SET_SOFT_TABLE] = 691,
        [SMU13_LINE_BAD_COMMAND] = 760,
        [SMU13_LINE_DISABLE_ALL] = 243,
        [SMU13_LINE_ALLOC_METRICS] = 123,
        [SMU13_LINE_ALLOC_DRIVER_CONFIG] = 129,
        [SMU13_LINE_ALLOC_PENNARD] = 136,
        [SMU13_LINE_ALLOC_I2C] = 143,
        [SMU13_LINE_ALLOC_CLOCK_LIMITS] = 150,
        [SMU13_LINE_ACTIVITY_MONITOR] = 794,
        [SMU13_LINE_CHECK_FORMAT] = 251,
        [SMU13_LINE_CHECK_SIZE] = 257,
        [SMU13_LINE_RESET_UNSUPPORTED] = 612,
        [SMU13_LINE_RESET_INVALID] = 616,
    },
    0xBEE009u,
    0x7FFFFu,
    1,
    k13_0_0Settable,
    COUNT(k13_0_0Settable),
    "smu_13_0_0_set_soft_table does not have an invalid pptable_id to override!\n",
    SMU13_FILE_DISPATCHER,
};


const smu13_soft_set* smu13_soft_set_of(const smu_service_context* context, const smu13_variant* v)
{
    if (v != &smu13_variant_13_0_0)
        return &smu13_soft_set_13_0_7;
    return context->ip_index == 21 ? &k13_0_10Soft : &smu13_soft_set_13_0_0;
}

const uint8_t* smu13_soft_image(const smu13_soft_set* set, uint32_t id, uint32_t* size)
{
    for (uint32_t i = 0; i < set->image_count; ++i) {
        if (set->images[i].id != id)
            continue;
        *size = set->images[i].size;
        /* The program carries the images as opaque data of the host's image provider. */
        return (const uint8_t*)kmd_builtin_smu_image(0, set->images[i].image_id, set->images[i].size);
    }
    *size = 0;
    return NULL;
}

uint32_t smu13_lut_lookup(const smu13_lut_entry* lut, uint32_t count, uint32_t id, uint32_t* soft_id)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (lut[i].vbios_id == id) {
            *soft_id = lut[i].soft_id;
            return 1;
        }
    }
    return 0;
}

void smu13_assert(const smu_service_context* context, const smu13_variant* v, const char* routine, int file,
                  int line, const char* format, ...)
{
    char function[96];
    char text[256];
    snprintf(function, sizeof function, "%s_%s", v->prefix, routine);
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    smu_assert(context, 0, function, v->files[file], line, text);
}
