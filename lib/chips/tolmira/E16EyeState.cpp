// The code tables of the eye-code search and the families' eye states.
#include "chips/tolmira/E16EyeState.h"

#include "platform/Platform.h"

std::unique_lock<std::recursive_mutex> PhyEyeState::Hold()
{
    std::unique_lock<std::recursive_mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        hvx::platform::Threads::Blocked waiting(hvx::platform::Platform::current().threads());
        lock.lock();
    }
    return lock;
}

void PhyEyeState::RebuildCodeTables()
{
    static const std::int32_t triangle[16] = {0, 2, 4, 6, 8, 10, 12, 14, 14, 12, 10, 8, 6, 4, 2, 0};
    for (int i = 0; i < 80; ++i) {
        const int k = i < 40 ? i + 40 : i - 40;
        m_ipmix_code_space[i] = triangle[k % 16] + 16 * ((79 - k) / 8);
    }
    m_iphs_code_space[0] = 0;
    for (int i = 1; i < 79; ++i)
        m_iphs_code_space[i] = m_iphs_code_space[i - 1] + (i % 8 == 0 ? 0 : 1);
    m_iphs_code_space[79] = 0;
    m_iiqc_code_space[0] = 0;
    for (int i = 1; i < 70; ++i)
        m_iiqc_code_space[i] = m_iiqc_code_space[i - 1] + (i % 7 == 0 ? 2 : 1);
}

PhyEyeState& VessarEyeState()
{
    static PhyEyeState state(0x11A00000);
    return state;
}

PhyEyeState& WyndralEyeState()
{
    static PhyEyeState state(0x11A00000);
    return state;
}
