// File-backed settings registries: the PP registry in "ppreg.dat" and the PRYS registry in "prysreg.dat".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum RegistryValueKind : std::int32_t {
    REG_VALUE_DWORD = 0,
    REG_VALUE_QWORD = 1,
    REG_VALUE_BINARY = 2,
};

struct RegistryEntry {
    std::int32_t kind = REG_VALUE_DWORD;
    std::uint32_t dwordValue = 0;
    std::uint64_t qwordValue = 0;
    std::vector<std::uint8_t> bytes;
    bool overrideActive = false;
    bool fromFile = false;
    bool used = false;
    std::uint32_t overrideDword = 0;
    std::uint64_t overrideQword = 0;
    // The kind of the stored value. An override changes what reads see (kind) but never what is written
    // back to the file.
    std::int32_t storedKind = REG_VALUE_DWORD;
};

class CRegistryInFile {
public:
    enum E_REG_TYPE : std::int32_t {
        REG_TYPE_PP = 0,
        REG_TYPE_PRYS = 1,
    };

    // Loads the file; a file that cannot be read gives an empty registry. Names longer than 255
    // characters are cut to 255.
    CRegistryInFile(E_REG_TYPE type, const char* fileName);
    // Writes the registry back when the write switch of its type is on.
    ~CRegistryInFile();
    CRegistryInFile(const CRegistryInFile&) = delete;
    CRegistryInFile& operator=(const CRegistryInFile&) = delete;

    // The process-wide registries; the first call makes both (PP first), written back at exit.
    static CRegistryInFile& Instance(E_REG_TYPE type);

    // A name replaces the stored one. Empties the registry and reads the file; false when the file
    // cannot be opened.
    bool Load(const char* fileName);
    void SetFileName(const char* fileName);

    // A missing key is created with the default, which is answered.
    bool ReadDword(const char* key, std::uint32_t* value, std::uint32_t defaultValue);
    bool ReadQword(const char* key, std::uint64_t* value, std::uint64_t defaultValue);
    // 0 for a missing key, 4, 8, or the byte count of a binary entry.
    bool GetValueSize(const char* key, std::int32_t* size);
    // On entry length is the buffer's capacity; false with length 0 unless a binary entry fits.
    bool GetBinary(const char* key, std::uint8_t* buffer, std::uint32_t* length);
    bool SetDword(const char* key, std::uint32_t value);
    bool SetQword(const char* key, std::uint64_t value);
    bool SetOverrideDword(const char* key, std::uint32_t value);
    bool SetOverrideQword(const char* key, std::uint64_t value);
    bool ClearOverride(const char* key);
    // "key; " for every key read from the file and never read or set; false when they do not all fit
    // (the buffer then holds those that did).
    bool ListKeysNeverUsed(char* buffer, std::uint32_t capacity);

    // Writes the registry to its file now if the write switch of its type is on (as at exit).
    void WriteBack();

    const std::string& GetFileName() const { return m_fileName; }
    const std::map<std::string, RegistryEntry>& Entries() const { return m_map; }

    static bool bPPWriteToFile;
    static bool bPRYSWriteToFile;

    // Tests only: writes back and destroys both process-wide registries and turns both switches off,
    // so that the next Instance() loads them afresh.
    static void ResetForTests();

private:
    std::map<std::string, RegistryEntry> m_map;
    E_REG_TYPE m_type;
    std::string m_fileName; // at most 255 characters
};
