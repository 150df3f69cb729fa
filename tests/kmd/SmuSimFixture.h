// A bring-up GPU whose SMU firmware answers through the model's mailbox, with an SMU service context of
// the library on the device's own host tables.
#pragma once

#include "KmdTestFixture.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/src/smu.h"
#include "kmd/src/smu_cgs.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "platform/sim/Models.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hvx::test {

using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

// The library's assertion lines and event reports, taken from the host's log slot.
struct Reports {
    std::string assertions;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events; // code, attached length
};
inline Reports* g_reports = nullptr;

inline std::uint32_t captureLog(void*, const smu_cos_log_record* record, std::uint32_t*, const char* format, ...)
{
    char text[512] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    if (!g_reports)
        return 0;
    if (record->code == 0) // assertions carry the context's trace code, 0 here
        g_reports->assertions += std::string(text) + "\n";
    else
        g_reports->events.emplace_back(record->code, record->length);
    return 0;
}

class SmuSimTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        ResetCgsStateForTests();
        CToolLog::Instance().SetLevel(4);
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        // The SMU block of this family's IP table starts at dword 0x16000 (shared with the security processor).
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kSmuBase + SMU_MAILBOX_MESSAGE) * 4;
        mailbox.responseAddress = (kSmuBase + SMU_MAILBOX_RESPONSE) * 4;
        mailbox.argumentAddress = (kSmuBase + SMU_MAILBOX_ARGUMENT) * 4;
        mailbox.readyAfterPolls = 2;
        m_mailbox = &m_builder.mailbox(*m_gpu.regs, mailbox);
        install();
        std::uint64_t handle = 0;
        ASSERT_NE(createDevice(context(), &handle), nullptr);
        CKMDInterface* kmd = nullptr;
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));

        m_context = std::make_unique<smu_service_context>();
        std::memset(m_context.get(), 0, sizeof(smu_service_context));
        m_context->cgs = reinterpret_cast<const cgs_interface*>(kmd->GetCgsTable());
        m_context->cos = reinterpret_cast<const cos_interface*>(kmd->GetCosTable());
        const HwIpRecord* smu = FindHwIpRecord(kmd->GetHwIpTable(), 4);
        ASSERT_NE(smu, nullptr);
        std::memcpy(m_context->adapter_info.words, smu->words, sizeof m_context->adapter_info.words);
        ASSERT_EQ(smu_cgs_register_base(m_context.get(), 0), kSmuBase);
        m_context->mmio_limit = SMU_MMIO_LIMIT;
        m_context->wait_timeout = 2000;
        m_context->log_level = 5;
        m_context->log_source = 0xFF7FFFFF;
        kmd::SetStdOutForTests(&m_out);
    }
    void TearDown() override
    {
        g_reports = nullptr;
        kmd::SetStdOutForTests(nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }

    // Takes the context's assertion lines and event reports into m_reports.
    void captureReports()
    {
        m_cos = *m_context->cos;
        m_cos.slots[SMU_COS_OP(31)] = reinterpret_cast<std::uint64_t>(&captureLog);
        m_context->cos = &m_cos;
        g_reports = &m_reports;
    }
    bool asserted(const std::string& text) const { return m_reports.assertions.find(text) != std::string::npos; }

    cos_interface m_cos;
    Reports m_reports;
    static constexpr std::uint32_t kSmuBase = 0x16000;
    BringupGpu m_gpu;
    MailboxResponder* m_mailbox = nullptr;
    std::unique_ptr<smu_service_context> m_context;
    std::ostringstream m_out;
};

} // namespace hvx::test
