// The fuse (eFuse) control base: reads by bit range, dumps, comparisons with expected-values files, and
// the two text functions those files need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CEfuseControl {
public:
    CEfuseControl() = default;
    virtual ~CEfuseControl();
    CEfuseControl(const CEfuseControl&) = delete;
    CEfuseControl& operator=(const CEfuseControl&) = delete;

    // Compares the fuses with an expected-values file.
    virtual bool ReadEfuseByFile(const std::string& path, bool stopAtFirstMismatch) = 0;
    virtual bool ReadEfuseByIndexFile(const std::string& path, bool stopAtFirstMismatch, bool second);
    // Appends the fields of one expected-values line; always true.
    virtual bool TokenizeFuseLine(const std::string& line, std::vector<std::string>& fields);
    // Shortens the field in place (at '[', '(' or a blank after the first character) and checks the rest
    // against radix 2, 10 or 16 (16 also takes a "0x"/"0X" prefix).
    virtual bool IsValidNumberString(std::string& field, std::uint32_t radix);
    // Bits first..last (absolute fuse bit numbers, inclusive).
    virtual bool ReadByIndex(std::uint32_t firstBit, std::uint32_t lastBit, std::uint64_t& value);
    virtual bool ReadDieFuseByIndex(std::uint8_t dieKind, std::uint32_t first, std::uint32_t second,
                                    std::uint32_t third, std::uint32_t fourth, std::string& text);
    virtual bool ReadEfuseDump(std::uint32_t bitCount);
    virtual bool GetFuseInfo(std::uint32_t index, std::uint32_t& value);
    // The entry's text within length bytes and its word; base: no text, the word as above.
    virtual bool GetFuseInfo(std::uint32_t index, char* text, std::uint32_t length, std::uint32_t& value);
    // One fuse command with its two arguments; base: false.
    virtual bool SendFuseCommand(std::uint32_t first, std::uint32_t second);
    // Writes 0; false.
    virtual bool GetFuseCount(std::int32_t& count);
    // Writes 0 to the count and, with a buffer and the flag set, a NUL to its first byte; false.
    virtual bool SendEfuseMessage(char* buffer, bool flag, std::int32_t& result);

    // Other names callers use for the same operations.
    bool DumpFuses(std::uint32_t bitCount) { return ReadEfuseDump(bitCount); }
    bool GetDieIndex(std::int32_t& index) { return GetFuseCount(index); }
};
