/* The execution block, the alternative service provider and the result codes of a command-table run.
   Plain C so that the firmware bring-up library can build a block and a provider of its own. */
#ifndef HALVEX_VBIOS_BRANOXTYPES_H
#define HALVEX_VBIOS_BRANOXTYPES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A block whose marker holds this value carries a service provider in its device field. */
#define BRANOX_PROVIDER_MARKER 0xBEADCAFEu

/* What a caller hands to the interpreter. The first four fields keep their order. */
typedef struct BranoxExecParams {
    uint32_t* parameterSpace; /* the table's 32-bit parameter words, or null */
    void* device;             /* the device port, or the provider when the marker says so */
    const uint8_t* image;     /* first byte of the video BIOS image */
    uint32_t marker;          /* 0, or BRANOX_PROVIDER_MARKER */
    uint32_t imageSize;       /* bytes of the image; a block without one is refused */
    uint32_t parameterBytes;  /* bytes of the parameter space (0 = none) */
} BranoxExecParams;

/* An alternative set of hardware services. The three leading entries are not used by the interpreter;
   every operation receives the provider itself as its first argument. */
typedef struct BranoxServiceProvider BranoxServiceProvider;
struct BranoxServiceProvider {
    void* reserved0;
    void* reserved1;
    void* reserved2;
    void (*Delay)(BranoxServiceProvider* self, uint32_t microseconds);
    uint32_t (*ReadRegister)(BranoxServiceProvider* self, uint32_t index);
    void (*WriteRegister)(BranoxServiceProvider* self, uint32_t index, uint32_t value);
    uint32_t (*ReadIORegister)(BranoxServiceProvider* self, uint16_t offset);
    void (*WriteIORegister)(BranoxServiceProvider* self, uint16_t offset, uint32_t value);
    const uint8_t* (*GetImage)(BranoxServiceProvider* self);
    bool (*MemRead)(BranoxServiceProvider* self, uint64_t address, void* buffer, uint32_t bytes, uint16_t unit);
    bool (*MemWrite)(BranoxServiceProvider* self, uint64_t address, const void* buffer, uint32_t bytes,
                     uint16_t unit);
    void* context; /* the provider's own data */
};

/* Result codes of a run. */
enum {
    BRANOX_RESULT_OK = 0,
    BRANOX_RESULT_BAD_OPCODE = 129,
    BRANOX_RESULT_UNSUPPORTED_OPCODE = 130,
    BRANOX_RESULT_NO_MEMORY = 135,
    BRANOX_RESULT_OUT_OF_IMAGE = 136,
    BRANOX_RESULT_BAD_INDEX = 137,
    BRANOX_RESULT_DIVIDE_BY_ZERO = 138,
    BRANOX_RESULT_BUDGET_EXHAUSTED = 139,
    BRANOX_RESULT_NESTING_LIMIT = 140
};

#ifdef __cplusplus
}
#endif

#endif
