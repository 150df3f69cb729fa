// A Tarsa21-generation SMU context on the simulated SMU: the 11.0.7 back end installed, a pptable of the
// back end's layout as video BIOS data table 8 and a firmware that answers the start's messages.
#pragma once

#include "SmuSimFixture.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_dpm_svc.h"
#include "kmd/src/tarsa2x/11_0_7_tarsa21_common/smu_11_0_7_internal.h"

#include <utility>
#include <vector>

namespace hvx::test {

using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Ids = std::vector<std::uint32_t>;

class Smu1107SimTest : public SmuSimTest {
protected:
    using SwInit = std::uint32_t (*)(smu_service_context*, const void*, void*);
    static constexpr std::uint32_t kPptableAt = 0x2000;

    void SetUp() override
    {
        SmuSimTest::SetUp();
        if (HasFatalFailure())
            return;
        captureReports();
        FakeBranox::install(); // the boot clocks come from video BIOS command table 8
        m_mailbox->reply(0x03, 1, {65});
        for (std::uint32_t id : {0x0E, 0x0F, 0x12, 0x13, 0x19, 0x1A, 0x1B, 0x1C, 0x20, 0x22, 0x23, 0x0A, 0x0B, 0x2E,
                                 0x57, 0x50, 0x31, 0x38, 0x21, 0x27, 0x2F, 0x51, 0x52, 0x53, 0x54, 0x55})
            m_mailbox->reply(id, 1);
        std::uint32_t size = 0;
        const std::uint8_t* image = smu_11_0_7_builtin_pptable(2478, &size);
        m_pptable.assign(image, image + size);
    }
    void TearDown() override
    {
        if (m_context && m_context->ops[2]) {
            EXPECT_EQ(m_context->ops[2](m_context.get(), nullptr), 0u);
        }
        SmuSimTest::TearDown();
    }

    // Video BIOS data table 8 becomes these bytes.
    void placePptable(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_LE(kPptableAt + bytes.size(), m_image.size());
        const std::uint16_t offset = kPptableAt;
        std::memcpy(m_image.data() + kFakeMasterData + 4 + 15 * 2, &offset, 2);
        std::memcpy(m_image.data() + kPptableAt, bytes.data(), bytes.size());
        const auto size = static_cast<std::uint16_t>(bytes.size());
        std::memcpy(m_image.data() + kPptableAt, &size, 2);
    }
    // Installs the back end of SMU 11.0.<revision> and runs its software start.
    std::uint32_t create(std::uint32_t revision = 7)
    {
        placePptable(m_pptable);
        EXPECT_EQ(smu_init_function_pointer_list(m_context.get(), 11, 0, revision), 0u);
        m_context->log_level = 5;
        m_context->log_source = 0xFF7FFFFF;
        if (!m_context->ops[0])
            return 0xDEAD;
        return reinterpret_cast<SwInit>(reinterpret_cast<void*>(m_context->ops[0]))(m_context.get(), nullptr, nullptr);
    }
    std::uint32_t start() { return m_context->ops[1](m_context.get(), nullptr); }
    smu_table_context* tables() const { return SMU_TABLE_CONTEXT(m_context.get()); }
    smu_clock_entry& clock(std::uint32_t type) { return SMU_DPM_CONTEXT(m_context.get())->clocks[type]; }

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
    std::size_t sent() const { return m_mailbox->log().size(); }
    void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
    {
        std::memcpy(&bytes[at], &value, 2);
    }
    std::uint16_t get16(const std::uint8_t* bytes, std::size_t at) const
    {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes + at, 2);
        return value;
    }
    std::uint32_t get32(const std::uint8_t* bytes, std::size_t at) const
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes + at, 4);
        return value;
    }

    std::vector<std::uint8_t> m_pptable;
};

} // namespace hvx::test
