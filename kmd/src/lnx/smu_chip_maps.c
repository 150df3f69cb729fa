/* Lookups in the chips' number maps. */
#include "smu_chip_maps.h"

#include <stddef.h>

const smu_chip_maps* smu_chip_maps_for(uint32_t asic_type)
{
    for (const smu_chip_maps* m = smu_chip_map_table; m->asic_type != 0; ++m)
        if (m->asic_type == asic_type)
            return m;
    return NULL;
}

int smu_map_lookup(const smu_map* map, uint32_t generic)
{
    if (!map || !map->entries || generic >= map->count || !map->entries[generic].valid)
        return SMU_LNX_EINVAL;
    return (int)map->entries[generic].chip;
}

int smu_chip_map_message(uint32_t asic_type, uint32_t generic)
{
    /* Asic type 26 answers the two table-address messages with their own numbers. */
    if (asic_type == 26 && (generic == 15 || generic == 16))
        return (int)generic;
    const smu_chip_maps* m = smu_chip_maps_for(asic_type);
    return m ? smu_map_lookup(&m->messages, generic) : SMU_LNX_EINVAL;
}

int smu_chip_map_clock(uint32_t asic_type, uint32_t generic)
{
    const smu_chip_maps* m = smu_chip_maps_for(asic_type);
    return m ? smu_map_lookup(&m->clocks, generic) : SMU_LNX_EINVAL;
}

int smu_chip_map_feature(uint32_t asic_type, uint32_t generic)
{
    const smu_chip_maps* m = smu_chip_maps_for(asic_type);
    return m ? smu_map_lookup(&m->features, generic) : SMU_LNX_EINVAL;
}

int smu_chip_map_table_id(uint32_t asic_type, uint32_t generic)
{
    const smu_chip_maps* m = smu_chip_maps_for(asic_type);
    return m ? smu_map_lookup(&m->tables, generic) : SMU_LNX_EINVAL;
}

int smu_chip_map_power_source(uint32_t asic_type, uint32_t generic)
{
    const smu_chip_maps* m = smu_chip_maps_for(asic_type);
    return m ? smu_map_lookup(&m->power_sources, generic) : SMU_LNX_EINVAL;
}
