/* Accessors over the capability database. Null entries, lists, bit arrays and records read as empty. */
#include "devcap.h"
#include "devcap_tables.h"

#include <stddef.h>

static const device_capability_entry* g_entries = DeviceCapabilityTbl;
static const devcap_mobile_pair* g_mobile = TtlMobileAsicTbl;

void devcap_set_tables_for_tests(const device_capability_entry* entries, const devcap_mobile_pair* mobile)
{
    g_entries = entries ? entries : DeviceCapabilityTbl;
    g_mobile = mobile ? mobile : TtlMobileAsicTbl;
}

unsigned devcap_builtin_entry_count(void)
{
    unsigned count = 0;
    while (DeviceCapabilityTbl[count].family != 0)
        ++count;
    return count;
}

static int matches(uint64_t wanted, uint64_t held)
{
    return held == wanted || held == DEVCAP_WILDCARD;
}

const device_capability_entry* devcap_find_entry(uint64_t device_id, uint64_t second_value, uint64_t revision)
{
    for (const device_capability_entry* e = g_entries; e->family != 0; ++e)
        if (e->device_id == device_id && matches(second_value, e->second_value) && matches(revision, e->revision))
            return e;
    return NULL;
}

const device_capability_entry* devcap_find_by_device(uint64_t device_id)
{
    for (const device_capability_entry* e = g_entries; e->family != 0; ++e)
        if (e->device_id == device_id)
            return e;
    return NULL;
}

int devcap_device_known(uint32_t device_id, uint32_t revision)
{
    for (const device_capability_entry* e = g_entries; e->family != 0; ++e)
        if (e->device_id == device_id && matches(revision, e->revision))
            return 1;
    return 0;
}

int ttl_mobile_asic_match(uint64_t device_id, uint64_t revision)
{
    for (const devcap_mobile_pair* p = g_mobile; p->device_id != 0; ++p)
        if (p->device_id == device_id && p->revision == revision)
            return 1;
    return 0;
}

static const devcap_record* record_of(const device_capability_entry* entry)
{
    return entry ? (const devcap_record*)entry->capability : NULL;
}

const void* devcap_get_base(const device_capability_entry* entry)
{
    const devcap_record* record = record_of(entry);
    return record ? record->base : NULL;
}

const void* devcap_find_value(const device_capability_entry* entry, uint32_t key)
{
    const devcap_record* record = record_of(entry);
    if (!record || !record->keys || key == 0)
        return NULL;
    for (unsigned i = 0; i < DEVCAP_MAX_KEY_PAIRS && record->keys[i].key != 0; ++i)
        if (record->keys[i].key == key)
            return record->keys[i].value;
    return NULL;
}

const void* devcap_get_index_list(const device_capability_entry* entry, uint32_t which)
{
    if (!entry || which > 1)
        return NULL;
    return entry->index_lists[which];
}

void devcap_copy_index_list(const device_capability_entry* entry, uint32_t which, devcap_index_element* out)
{
    const devcap_index_triple* triple = (const devcap_index_triple*)devcap_get_index_list(entry, which);
    if (!triple || !out)
        return;
    for (; triple->index != 0; ++triple) {
        out[triple->index].word = triple->word;
        out[triple->index].pointer = triple->pointer;
    }
}

int devcap_test_bit(const device_capability_entry* entry, uint32_t bit)
{
    if (!entry || !entry->capability_bits)
        return 0;
    return (entry->capability_bits[bit / 32] >> (bit % 32)) & 1u;
}

const void* devcap_deref(const void* const* pointer)
{
    return pointer ? *pointer : NULL;
}

uint64_t devcap_chip_word(const device_capability_entry* entry)
{
    return entry ? entry->chip_word : 255;
}
uint64_t devcap_device_id(const device_capability_entry* entry)
{
    return entry ? entry->device_id : 255;
}
uint64_t devcap_second_value(const device_capability_entry* entry)
{
    return entry ? entry->second_value : 255;
}
uint64_t devcap_revision(const device_capability_entry* entry)
{
    return entry ? entry->revision : 255;
}
