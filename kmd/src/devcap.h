/* Device capability tables: the capability database of the graphics devices, the list of mobile
 * device/revision pairs, and the accessors over them. Plain C; no other part of the program is included. */
#ifndef KMD_SRC_DEVCAP_H
#define KMD_SRC_DEVCAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DEVCAP_WILDCARD 0xDEADCAFEull
/* Keys compared in a capability record's key list: the first pair and up to 87 more. */
#define DEVCAP_MAX_KEY_PAIRS 88

/* One 80-byte entry of the capability table; family code 0 ends the table. The tag is the name the
 * device-services side knows the entry by. */
typedef struct DeviceInfo {
    uint64_t family;
    uint64_t chip_word;
    uint64_t device_id;
    uint64_t second_value;       /* DEVCAP_WILDCARD matches any value */
    uint64_t revision;           /* DEVCAP_WILDCARD matches any revision */
    const void* index_lists[2];  /* devcap_index_triple lists */
    const uint32_t* capability_bits;
    const void* capability;      /* devcap_record */
    const void* further;
} device_capability_entry;

typedef struct {
    uint32_t key; /* 0 ends the list */
    uint32_t spare;
    const void* value;
} devcap_key_pair;

typedef struct {
    const void* base;
    const void* reserved;
    const devcap_key_pair* keys;
} devcap_record;

typedef struct {
    uint64_t index; /* 0 ends the list */
    uint64_t word;
    const void* pointer;
} devcap_index_triple;

typedef struct {
    uint64_t word;
    const void* pointer;
} devcap_index_element;

typedef struct {
    uint32_t device_id; /* 0 ends the table */
    uint32_t revision;
} devcap_mobile_pair;

const device_capability_entry* devcap_find_entry(uint64_t device_id, uint64_t second_value, uint64_t revision);
const device_capability_entry* devcap_find_by_device(uint64_t device_id);
int devcap_device_known(uint32_t device_id, uint32_t revision);
const void* devcap_get_base(const device_capability_entry* entry);
const void* devcap_find_value(const device_capability_entry* entry, uint32_t key);
const void* devcap_get_index_list(const device_capability_entry* entry, uint32_t which);
void devcap_copy_index_list(const device_capability_entry* entry, uint32_t which, devcap_index_element* out);
int devcap_test_bit(const device_capability_entry* entry, uint32_t bit);
const void* devcap_deref(const void* const* pointer);
uint64_t devcap_chip_word(const device_capability_entry* entry);
uint64_t devcap_device_id(const device_capability_entry* entry);
uint64_t devcap_second_value(const device_capability_entry* entry);
uint64_t devcap_revision(const device_capability_entry* entry);
int ttl_mobile_asic_match(uint64_t device_id, uint64_t revision);

/* The number of entries of the built-in table before its terminating entry. */
unsigned devcap_builtin_entry_count(void);

/* Tests only: replaces the tables the accessors walk (null restores the built-in ones). Both tables end
 * with their terminating entry. */
void devcap_set_tables_for_tests(const device_capability_entry* entries, const devcap_mobile_pair* mobile);

#ifdef __cplusplus
}
#endif

#endif
