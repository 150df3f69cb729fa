// A host of the SMU service library of the test's own: system memory, configuration keys, VBIOS data
// tables and a log that keeps the assertion lines and event reports.
#pragma once

#include "kmd/src/smu_internal.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

struct SmuHostDouble {
    struct Event {
        std::uint32_t code;
        std::uint64_t value;
        std::string text;
    };
    std::map<std::uint32_t, std::vector<std::uint8_t>> dataTables;
    std::map<std::string, std::vector<std::uint8_t>> keys;
    std::vector<Event> events;
    std::string log;
    int allocations = 0;

    struct AllocRequest {
        std::uint32_t pool, zero, eight;
        std::uint64_t size;
    };
    struct AllocResult {
        void* block;
        std::uint64_t handle;
    };
    struct ReleaseRequest {
        void* block;
        std::uint64_t handle;
        std::uint32_t eight;
    };
    struct ConfigRequest {
        const char* key;
        std::uint32_t binary;
        std::uint32_t size;
        void* buffer;
    };

    static SmuHostDouble* self(void* handle) { return static_cast<SmuHostDouble*>(handle); }
    static std::uint32_t dataTable(void* h, std::uint32_t table, void* buffer, std::uint32_t size)
    {
        auto found = self(h)->dataTables.find(table);
        if (found == self(h)->dataTables.end())
            return 1;
        std::memcpy(buffer, found->second.data(), std::min<std::size_t>(size, found->second.size()));
        return 0;
    }
    static std::uint32_t alloc(void* h, const AllocRequest* request, AllocResult* result)
    {
        ++self(h)->allocations;
        result->block = std::calloc(1, request->size);
        result->handle = 0x5A;
        return 0;
    }
    static std::uint32_t release(void* h, const ReleaseRequest*, void* block)
    {
        --self(h)->allocations;
        std::free(block);
        return 0;
    }
    static std::uint32_t config(void* h, const ConfigRequest* request, std::uint32_t* out)
    {
        *out = 0;
        auto found = self(h)->keys.find(request->key);
        if (found == self(h)->keys.end())
            return 0;
        *out = static_cast<std::uint32_t>(std::min<std::size_t>(request->size, found->second.size()));
        std::memcpy(request->buffer, found->second.data(), *out);
        return 0;
    }
    static std::uint32_t write(void* h, const smu_cos_log_record* record, std::uint32_t*, const char* format, ...)
    {
        char text[512] = {};
        if (format) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
        }
        // Assertions carry the context's trace code, 0 in these tests; event reports their own code.
        if (record->code == 0)
            self(h)->log += std::string(text) + "\n";
        else
            self(h)->events.push_back({record->code, record->value, text});
        return 0;
    }

    cgs_interface cgs() const
    {
        cgs_interface t{};
        t.slots[0] = 312;
        t.slots[1] = reinterpret_cast<std::uint64_t>(this);
        t.slots[SMU_CGS_OP(23)] = reinterpret_cast<std::uint64_t>(&SmuHostDouble::dataTable);
        return t;
    }
    cos_interface cos() const
    {
        cos_interface t{};
        t.slots[0] = 320ull | (9ull << 32);
        t.slots[1] = reinterpret_cast<std::uint64_t>(this);
        t.slots[SMU_COS_OP(0)] = reinterpret_cast<std::uint64_t>(&SmuHostDouble::alloc);
        t.slots[SMU_COS_OP(1)] = reinterpret_cast<std::uint64_t>(&SmuHostDouble::release);
        t.slots[SMU_COS_OP(19)] = reinterpret_cast<std::uint64_t>(&SmuHostDouble::config);
        t.slots[SMU_COS_OP(31)] = reinterpret_cast<std::uint64_t>(&SmuHostDouble::write);
        return t;
    }
    bool logged(const std::string& text) const { return log.find(text) != std::string::npos; }
};

} // namespace hvx::test
