// An optional text file mapping the wiper codes of a feedback-network potentiometer to the output
// voltages they give, one "code separator voltage" pair a line (512: 0.9, 512 - 0.9, 512;0.9, 512 0.9).
// Every lookup reads the file afresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VoltageLookupEntry {
    std::int32_t code = 0; // 0 to 1023
    double voltage = 0.0;  // in the file's unit, kept to single precision
};

class CVoltageLookupFile {
public:
    // The path is copied; null (or empty) means no file.
    explicit CVoltageLookupFile(const char* path = nullptr);

    // Replaces the path (null or empty: no file); takes effect at the next lookup.
    void SetPath(const char* path);
    bool HasPath() const { return m_hasPath; }
    const std::string& GetPath() const { return m_path; }

    // The file's entries in file order; empty without a path ("Voltage Lookup file is expected.") or when
    // the file cannot be opened. Blank lines add nothing; a code above 1023 skips its line with a Warning.
    std::vector<VoltageLookupEntry> ReadEntries() const;
    // The voltage of the first entry with that code.
    bool GetVoltageForCode(std::int32_t code, double& voltage) const;
    // The code of the entry nearest to the voltage among the two that enclose it (the lower one when both
    // are equally near); false when the voltage lies outside the file's voltages. code is written only on
    // success.
    bool GetCodeForVoltage(double voltage, std::uint32_t& code) const;

private:
    std::string m_path;
    bool m_hasPath = false;
};
