/* The Lin-path graphics-core backend: one context per device, chosen by the GC IP version (9.4.1, 9.4.2,
 * 9.4.3, 10.1.0, 10.1.1): clear-state buffer, golden settings, RLC set-up and clock gating, all through
 * the CGS services table. */
#ifndef KMD_SRC_LNX_GC_LNX_H
#define KMD_SRC_LNX_GC_LNX_H

#include "../cgs_services.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LNX_GC_CREATE_REQUEST_SIZE 2096u
#define LNX_GC_CREATE_RESULT_SIZE 824u
#define LNX_GC_IP_RECORD_WORDS 172
#define LNX_GC_SAFE_MODE_POLLS 100000u

/* cg_flags bits the power features test. */
#define LNX_CG_MGCG (1u << 0)
#define LNX_CG_MGLS (1u << 1)
#define LNX_CG_CGCG (1u << 2)
#define LNX_CG_CGLS (1u << 3)
#define LNX_CG_CP_LS (1u << 6)
#define LNX_CG_RLC_LS (1u << 7)
#define LNX_CG_3D_CGCG (1u << 20)
#define LNX_CG_3D_CGLS (1u << 21)

struct lnx_gc_context;

/* The SMU core's device record layout with the clock-gating flags after the poll limit. */
typedef struct {
    uint32_t asic_type;
    uint8_t initialised;
    uint32_t pcie_speed_caps;
    uint32_t pcie_width_caps;
    uint32_t feature_mask;
    uint32_t poll_limit;
    uint32_t cg_flags;
    uint32_t reserved;
    struct lnx_gc_context* context;
} lnx_gc_device;

typedef uint32_t (*lnx_gc_size_fn)(struct lnx_gc_context* context);
typedef int (*lnx_gc_buffer_fn)(struct lnx_gc_context* context, uint32_t* buffer);
typedef int (*lnx_gc_step_fn)(struct lnx_gc_context* context);
typedef int (*lnx_gc_control_fn)(struct lnx_gc_context* context, bool enable);

typedef struct lnx_gc_context {
    lnx_gc_device* device;
    const cgs_services* cgs;
    const void* cos;
    uint32_t gc_record[LNX_GC_IP_RECORD_WORDS];
    uint32_t die_record[LNX_GC_IP_RECORD_WORDS];
    uint32_t hash_record[LNX_GC_IP_RECORD_WORDS];
    uint64_t csb_gpu_address;
    void* csb_host_mirror;
    uint64_t csb_size;
    uint64_t csb_gpu_address2;
    lnx_gc_size_fn get_csb_size;
    lnx_gc_buffer_fn get_csb_buffer;
    lnx_gc_step_fn setup_rlc;
    lnx_gc_control_fn control_power_features;
} lnx_gc_context;

typedef struct {
    uint32_t size; /* LNX_GC_CREATE_REQUEST_SIZE */
    uint32_t gc_record[LNX_GC_IP_RECORD_WORDS];
    uint32_t die_record[LNX_GC_IP_RECORD_WORDS];
    uint32_t hash_record[LNX_GC_IP_RECORD_WORDS];
    uint32_t reserved0;
    const cgs_services* cgs;
    const void* cos;
    uint8_t reserved1[8];
} lnx_gc_create_request;

typedef struct {
    uint32_t size; /* LNX_GC_CREATE_RESULT_SIZE */
    lnx_gc_context* context;
    uint8_t reserved[808];
} lnx_gc_create_result;

/* Golden-settings row: IP code, instance, segment, offset, AND mask, OR mask; a row whose first four
 * columns are 0xFFFFFFFF ends a table. */
typedef struct {
    uint32_t ip_code, instance, segment, offset, and_mask, or_mask;
} lnx_gc_golden_row;

/* A clear-state extent: first register, count; values come from the sparse default lists. */
typedef struct {
    uint32_t first;
    uint32_t count;
} lnx_gc_csb_extent;

typedef struct {
    uint32_t reg;
    uint32_t value;
} lnx_gc_csb_default;

extern const lnx_gc_golden_row lnx_gc_golden_a[];
extern const lnx_gc_golden_row lnx_gc_golden_b[];
extern const lnx_gc_golden_row lnx_gc_golden_c0[];
extern const lnx_gc_golden_row lnx_gc_golden_c1[];
extern const lnx_gc_golden_row lnx_gc_golden_d[];
extern const lnx_gc_csb_extent lnx_gc_csb_extents_9[];  /* count 0 ends */
extern const lnx_gc_csb_extent lnx_gc_csb_extents_10[]; /* count 0 ends */
extern const lnx_gc_csb_default lnx_gc_csb_defaults[];     /* both generations; reg 0 ends */
extern const lnx_gc_csb_default lnx_gc_csb_defaults_10[];  /* generation 10 only; reg 0 ends */

bool lnx_gc_create_context(const lnx_gc_create_request* request, lnx_gc_create_result* result);
void lnx_gc_destroy_context(lnx_gc_context* context);
bool lnx_gc_initialize(lnx_gc_context* context);
bool lnx_gc_control_clock_gating(lnx_gc_context* context, uint32_t flag_word, bool enable);

uint32_t lnx_gc_version(const lnx_gc_context* context);
uint32_t gfx_v9_0_get_csb_size(lnx_gc_context* context);
int gfx_v9_0_get_csb_buffer(lnx_gc_context* context, uint32_t* buffer);
uint32_t gfx_v10_0_get_csb_size(lnx_gc_context* context);
int gfx_v10_0_get_csb_buffer(lnx_gc_context* context, uint32_t* buffer);
int lnx_gc_build_csb(lnx_gc_context* context);
void lnx_gc_apply_golden(lnx_gc_context* context, const lnx_gc_golden_row* rows);
void lnx_gc_apply_hash_bits(lnx_gc_context* context);
int gc_setup_rlc_9_4_1(lnx_gc_context* context);
int gc_setup_rlc_9_4_3(lnx_gc_context* context);
int lin_gc_setup_rlc_10_1(lnx_gc_context* context);
int gc_control_power_features_9_4_1(lnx_gc_context* context, bool enable);
int gc_control_power_features_9_4_3(lnx_gc_context* context, bool enable);
int lin_gc_control_power_features_10_1(lnx_gc_context* context, bool enable);

/* Register access on the graphics-core record (IP index 11). */
uint32_t lnx_gc_read(lnx_gc_context* context, uint32_t segment, uint32_t offset);
void lnx_gc_write(lnx_gc_context* context, uint32_t segment, uint32_t offset, uint32_t value);

#ifdef __cplusplus
}
#endif

#endif
