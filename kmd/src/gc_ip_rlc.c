/* RLC set-up and safe mode of every GC version: the clear-state buffer registers, the RLC enable bit and
 * the safe-mode handshake with its register poll. */
#include "gc_internal.h"

#include <stddef.h>

#define RLC_CNTL_SEGMENT 1u
#define RLC_CNTL 0x4C00u
#define RLC_SRM_CNTL 0x4C80u
#define SAFE_MODE_TIMEOUT_MS 500u

uint8_t gc_check_register_equal(uint64_t record)
{
    const gc_poll_record* r = (const gc_poll_record*)(uintptr_t)record;
    if (!r)
        return 0;
    const uint32_t value = gc_cgs_read_register(r->context, r->address, GC_IP_ID);
    return ((value & r->mask) >> (r->shift % 32)) == r->expected;
}

uint8_t gc_check_register_equal_ext(uint64_t record)
{
    const gc_poll_record* r = (const gc_poll_record*)(uintptr_t)record;
    if (!r)
        return 0;
    const uint32_t value = gc_cgs_read_register_ext2(r->context, r->address, GC_IP_ID, 1);
    return ((value & r->mask) >> (r->shift % 32)) == r->expected;
}

/* Buffer registers: high, low, length; written in that order. */
static uint32_t csb_plain(gc_context* context, uint32_t low, uint32_t high, uint32_t length)
{
    gc_write(context, 1, 0x4CA3, high);
    gc_write(context, 1, 0x4CA2, low);
    gc_write(context, 1, 0x4CA4, length);
    return GC_OK;
}

static uint32_t csb_ext(gc_context* context, uint32_t low, uint32_t high, uint32_t length)
{
    gc_write_ext(context, 1, 0x988, high);
    gc_write_ext(context, 1, 0x987, low);
    gc_write_ext(context, 1, 0x989, length);
    return GC_OK;
}

uint32_t gc_init_csb_info_9_0(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_plain(c, low, high, length);
}
uint32_t gc_init_csb_info_10_1(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_plain(c, low, high, length);
}
uint32_t gc_init_csb_info_10_3_1(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_plain(c, low, high, length);
}
uint32_t gc_init_csb_info_11_0_2(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_ext(c, low, high, length);
}
uint32_t gc_init_csb_info_11_0_3(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_ext(c, low, high, length);
}
uint32_t gc_init_csb_info_11_5(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_ext(c, low, high, length);
}
uint32_t gc_init_csb_info_12_0(gc_context* c, uint32_t low, uint32_t high, uint32_t length)
{
    return csb_ext(c, low, high, length);
}

/* Hands the buffer to the RLC, then (unless 9.0) sets the enable bit of 1:0x4C80. */
static uint32_t setup_rlc(gc_context* context, gc_csb_info_op registers, int enable_srm)
{
    const uint64_t address = context->csb.gpu_address;
    const uint32_t status = registers(context, (uint32_t)address, (uint32_t)(address >> 32),
                                      (uint32_t)(context->csb.size / 4));
    if (status == GC_OK && enable_srm)
        gc_write(context, RLC_CNTL_SEGMENT, RLC_SRM_CNTL, gc_read(context, RLC_CNTL_SEGMENT, RLC_SRM_CNTL) | 1u);
    return status;
}

uint32_t gc_setup_rlc_9_0(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_9_0, 0);
}
uint32_t gc_setup_rlc_10_1(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_10_1, 1);
}
uint32_t gc_setup_rlc_10_3_1(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_10_3_1, 1);
}
uint32_t gc_setup_rlc_11_0(gc_context* c)
{
    return setup_rlc(c, csb_ext, 1);
}
uint32_t gc_setup_rlc_11_0_1(gc_context* c)
{
    return setup_rlc(c, csb_ext, 1);
}
uint32_t gc_setup_rlc_11_0_2(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_11_0_2, 1);
}
uint32_t gc_setup_rlc_11_0_3(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_11_0_3, 1);
}
uint32_t gc_setup_rlc_11_5(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_11_5, 1);
}
uint32_t gc_setup_rlc_12_0(gc_context* c)
{
    return setup_rlc(c, gc_init_csb_info_12_0, 1);
}

/* The handshake of one safe-mode register: the third register form or the plain one. */
typedef struct {
    uint32_t reg;
    int ext;
    const char* file;
} safe_mode_register;

static uint32_t rlc_running(gc_context* context, const safe_mode_register* s, const char* function)
{
    const uint32_t control =
        s->ext ? gc_read_ext2(context, RLC_CNTL_SEGMENT, RLC_CNTL) : gc_read(context, RLC_CNTL_SEGMENT, RLC_CNTL);
    if (!(control & 1u)) {
        gc_log(context, 0, function, s->file, __LINE__, "RLC is not enabled!");
        return GC_RLC_DISABLED;
    }
    return GC_OK;
}

static void write_safe_mode(gc_context* context, const safe_mode_register* s, uint32_t value)
{
    if (s->ext)
        gc_write_ext2(context, 1, s->reg, value);
    else
        gc_write(context, 1, s->reg, value);
}

static uint32_t enter_safe_mode(gc_context* context, const safe_mode_register* s)
{
    uint32_t status = rlc_running(context, s, "gc_enter_rlc_safe_mode");
    if (status != GC_OK)
        return status;
    if (context->state & GC_STATE_IN_SAFE_MODE)
        return GC_OK;
    write_safe_mode(context, s, 3);
    gc_poll_record record = {context, gc_reg_offset(&context->ip, 1, s->reg), 1, 0, 0};
    status = gc_wait_for(context, s->ext ? gc_check_register_equal_ext : gc_check_register_equal,
                         (uint64_t)(uintptr_t)&record, SAFE_MODE_TIMEOUT_MS);
    if (status != GC_OK) {
        gc_log(context, 0, "gc_enter_rlc_safe_mode", s->file, __LINE__, "Timed out on entering RLC safe mode!");
        return GC_FAILED;
    }
    context->state |= GC_STATE_IN_SAFE_MODE;
    return GC_OK;
}

static uint32_t exit_safe_mode(gc_context* context, const safe_mode_register* s)
{
    const uint32_t status = rlc_running(context, s, "gc_exit_rlc_safe_mode");
    if (status != GC_OK)
        return status;
    if (context->state & GC_STATE_IN_SAFE_MODE) {
        write_safe_mode(context, s, 1);
        context->state &= (uint8_t)~GC_STATE_IN_SAFE_MODE;
    }
    return GC_OK;
}

static const safe_mode_register k10_1 = {0x4C05, 0, "gc_10_1_ip_rlc"};
static const safe_mode_register k10_3 = {0x4CA0, 1, "gc_10_3_ip_rlc"};
static const safe_mode_register k10_3_1 = {0x4CA0, 0, "gc_10_3_1_ip_rlc"};
static const safe_mode_register k11_0 = {0x980, 0, "gc_11_0_ip_rlc"};
static const safe_mode_register k11_0_1 = {0x980, 0, "gc_11_0_1_ip_rlc"};
static const safe_mode_register k11_0_2 = {0x980, 0, "gc_11_0_2_ip_rlc"};
static const safe_mode_register k11_0_3 = {0x980, 0, "gc_11_0_3_ip_rlc"};
static const safe_mode_register k11_5 = {0x980, 0, "gc_11_5_ip_rlc"};

#define SAFE_MODE_PAIR(suffix, reg)                                                                                    \
    uint32_t gc_enter_rlc_safe_mode_##suffix(gc_context* context)                                                      \
    {                                                                                                                  \
        return enter_safe_mode(context, &reg);                                                                         \
    }                                                                                                                  \
    uint32_t gc_exit_rlc_safe_mode_##suffix(gc_context* context)                                                       \
    {                                                                                                                  \
        return exit_safe_mode(context, &reg);                                                                          \
    }
SAFE_MODE_PAIR(10_1, k10_1)
SAFE_MODE_PAIR(10_3, k10_3)
SAFE_MODE_PAIR(10_3_1, k10_3_1)
SAFE_MODE_PAIR(11_0, k11_0)
SAFE_MODE_PAIR(11_0_1, k11_0_1)
SAFE_MODE_PAIR(11_0_2, k11_0_2)
SAFE_MODE_PAIR(11_0_3, k11_0_3)
SAFE_MODE_PAIR(11_5, k11_5)
