// Text utilities of the register database, each with a static result buffer of its own.
#include "regdb/RaiText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 4096;

// Copies into a utility's buffer; callers may pass the buffer's own previous content.
const char* copyInto(char* buffer, const char* text)
{
    std::memmove(buffer, text, std::strlen(text) + 1);
    return buffer;
}
} // namespace

const char* stripPath(const char* szFullpath)
{
    if (szFullpath == nullptr) {
        std::puts("  ERROR: stripPath() szFullpath is null");
        return nullptr;
    }
    const char* slash = std::strrchr(szFullpath, '/');
    return slash == nullptr ? szFullpath : slash + 1;
}

const char* stripTail(const char* szIn)
{
    static char buffer[kBufferSize];
    if (szIn == nullptr) {
        std::puts("  ERROR: stripTail() szIn is null");
        return nullptr;
    }
    std::size_t n = std::strlen(szIn);
    if (n + 1 >= kBufferSize) {
        std::puts("  ERROR: stripTail() szIn + 1 >=4096");
        return nullptr;
    }
    copyInto(buffer, szIn);
    while (n > 0 && buffer[n - 1] == ' ')
        buffer[--n] = '\0';
    return buffer;
}

const char* fileExtension(const char* szFile, const char* szExt)
{
    static char buffer[kBufferSize];
    if (szFile == nullptr) {
        std::puts("  ERROR: fileExtension() szFile is null");
        return nullptr;
    }
    if (szExt == nullptr) {
        std::puts("  ERROR: fileExtension() szExt is null");
        return nullptr;
    }
    if (std::strlen(szFile) + std::strlen(szExt) + 2 >= kBufferSize) {
        std::puts("  ERROR: fileExtension() szFile+szExt+2 >= 4096");
        return nullptr;
    }
    char ext[kBufferSize];
    std::strcpy(ext, szExt); // the extension may be this utility's own previous result
    copyInto(buffer, szFile);
    char* dot = std::strrchr(buffer, '.');
    if (dot != nullptr)
        std::strcpy(dot + 1, ext);
    else
        std::strcat(std::strcat(buffer, "."), ext);
    return buffer;
}

const char* filePath(const char* szFullpath)
{
    static char buffer[kBufferSize];
    std::size_t n = std::strlen(szFullpath);
    if (n > kBufferSize - 1) {
        std::puts("  ERROR: filePath() szFullpath >= 4096");
        return nullptr;
    }
    copyInto(buffer, szFullpath);
    // The first character is never examined: a separator there alone gives the empty directory.
    std::size_t i = n;
    while (i > 1) {
        --i;
        if (buffer[i] == '/' || buffer[i] == '\\') {
            buffer[i + 1] = '\0';
            return buffer;
        }
    }
    buffer[0] = '\0';
    return buffer;
}

const char* extractFileName(const char* szFullPathFile)
{
    static char buffer[kBufferSize];
    if (szFullPathFile == nullptr) {
        std::puts("  ERROR: extractFileName() szFullPathFile is null");
        return nullptr;
    }
    const char* base = stripPath(szFullPathFile);
    // A base name beyond the buffer is cut to fit rather than overrunning it.
    std::size_t n = std::strlen(base);
    if (n >= kBufferSize)
        n = kBufferSize - 1;
    std::memmove(buffer, base, n);
    buffer[n] = '\0';
    char* dot = std::strchr(buffer, '.');
    if (dot != nullptr)
        *dot = '\0';
    return buffer;
}

const char* toUpperCase(const char* str)
{
    static char* localStorage = nullptr;
    if (str == nullptr) {
        std::puts("  ERROR: toUpperCase() str is null");
        return nullptr;
    }
    std::size_t n = std::strlen(str);
    char* fresh = static_cast<char*>(std::malloc(n + 1));
    if (fresh == nullptr) {
        std::puts("  ERROR: toUpperCase() localStorage is null");
        return nullptr;
    }
    std::memcpy(fresh, str, n + 1); // copied before the previous result is freed: str may be it
    std::free(localStorage);
    localStorage = fresh;
    for (char* p = localStorage; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return localStorage;
}

const char* extractUpperFileName(const char* szFullPathFile)
{
    static char baseName[kBufferSize];
    static char result[kBufferSize];
    if (szFullPathFile == nullptr) {
        std::puts("  ERROR: extractUpperFileName() szFullPathFile is null");
        return nullptr;
    }
    const char* name = extractFileName(szFullPathFile);
    if (name == nullptr)
        return nullptr;
    copyInto(baseName, name);
    const char* upper = toUpperCase(baseName);
    if (upper == nullptr)
        return nullptr;
    return copyInto(result, upper);
}

bool checkRedefinition(unsigned char& seen, const char* szDesc, unsigned short line)
{
    if (szDesc == nullptr) {
        std::puts("  ERROR: checkRedefinition() szDesc is null");
        std::printf("  ERROR: szDesc is %s\n", "(null)");
        return true;
    }
    if (seen) {
        std::printf("  ERROR:  %s redefined on line %u\n", szDesc, static_cast<unsigned>(line));
        return true;
    }
    seen = 1;
    return false;
}

const char* stripTrailingSpace(const char* input)
{
    static char buffer[kBufferSize];
    if (input == nullptr) {
        std::puts("  ERROR: stripTrailingSpace() input is null");
        return nullptr;
    }
    std::size_t n = std::strlen(input);
    if (n + 1 >= kBufferSize) {
        std::puts("  ERROR: stripTrailingSpace() input + 1 >= 4096");
        return nullptr;
    }
    copyInto(buffer, input);
    while (n > 1 && buffer[n - 1] == ' ')
        buffer[--n] = '\0';
    return buffer;
}
