// The video BIOS control base: record values of the image read through the command/data control.
#pragma once

#include <cstdint>

class CVbiosControl {
public:
    // Record kinds whose two 16-bit fields QueryRecordValues reads.
    static constexpr std::uint32_t RECORD_KIND_4 = 4;
    static constexpr std::uint32_t RECORD_KIND_13 = 13;

    CVbiosControl() = default;
    virtual ~CVbiosControl() = default;

    // The two 16-bit fields of the record of that kind (4 or 13); false, outputs untouched, when the kind
    // is another or either field is missing.
    virtual bool QueryRecordValues(std::uint32_t kind, std::uint16_t& first, std::uint16_t& second);

protected:
    // One 16-bit field (0 or 1) of a record, through the family's command/data control; the base has none.
    virtual bool ReadRecordField(std::uint32_t kind, std::uint32_t field, std::uint16_t& value);
};
