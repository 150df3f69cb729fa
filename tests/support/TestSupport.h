// Helpers shared by every test executable: source paths and scratch directories.
#pragma once

#include <cstddef>
#include <string>

namespace hvx::test {

// The source tree's root (fixtures live under tests/fixtures, machines under sim/machines).
std::string sourceDir();
std::string fixturePath(const std::string& relative);

// A fresh directory under the system's temporary directory, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole contents of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

// A short, stable name for the index-th case of a parameterised suite, made from a text that tells the
// case apart: letters and digits kept, every other run of characters one '_', at most 24 characters,
// then the index (so two cases with one text still differ).
std::string paramName(const std::string& text, std::size_t index);

} // namespace hvx::test
