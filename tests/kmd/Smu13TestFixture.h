// A bring-up GPU whose SMU answers the 13.0.x messages, with a 13.0.x back end installed on an SMU service
// context of the library: video BIOS data tables and settings of the test's own, every assertion, event and
// standard-output line kept.
#pragma once

#include "SmuSimFixture.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_cos.h"
#include "kmd/src/smu_dpm_svc.h"
#include "kmd/src/tarsa3x/13_0_0_tarsa31_common/smu_13_0_backend.h"
#include "kmd/src/tarsa3x/13_0_7_tarsa33_common/smu_13_0_7_backend.h"

#include <cstdarg>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hvx::test {

struct Smu13Host {
    struct Event {
        std::uint32_t code;
        std::uint64_t value;
        std::uint32_t length;
        std::string text;
    };
    std::map<std::uint32_t, std::vector<std::uint8_t>> dataTables;
    std::map<std::string, std::vector<std::uint8_t>> keys;
    std::vector<Event> events;
    std::string assertions;
    std::string printed; // the host's print service: event texts
    std::map<std::uint64_t, std::vector<std::uint8_t>> flushed; // GPU address -> bytes handed to the GPU
    std::uint64_t hostFlush = 0;                                 // the device's own flush operation
};
inline Smu13Host* g_smu13 = nullptr;

struct Smu13ConfigRequest {
    const char* key;
    std::uint32_t binary;
    std::uint32_t size;
    void* buffer;
};

inline std::uint32_t smu13DataTable(void*, std::uint32_t table, void* buffer, std::uint32_t size)
{
    auto found = g_smu13->dataTables.find(table);
    if (found == g_smu13->dataTables.end())
        return 1;
    std::memcpy(buffer, found->second.data(), std::min<std::size_t>(size, found->second.size()));
    return 0;
}

inline std::uint32_t smu13Setting(void*, const Smu13ConfigRequest* request, std::uint32_t* out)
{
    *out = 0;
    auto found = g_smu13->keys.find(request->key);
    if (found == g_smu13->keys.end())
        return 0;
    *out = static_cast<std::uint32_t>(std::min<std::size_t>(request->size, found->second.size()));
    std::memcpy(request->buffer, found->second.data(), *out);
    return 0;
}

// The library's flush request (system copy to GPU memory).
struct Smu13FlushRequest {
    std::uint32_t domain;
    std::uint64_t size;
    std::uint64_t gpuAddress;
    std::uint64_t cpuAddress;
    std::uint64_t handle;
};

// Keeps what each flush hands to the GPU, then lets the device do it.
inline std::uint32_t smu13Flush(void* handle, const Smu13FlushRequest* request)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request->cpuAddress);
    if (bytes)
        g_smu13->flushed[request->gpuAddress].assign(bytes, bytes + request->size);
    return reinterpret_cast<std::uint32_t (*)(void*, const Smu13FlushRequest*)>(g_smu13->hostFlush)(handle, request);
}

inline std::uint32_t smu13Print(void*, const char* text)
{
    g_smu13->printed += text ? text : "";
    return 0;
}

inline std::uint32_t smu13Log(void*, const smu_cos_log_record* record, std::uint32_t*, const char* format, ...)
{
    char text[512] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    if (record->code == 0) // assertions carry the context's trace code, 0 here
        g_smu13->assertions += std::string(text) + "\n";
    else
        g_smu13->events.push_back({record->code, record->value, record->length, text});
    return 0;
}

class Smu13Test : public SmuSimTest {
protected:
    using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    using Ids = std::vector<std::uint32_t>;

    void SetUp() override
    {
        SmuSimTest::SetUp();
        if (HasFatalFailure())
            return;
        g_smu13 = &m_host;
        m_cgs = *m_context->cgs;
        m_cgs.slots[SMU_CGS_OP(23)] = reinterpret_cast<std::uint64_t>(&smu13DataTable);
        m_host.hostFlush = m_cgs.slots[SMU_CGS_OP(1)];
        m_cgs.slots[SMU_CGS_OP(1)] = reinterpret_cast<std::uint64_t>(&smu13Flush);
        m_context->cgs = &m_cgs;
        m_cos = *m_context->cos;
        m_cos.slots[SMU_COS_OP(19)] = reinterpret_cast<std::uint64_t>(&smu13Setting);
        m_cos.slots[SMU_COS_OP(31)] = reinterpret_cast<std::uint64_t>(&smu13Log);
        m_cos.slots[SMU_COS_OP(11)] = reinterpret_cast<std::uint64_t>(&smu13Print);
        m_context->cos = &m_cos;
        m_context->wait_timeout = 5;
        for (std::uint32_t id = 1; id < 0x40; ++id)
            m_mailbox->reply(id, 1);
        m_mailbox->reply(SMU13_MSG_GET_INTERFACE_VERSION, 1, {64});
        m_mailbox->reply(SMU13_MSG_ENABLED_LOW, 1, {0x89ABCDEF});
        m_mailbox->reply(SMU13_MSG_ENABLED_HIGH, 1, {0x01234567});
    }
    void TearDown() override
    {
        if (m_context && m_context->smc_tables) {
            smu_svc_release_fb_allocations(m_context.get());
            smu13_free_smc_tables(m_context.get());
            smu13_core_sw_exit(m_context.get());
        }
        g_smu13 = nullptr;
        SmuSimTest::TearDown();
    }

    // The version under test: 14 (13.0.0), 21 (13.0.10) or 19 (13.0.7), its back end installed.
    void useVersion(std::uint32_t ipIndex)
    {
        m_context->ip_index = ipIndex;
        std::memset(m_context->ops, 0, sizeof m_context->ops);
        if (ipIndex == 19)
            smu_13_0_7_install_ops(m_context.get());
        else
            smu_13_0_0_install_ops(m_context.get());
    }
    const smu13_variant* variant() const
    {
        return m_context->ip_index == 19 ? &smu13_variant_13_0_7 : &smu13_variant_13_0_0;
    }

    // Video BIOS data table 8: a pptable of the given size whose bytes are a pattern; table 2: firmware
    // information naming the pptable id; table 17: 492 bytes of a second pattern.
    void givePptable(std::uint32_t size, std::uint32_t pptableId = 0)
    {
        std::vector<std::uint8_t> table(size);
        for (std::uint32_t i = 0; i < size; ++i)
            table[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::uint16_t head = static_cast<std::uint16_t>(size);
        std::memcpy(table.data(), &head, 2);
        m_host.dataTables[8] = table;
        std::vector<std::uint8_t> info(64);
        info[0] = 64;
        info[2] = 3;
        info[3] = 4;
        std::memcpy(info.data() + 60, &pptableId, 4);
        m_host.dataTables[2] = info;
        std::vector<std::uint8_t> t17(SMU13_DATA_TABLE_17_BYTES);
        for (std::size_t i = 0; i < t17.size(); ++i)
            t17[i] = static_cast<std::uint8_t>(0xA0 ^ i);
        m_host.dataTables[17] = t17;
    }
    // The SMN address the library reaches a 13.0.x register beyond the direct aperture at.
    static std::uint64_t smn(std::uint32_t reg, std::uint32_t aperture)
    {
        return (static_cast<std::uint64_t>(reg + kSmuBase) * 4) | aperture;
    }
    void firmwareLoaded(bool loaded)
    {
        m_gpu.smn[0]->poke(smn(variant()->firmware_flags_reg, SMU13_APERTURE_MP1), loaded ? 1 : 0);
    }
    std::uint32_t reg(std::uint32_t dword)
    {
        std::uint64_t value = 0;
        m_gpu.regs->read((dword + kSmuBase) * 4ull, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    void setReg(std::uint32_t dword, std::uint32_t value) { m_gpu.regs->poke((dword + kSmuBase) * 4ull, value); }

    Sent sentSince(std::size_t from) const
    {
        Sent sent;
        const auto log = m_mailbox->log();
        for (std::size_t i = from; i < log.size(); ++i)
            sent.emplace_back(log[i].id, log[i].inputs.empty() ? 0u : log[i].inputs[0]);
        return sent;
    }
    Ids idsSince(std::size_t from) const
    {
        Ids ids;
        const auto log = m_mailbox->log();
        for (std::size_t i = from; i < log.size(); ++i)
            ids.push_back(log[i].id);
        return ids;
    }
    std::size_t mark() const { return m_mailbox->log().size(); }
    bool asserted(const std::string& text) const { return m_host.assertions.find(text) != std::string::npos; }
    smu_table_context* tables() const { return SMU_TABLE_CONTEXT(m_context.get()); }
    smu_service_context* ctx() const { return m_context.get(); }

    Smu13Host m_host;
    cgs_interface m_cgs;
};

} // namespace hvx::test
