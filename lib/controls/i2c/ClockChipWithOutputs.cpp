// Output tables and image transfers shared by the clock-generator drivers.
#include "controls/i2c/ClockChipDrivers.h"

#include "controls/i2c/SMBUS.h"

#include <cstring>

CClockChipWithOutputs::CClockChipWithOutputs(CSMBUS* smbus, std::size_t imageLength, std::vector<Output> outputs,
                                             const char* name)
    : m_outputs(std::move(outputs)), m_names(m_outputs.size())
{
    m_pSMBUS = smbus;
    m_image.assign(imageLength, 0);
    m_name = name;
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        m_names[i].fill(0);
        std::strncpy(m_names[i].data(), m_outputs[i].name, m_names[i].size() - 1);
    }
}

bool CClockChipWithOutputs::GetDefaultClock(int output, int* value)
{
    const bool ok = ValidOutput(output);
    if (value)
        *value = ok ? m_outputs[output].defaultMHz : 0;
    return ok;
}

bool CClockChipWithOutputs::GetMaxClock(int output, int* value)
{
    const bool ok = ValidOutput(output);
    if (value)
        *value = ok ? m_outputs[output].maxMHz : 0;
    return ok;
}

bool CClockChipWithOutputs::GetMinClock(int output, int* value)
{
    const bool ok = ValidOutput(output);
    if (value)
        *value = ok ? m_outputs[output].minMHz : 0;
    return ok;
}

bool CClockChipWithOutputs::GetClockName(int output, const char** name)
{
    const bool ok = ValidOutput(output);
    if (name)
        *name = ok ? m_names[output].data() : nullptr;
    return ok;
}

bool CClockChipWithOutputs::ReadImageChunked()
{
    return m_pSMBUS && m_pSMBUS->BlockRead(0, m_image.data(), kClockChipAddress, std::uint8_t(m_image.size()));
}

bool CClockChipWithOutputs::ReadImageOnce()
{
    return m_pSMBUS && m_pSMBUS->BlockReadOnce(0, m_image.data(), kClockChipAddress, std::uint8_t(m_image.size()));
}

bool CClockChipWithOutputs::WriteImageChunked()
{
    return m_pSMBUS && m_pSMBUS->BlockWrite(0, m_image.data(), kClockChipAddress, std::uint8_t(m_image.size()));
}

bool CClockChipWithOutputs::WriteImageOnce()
{
    return m_pSMBUS && m_pSMBUS->BlockWriteOnce(0, m_image.data(), kClockChipAddress, std::uint8_t(m_image.size()));
}
