// An SMU 14.0.x service context on a simulated bring-up GPU: the driver mailbox answers on register base
// 1 (0x82/0x92/0x9A), the pptable comes from the video BIOS table the test writes, and the settings keys
// (soft pptable blob, activity-monitor table) are the test's own.
#pragma once

#include "SmuSimFixture.h"
#include "kmd/src/smu_backends.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_cos.h"
#include "kmd/src/smu_dpm_svc.h"
#include "kmd/src/smu_fw_consts.h"
#include "kmd/src/tarsa4x/14_0_3_tarsa48_common/smu_14_0_3_internal.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hvx::test {

using hvx::platform::sim::MailboxReply;

struct Smu14ConfigRequest {
    const char* key;
    std::uint32_t binary;
    std::uint32_t size;
    void* buffer;
};

// The host's settings keys; a key longer than the reader's buffer delivers nothing.
inline std::map<std::string, std::vector<std::uint8_t>> g_smu14Keys;

inline std::uint32_t smu14ReadSetting(void*, const Smu14ConfigRequest* request, std::uint32_t* out)
{
    *out = 0;
    auto found = g_smu14Keys.find(request->key);
    if (found != g_smu14Keys.end() && found->second.size() <= request->size) {
        std::memcpy(request->buffer, found->second.data(), found->second.size());
        *out = static_cast<std::uint32_t>(found->second.size());
    }
    return 0;
}

class Smu14SimTest : public KmdTest {
protected:
    using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    using Ids = std::vector<std::uint32_t>;

    // Register bases 1 (mailbox, debug port) and 7 (second debug port, full-screen counter), in dwords.
    static constexpr std::uint32_t kBase1 = 0x16C00;
    static constexpr std::uint32_t kBase7 = 0x10000;
    static constexpr std::uint32_t kPptableAt = 0x2000; // video BIOS data table 8 in the image

    static MailboxSpec port(const char* name, std::uint32_t base, std::uint32_t message, std::uint32_t argument,
                            std::uint32_t response)
    {
        MailboxSpec spec;
        spec.name = name;
        spec.messageAddress = (base + message) * 4ull;
        spec.argumentAddress = (base + argument) * 4ull;
        spec.responseAddress = (base + response) * 4ull;
        spec.readyAfterPolls = 1;
        return spec;
    }

    void SetUp() override
    {
        KmdTest::SetUp();
        ResetCgsStateForTests();
        CToolLog::Instance().SetLevel(4);
        g_smu14Keys.clear();
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        // The driver mailbox and the two debug ports, each a firmware of its own.
        m_smu = &m_builder.mailbox(*m_gpu.regs,
                                   port("smu14", kBase1, SMU14_MSG_REG, SMU14_ARG_REG, SMU14_RESP_REG));
        m_debug = &m_builder.mailbox(
            *m_gpu.regs, port("smu14-debug", kBase1, SMU14_DEBUG_MSG_REG, SMU14_DEBUG_ARG_REG, SMU14_DEBUG_RESP_REG));
        m_debug2 = &m_builder.mailbox(*m_gpu.regs, port("smu14-debug2", kBase7, SMU14_DEBUG2_MSG_REG,
                                                        SMU14_DEBUG2_ARG_REG, SMU14_DEBUG2_RESP_REG));
        for (std::uint32_t id : {4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20, 25, 26, 27, 28, 32, 33, 34,
                                 35, 36, 46, 48, 49})
            m_smu->reply(id, 1);
        m_smu->reply(12, 1, {0x1234}).reply(13, 1, {0x5});
        install();
        std::uint64_t handle = 0;
        ASSERT_NE(createDevice(context(), &handle), nullptr);
        CKMDInterface* kmd = nullptr;
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));

        m_context = std::make_unique<smu_service_context>();
        std::memset(m_context.get(), 0, sizeof(smu_service_context));
        m_context->cgs = reinterpret_cast<const cgs_interface*>(kmd->GetCgsTable());
        m_cos = *reinterpret_cast<const cos_interface*>(kmd->GetCosTable());
        m_cos.slots[SMU_COS_OP(31)] = reinterpret_cast<std::uint64_t>(&captureLog);
        m_cos.slots[SMU_COS_OP(19)] = reinterpret_cast<std::uint64_t>(&smu14ReadSetting);
        m_context->cos = &m_cos;
        g_reports = &m_reports;
        const HwIpRecord* smu = FindHwIpRecord(kmd->GetHwIpTable(), 4);
        ASSERT_NE(smu, nullptr);
        std::memcpy(m_context->adapter_info.words, smu->words, sizeof m_context->adapter_info.words);
        m_context->adapter_info.words[2 + 9 + 1] = kBase1;
        m_context->adapter_info.words[2 + 9 + 7] = kBase7;
        m_context->mmio_limit = SMU_MMIO_LIMIT;
        m_context->wait_timeout = 2000;
        m_context->log_level = 5;
        m_context->log_source = 0xFF7FFFFF;
        m_context->ip_index = SMU14_INDEX_14_0_3;
        kmd::SetStdOutForTests(&m_out);
    }
    void TearDown() override
    {
        if (m_context && m_context->smc_tables) {
            EXPECT_EQ(smu_14_0_3_free_smc_tables(m_context.get()), 0u);
            smu_14_0_3_core_sw_exit(m_context.get(), nullptr);
        }
        g_smu14Keys.clear();
        g_reports = nullptr;
        kmd::SetStdOutForTests(nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    bool asserted(const std::string& text) const { return m_reports.assertions.find(text) != std::string::npos; }

    // The back end for an index (25 or 26) with its operations installed.
    void installBackend(std::uint32_t index)
    {
        m_context->ip_index = index;
        smu_14_0_3_install(m_context.get());
    }
    // Video BIOS data table 8 of `size` bytes: a byte pattern with the size field in front.
    void setPptable(std::uint16_t size)
    {
        const std::uint16_t at = kPptableAt;
        std::memcpy(m_image.data() + kFakeMasterData + 4 + 15 * 2, &at, 2);
        for (std::uint32_t i = 2; i < size; ++i)
            m_image[kPptableAt + i] = static_cast<std::uint8_t>(i * 13);
        std::memcpy(m_image.data() + kPptableAt, &size, 2);
    }
    void setFirmwarePptableId(std::uint32_t id)
    {
        m_image[kFakeFirmwareInfo + 2] = 3;
        m_image[kFakeFirmwareInfo + 3] = 4;
        std::memcpy(m_image.data() + kFakeFirmwareInfo + 60, &id, 4);
    }
    smu_table_context* tables() const { return SMU_TABLE_CONTEXT(m_context.get()); }
    std::uint32_t softwareStart()
    {
        return smu_14_0_3_core_sw_init(m_context.get(), nullptr, nullptr);
    }

    Sent sentSince(std::size_t from) const
    {
        Sent sent;
        const auto log = m_smu->log();
        for (std::size_t i = from; i < log.size(); ++i)
            sent.emplace_back(log[i].id, log[i].inputs.empty() ? 0u : log[i].inputs[0]);
        return sent;
    }
    Ids idsSince(std::size_t from) const
    {
        Ids ids;
        for (const auto& message : sentSince(from))
            ids.push_back(message.first);
        return ids;
    }
    std::size_t sentCount() const { return m_smu->log().size(); }
    std::uint32_t reg(std::uint32_t dword) const
    {
        std::uint64_t value = 0;
        m_gpu.regs->read(dword * 4ull, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    void setReg(std::uint32_t dword, std::uint32_t value) { m_gpu.regs->write(dword * 4ull, 4, value); }
    const std::uint8_t* image(std::uint32_t key, std::uint32_t bytes) const
    {
        return static_cast<const std::uint8_t*>(kmd_builtin_smu_image(0, key, bytes));
    }

    cos_interface m_cos;
    Reports m_reports;
    BringupGpu m_gpu;
    MailboxResponder* m_smu = nullptr;
    MailboxResponder* m_debug = nullptr;
    MailboxResponder* m_debug2 = nullptr;
    std::unique_ptr<smu_service_context> m_context;
    std::ostringstream m_out;
};

} // namespace hvx::test
