// The fuse control of the Tarsa2x GPUs: fuse bits through the MMIO fuse registers, dumps and the two
// expected-values file checks.
#pragma once

#include <cstdint>
#include <string>

#include "controls/EfuseControl.h"

class CTarsa21GraphicsDevice;

class CTarsa21EfuseControl : public CEfuseControl {
public:
    // Fuse bit b is bit b % 32 of MMIO dword FUSE_REGISTER_BASE + b / 32.
    static constexpr std::uint32_t FUSE_REGISTER_BASE = 0x17400;

    // The device is not owned and must outlive the control.
    explicit CTarsa21EfuseControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21EfuseControl() override;

    // Register lines: kind, register, write value, read-back register, mask, expected (hexadecimal but the
    // kind). A line with a missing field or a field that is not a number prints the invalid-format line
    // and returns false before anything of the line is written.
    bool ReadEfuseByFile(const std::string& path, bool stopAtFirstMismatch) override;
    // Field lines: name, number, first bit, last bit, expected binary value (or FT/WS: not compared).
    bool ReadEfuseByIndexFile(const std::string& path, bool stopAtFirstMismatch, bool second) override;
    // Last bit 0: the single bit first. False (value untouched) when last < first or the span is above 64 bits.
    bool ReadByIndex(std::uint32_t firstBit, std::uint32_t lastBit, std::uint64_t& value) override;
    // Prints the fuse registers 0 .. bitCount / 32 - 1 on standard output.
    bool ReadEfuseDump(std::uint32_t bitCount) override;

private:
    CTarsa21GraphicsDevice* m_pDevice;
    std::uint32_t m_nBitsPerRegister = 32;
};
