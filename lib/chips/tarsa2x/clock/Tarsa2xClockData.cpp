// The CLOCK data interface of the Tarsa2x clock control: the built-in layout chosen by chip version, and the
// GFX and memory clock variables read live from the clock tree.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"
#include "data/layouts/BuiltInLayouts.h"

bool CTarsa2xClockCore::GetConfigStructure(char* errorBuffer)
{
    if (errorBuffer != nullptr)
        errorBuffer[0] = '\0';
    m_nTableVersion = 0;
    std::int32_t wanted = 0;
    if (m_pT2xDevice != nullptr) {
        const DeviceIdentity id = m_pT2xDevice->GetDeviceIdentity();
        for (const auto& v : m_traits.dataVersions) {
            if (v.predicate(id)) {
                wanted = v.version;
                break;
            }
        }
    }
    for (std::size_t i = 0; wanted != 0 && tarsa2x_clock_data_struct_list[i] != nullptr; ++i) {
        const char* const* text = tarsa2x_clock_data_struct_list[i];
        if (static_cast<std::int32_t>(hvx::data::TextVersion(text)) == wanted) {
            ChooseText(text, tarsa2x_clock_data_map_list[i], kClockMapPairs, wanted);
            return true;
        }
    }
    CToolLog::Instance().Debug << m_traits.className << "::GetConfigStructure() - CLOCK data structure not found."
                               << std::endl;
    m_pConfigLayout = nullptr;
    return false;
}

std::uint32_t CTarsa2xClockCore::LookUpVariableClock(const char* parameter) const
{
    for (const auto& v : m_traits.variableClocks)
        if (std::strcmp(v.parameter, parameter) == 0)
            return v.clockId;
    return 0;
}

bool CTarsa2xClockCore::CheckVariable(const char* operation, std::uint32_t index, const void* out,
                                      ClockVariableDescriptor& d)
{
    auto& log = CToolLog::Instance().Error;
    const std::string p = Prefix("::") + operation;
    if (m_pDevice == nullptr) {
        log << p << " - invalid device!" << std::endl;
        return false;
    }
    if (out == nullptr) {
        log << p << " - Output buffer not specified." << std::endl;
        return false;
    }
    if (index > 0x7FFFFFFFu || !IsValidIndex(static_cast<std::int32_t>(index))) {
        log << p << " - Variable index " << index << " is out of range (0 - " << GetVariableCount()
            << ") or list is empty." << std::endl;
        return false;
    }
    if (m_VariableBuffer.empty()) {
        log << p << " : Max size variable buffer is not allocated !" << std::endl;
        return false;
    }
    return GetParamConfigByIndex(static_cast<std::int32_t>(index), &d);
}

bool CTarsa2xClockCore::GetVariableValue(std::uint32_t index, float* value)
{
    ClockVariableDescriptor d{};
    if (!CheckVariable("GetVariableValue()", index, value, d))
        return false;
    std::uint32_t v = 0;
    bool ok = false;
    switch (LookUpVariableClock(d.ParameterLabel)) {
    case 1:
        ok = GetSCLK(&v);
        break;
    case 0:
        return false;
    default:
        ok = GetClk(LookUpVariableClock(d.ParameterLabel), &v, static_cast<std::uint8_t>(d.Instance));
        break;
    }
    *value = static_cast<float>(v * 0.01);
    return ok;
}

bool CTarsa2xClockCore::GetVariableValueString(std::uint32_t index, char* buffer, std::size_t capacity)
{
    ClockVariableDescriptor d{};
    if (!CheckVariable("GetVariableValueString()", index, buffer, d))
        return false;
    if (capacity == 0)
        return false;
    const std::uint32_t clockId = LookUpVariableClock(d.ParameterLabel);
    if (clockId == 0 || (QueryClock(clockId) & CLOCK_READABLE) == 0)
        return false;
    std::uint32_t v = 0;
    const bool ok = clockId == CLOCK_SCLK ? GetSCLK(&v) : GetClk(clockId, &v, static_cast<std::uint8_t>(d.Instance));
    const std::uint8_t* raw = m_VariableBuffer.data();
    const std::size_t have = m_VariableBuffer.size();
    auto field = [&](auto sample) {
        decltype(sample) out{};
        std::memcpy(&out, raw, std::min(sizeof out, have));
        return out;
    };
    switch (d.Type) {
    case 0:
        std::snprintf(buffer, capacity, "%.*f", d.Precision, v * 0.01);
        break;
    case 3:
        std::snprintf(buffer, capacity, "%u", v);
        break;
    case 1:
        std::snprintf(buffer, capacity, "%.*f", d.Precision, field(double{}));
        break;
    case 2:
        std::snprintf(buffer, capacity, "%d", field(std::int32_t{}));
        break;
    case 4:
        std::snprintf(buffer, capacity, "%d", field(std::int16_t{}));
        break;
    case 5:
        std::snprintf(buffer, capacity, "%d", field(std::uint16_t{}));
        break;
    case 8:
        std::snprintf(buffer, capacity, "%" PRId64, field(std::int64_t{}));
        break;
    case 9:
        std::snprintf(buffer, capacity, "%" PRIu64, field(std::uint64_t{}));
        break;
    case 10:
        std::snprintf(buffer, capacity, "%d", field(std::int8_t{}));
        break;
    case 11:
        std::snprintf(buffer, capacity, "%d", field(std::uint8_t{}));
        break;
    case 12:
        std::snprintf(buffer, capacity, "%c", field(char{}));
        break;
    case 13:
        std::snprintf(buffer, capacity, "%d", field(std::uint8_t{}) != 0 ? 1 : 0);
        break;
    case 17: {
        // Raw bytes: never more than the caller's buffer or the variable buffer holds.
        const std::size_t n = std::min({static_cast<std::size_t>(std::max(d.Size, 0)), capacity, have});
        std::memcpy(buffer, raw, n);
        break;
    }
    default:
        CToolLog::Instance().Error << Prefix("::") << "GetVariableValueString() : Unsupported variable type"
                                   << d.Type << std::endl;
        return false;
    }
    return ok;
}
