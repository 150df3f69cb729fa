// The SDMA engines of a Lin-path device: one instance per engine block present, register defaults
// written to each.
#include "kmd/KMDInterface.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/src/sdma_reg_defaults.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {
constexpr int kSdmaIpIndexes[] = {35, 36, 76, 77, 78, 79, 80, 81};
static_assert(sizeof(sdma_create_request) == SDMA_CREATE_REQUEST_SIZE);
static_assert(sizeof(sdma_create_result) == SDMA_CREATE_RESULT_SIZE);
static_assert(offsetof(sdma_create_request, ip_record) == 8 && offsetof(sdma_create_request, cgs) == 712);
static_assert(offsetof(sdma_create_result, instance) == 8);
} // namespace

bool CKMDInterfaceLin::InitSdma()
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_pDevice)
        lock = std::unique_lock<std::recursive_mutex>(m_pDevice->GetMutex());
    if (m_sdmaInstances.empty()) {
        if (!m_pHwIpTable && m_pDevice)
            FetchHwIpTable();
        for (int index : kSdmaIpIndexes) {
            const HwIpRecord* record = FindHwIpRecord(m_pHwIpTable, index);
            if (!record)
                continue;
            sdma_create_request request{};
            request.size = SDMA_CREATE_REQUEST_SIZE;
            std::memcpy(request.ip_record, record->words, sizeof request.ip_record);
            request.cgs = reinterpret_cast<const cgs_services*>(m_pCgsTable);
            sdma_create_result result{};
            result.size = SDMA_CREATE_RESULT_SIZE;
            if (sdma_create_instance(&request, &result) && result.instance)
                m_sdmaInstances.push_back(result.instance);
        }
    }
    if (m_sdmaInstances.empty())
        return false;
    // Every engine must take its defaults; one that failed is not hidden by the engines after it.
    bool ok = true;
    for (sdma_instance* instance : m_sdmaInstances)
        ok = sdma_apply_register_defaults(instance) && ok;
    if (ok)
        kmd::Info() << " Initialized SDMA successfully" << std::endl;
    return ok;
}
