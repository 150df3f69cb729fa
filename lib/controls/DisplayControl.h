// The display status control base.
#pragma once

#include <cstdint>

class CDisplayControl {
public:
    CDisplayControl() = default;
    virtual ~CDisplayControl();

    // The value of one display status item; base: false, value untouched.
    virtual bool DisplayGetStatus(std::uint32_t statusId, std::uint32_t* value);
    // Whether frame-buffer compression is on; base: false.
    virtual bool IsFBCEnabled() { return false; }
};
