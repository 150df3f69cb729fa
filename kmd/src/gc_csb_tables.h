/* The clear-state register tables of the GC library. */
#ifndef KMD_SRC_GC_CSB_TABLES_H
#define KMD_SRC_GC_CSB_TABLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const uint32_t* values; /* null ends a table */
    uint32_t first;         /* context-register dword number, 0xA000 upward */
    uint32_t count;
} gc_csb_extent;

extern const gc_csb_extent gc_csb_table_10[];
extern const gc_csb_extent gc_csb_table_11[];
extern const gc_csb_extent gc_csb_table_12[];
extern const gc_csb_extent gc_csb_table_13[];

#ifdef __cplusplus
}
#endif

#endif
