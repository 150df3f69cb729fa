/* The chips' number maps: generic message, clock, feature, table and power-source numbers to the
 * numbers each chip's firmware expects. */
#ifndef KMD_SRC_LNX_SMU_CHIP_MAPS_H
#define KMD_SRC_LNX_SMU_CHIP_MAPS_H

#include "smu_lnx.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint32_t valid;
    uint32_t chip;
} smu_map_entry;

typedef struct {
    const smu_map_entry* entries; /* null: the chip has no such map */
    uint32_t count;
} smu_map;

typedef struct {
    uint32_t asic_type; /* 0 ends the table */
    smu_map messages, clocks, features, tables, power_sources;
} smu_chip_maps;

extern const smu_chip_maps smu_chip_map_table[];

const smu_chip_maps* smu_chip_maps_for(uint32_t asic_type);
/* The chip number, or -22 when the generic number is past the map's end, not valid, or there is no map. */
int smu_map_lookup(const smu_map* map, uint32_t generic);
int smu_chip_map_message(uint32_t asic_type, uint32_t generic);
int smu_chip_map_clock(uint32_t asic_type, uint32_t generic);
int smu_chip_map_feature(uint32_t asic_type, uint32_t generic);
int smu_chip_map_table_id(uint32_t asic_type, uint32_t generic);
int smu_chip_map_power_source(uint32_t asic_type, uint32_t generic);

#ifdef __cplusplus
}
#endif

#endif
