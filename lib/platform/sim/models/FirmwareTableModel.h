// A firmware table in simulated memory: N bytes whose fields follow a value over virtual time. A configured
// mailbox message writes a fresh snapshot (a table in a frame buffer); a table in system DRAM may instead
// be kept current on every read by the caller asking Snapshot. Other configured messages answer the table
// version and the two halves of the table address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/Models.h"

namespace hvx::platform::sim {

struct FirmwareTableField {
    enum class Type { Float, UInt32, UInt16, UInt8 };
    enum class Wave { Constant, Ramp, Sine, Counter };
    std::uint32_t offset = 0;
    Type type = Type::Float;
    Wave wave = Wave::Constant;
    double value = 0;     // constant value, ramp start, sine middle
    double rate = 0;      // ramp per second, sine amplitude, counter step per snapshot
    double periodMs = 1000; // sine period
};

struct FirmwareTableSpec {
    std::uint64_t address = 0;          // the table's address as the firmware reports it
    std::uint32_t size = 0;             // bytes
    std::uint32_t version = 0;
    std::uint32_t versionMessage = 0;   // 0: not answered
    std::uint32_t addressLowMessage = 0;
    std::uint32_t addressHighMessage = 0;
    std::uint32_t refreshMessage = 0;
    std::uint32_t refreshArgument = 0;  // the table kind the refresh message carries
    std::vector<FirmwareTableField> fields;
};

class FirmwareTableModel {
public:
    // memory: the table's first byte (spec.size bytes); now: virtual time in ns.
    FirmwareTableModel(FirmwareTableSpec spec, std::uint8_t* memory, std::function<std::uint64_t()> now);
    // Installs the configured replies on a mailbox.
    void Attach(MailboxResponder& mailbox);
    // Writes every field's value at the current virtual time.
    void Snapshot();
    std::uint32_t Snapshots() const { return m_nSnapshots; }
    const FirmwareTableSpec& Spec() const { return m_spec; }

private:
    FirmwareTableSpec m_spec;
    std::uint8_t* m_pMemory;
    std::function<std::uint64_t()> m_now;
    std::uint32_t m_nSnapshots = 0;
};

} // namespace hvx::platform::sim
