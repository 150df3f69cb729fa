// The RAS control base: error counts of a GPU's IP blocks, their logging and clearing.
#pragma once

#include <cstdint>

// No chip makes one yet; every operation of the base answers failure.
class CRASControl {
public:
    CRASControl() = default;
    virtual ~CRASControl();
    CRASControl(const CRASControl&) = delete;
    CRASControl& operator=(const CRASControl&) = delete;

    // Appends the error counts to the log file; the meaning of a and b belongs to the chip. Base: false.
    virtual bool LogErrorCounts(std::uint32_t a, std::uint32_t b, const char* file, std::uint32_t reserved,
                                void* state);
    // The error count of a block (and sub-block); ok receives 1 when the count was read. Base: ok 0,
    // count untouched.
    virtual void GetErrorCount(std::uint32_t block, std::uint8_t sub, const char* text, std::uint32_t* count, char* ok);
    // Clears the error count of a block. Base: false.
    virtual bool ClearErrorCount(std::uint32_t block);
};
