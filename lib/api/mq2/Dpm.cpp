// The DPM family of the second-generation interface: DPM status and control per component, the level
// information and the per-level switches, and the component-to-index translation.
#include <cstdio>
#include <exception>
#include <ostream>
#include <shared_mutex>

#include "access/ToolLog.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/GavrelControl.h"
#include "controls/GavrelDpmSlots.h"
#include "controls/GavrelTable.h"
#include "controls/HWIDControl.h"
#include "api/mq2/GavrelDpmOf.h"

namespace hvx::api::mq2 {
namespace {

constexpr bool within(std::int32_t id, std::int32_t first, std::int32_t last)
{
    return id >= first && id <= last;
}

// The power-state operations of a graphics device; null without them.
// The operations of a device's Gavrel control, answered by its own slots.
class GavrelControlView : public CGavrelDpmSlots {
public:
    explicit GavrelControlView(CGavrelControl& control) : m_g(control) {}
    bool IsDPMSupported(std::uint32_t c) override { return m_g.IsDPMSupported(c); }
    bool IsDPMEnabled(std::uint32_t c) override { return m_g.IsDPMEnabled(c); }
    bool EnableDPM(std::uint32_t c, bool enable) override { return m_g.EnableDPM(c, enable); }
    std::uint32_t GetCurrentDPMState(std::uint32_t c) override { return m_g.GetCurrentDPMState(c); }
    std::uint32_t GetDPMLevelCount(std::uint32_t c) override { return m_g.GetNumDPMStates(c); }
    std::uint8_t IsDPMOff(std::uint32_t c) override { return m_g.QueryDPMEnabled(c); }
    std::uint8_t IsDPMUnforced(std::uint32_t c) override { return m_g.QueryDPMForced(c); }
    bool GetDPMActivity(std::uint32_t c, std::uint32_t* percent) override
    {
        return percent != nullptr && m_g.GetEngineBusyPercent(c, *percent);
    }
    bool GetDPMStateInfoText(std::uint32_t c, std::uint32_t level, char* buffer, std::uint32_t length) override
    {
        return m_g.GetDPMStateInfo(c, level, buffer, length);
    }
    bool IsDpmStateActive(std::uint32_t c, std::uint32_t level) override { return m_g.IsDpmStateActive(c, level); }
    bool IsDPMControlAvailable() override { return m_g.IsDPMControlAvailable(); }
    std::uint8_t GetDPMStateByte(std::uint32_t c) override { return m_g.GetDPMStateByte(c) ? 1 : 0; }
    bool HasTableFreeInfo() override { return m_g.HasTableFreeInfo(); }
    bool SetDPMStateEnable(std::uint32_t c, std::uint32_t level, bool enable) override
    {
        return m_g.SetDPMStateEnable(c, level, enable);
    }
    bool UpdateDPMVoltage(std::uint32_t c) override { return m_g.UpdateDPMVoltage(c); }
    std::uint8_t ForceDPMState(std::uint32_t c, std::uint32_t level) override { return m_g.ForceDPMState(c, level); }
    std::uint8_t UnForceDPMState(std::uint32_t c) override { return m_g.UnForceDPMState(c); }
    std::uint8_t DpmSweepPrepare(std::uint32_t c, std::uint32_t base, std::uint32_t range) override
    {
        return m_g.DpmSweepPrepare(c, base, range);
    }
    std::uint8_t DpmSweepEnable(std::uint32_t c) override { return m_g.DpmSweepEnable(c); }
    std::uint8_t DpmSweepDisable(std::uint32_t c) override { return m_g.DpmSweepDisable(c); }

private:
    CGavrelControl& m_g;
};

} // namespace

// The device's own operations when it offers them, else those of its Gavrel control; null without either.
CGavrelDpmSlots* gavrelDpmOf(CGraphicsDevice& device)
{
    if (auto* source = dynamic_cast<CGavrelDpmSource*>(&device))
        return source->GetGavrelDpm();
    CGavrelControl* control = device.GetGavrelControl();
    if (control == nullptr)
        return nullptr;
    std::unique_ptr<CGavrelDpmSlots>& view = control->DpmView();
    if (!view)
        view = std::make_unique<GavrelControlView>(*control);
    return view.get();
}

namespace {

// The frame of the five: the graphics device of the handle (else 1), a std::exception logged under the
// first-generation name, anything else left to the wrapper.
template <class Body> std::int32_t withGraphics(const char* name, const char* vestrelName, std::uint32_t handle, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        try {
            auto* device = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(handle));
            if (!device)
                return 1;
            return body(*device);
        } catch (const std::exception& e) {
            CToolLog::Instance().Error << vestrelName << "() : " << e.what() << std::endl;
            return 1;
        }
    });
}

// Components of the status read, the control, and the level calls.
constexpr bool statusComponent(std::int32_t c)
{
    return within(c, 2, 17) || c == 90 || c == 91 || within(c, 93, 99) || c == 128;
}
constexpr bool controlComponent(std::int32_t c)
{
    return within(c, 2, 17) || c == 90 || c == 91 || c == 93 || c == 128;
}
constexpr bool levelComponent(std::int32_t c)
{
    return within(c, 1, 17) || c == 90 || c == 91 || c == 93 || c == 128;
}
constexpr bool infoComponent(std::int32_t c)
{
    return within(c, 1, 17) || within(c, 90, 93) || c == 128;
}

std::int32_t result(bool ok)
{
    return ok ? 0 : 1;
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api::mq2;

extern "C" {

uint32_t MQ2_CLOCK_TranslateClockId(int32_t component)
{
    if (component == 1)
        return 9;
    if (component == 2 || component == 9 || component == 128)
        return 0;
    if (component == 3)
        return 1;
    if (within(component, 4, 8))
        return static_cast<std::uint32_t>(component);
    if (within(component, 10, 17))
        return static_cast<std::uint32_t>(component + 3);
    switch (component) {
    case 90:
        return 2;
    case 91:
        return 3;
    case 93:
        return 25;
    case 94:
        return 27;
    case 95:
        return 26;
    case 100:
        return 99;
    default:
        break;
    }
    if (within(component, 96, 99))
        return static_cast<std::uint32_t>(component - 68);
    return 0xFFFFFFFFu;
}

int32_t MQ2_CLOCK_GetDPMStatus(uint32_t handle, int32_t component, int32_t controlId, uint32_t* value)
{
    return withGraphics("MQ2_CLOCK_GetDPMStatus", "VESTREL_CLOCK_GetDPMStatus", handle,
                        [&](CGraphicsDevice& device) -> std::int32_t {
                            if (!value)
                                return 1;
                            *value = 0;
                            auto& log = CToolLog::Instance();
                            if (component == 1) {
                                // No device class has an LCLK DPM control.
                                if (!device.GetLCLKDPMControl())
                                    return 3;
                                if (!within(controlId, 1, 4))
                                    log.Error << "VESTREL_CLOCK_GetDPMStatus() : unsupported LCLK DPM control id = "
                                              << controlId << std::endl;
                                return 1;
                            }
                            if (!statusComponent(component))
                                return 1;
                            const std::uint32_t index = MQ2_CLOCK_TranslateClockId(component);
                            CGavrelDpmSlots* gavrel = gavrelDpmOf(device);
                            switch (controlId) {
                            case 1:
                                if (!gavrel || !gavrel->IsDPMSupported(index))
                                    return 1;
                                *value = gavrel->IsDPMEnabled(index) ? 2 : 0;
                                return 0;
                            case 2:
                                *value = gavrel ? gavrel->GetCurrentDPMState(index) : 0;
                                return 0;
                            case 5:
                                *value = gavrel ? gavrel->GetDPMLevelCount(index) : 0;
                                return 0;
                            case 8:
                                *value = gavrel ? gavrel->GetDPMStateByte(index) : 0;
                                return 0;
                            case 9:
                                *value = gavrel && gavrel->IsDPMOff(index) == 0 ? 1 : 0;
                                return 0;
                            case 10:
                                *value = gavrel && gavrel->IsDPMUnforced(index) == 0 ? 1 : 0;
                                return 0;
                            case 11:
                                return gavrel && gavrel->GetDPMActivity(index, value) ? 0 : 3;
                            default:
                                log.Error << "VESTREL_CLOCK_GetDPMStatus() : unsupported SCLK DPM control id = "
                                          << controlId << std::endl;
                                return 1;
                            }
                        });
}

int32_t MQ2_CLOCK_SetDPMControl(uint32_t handle, int32_t component, int32_t controlId, uint32_t value)
{
    return withGraphics("MQ2_CLOCK_SetDPMControl", "VESTREL_CLOCK_SetDPMControl", handle,
                        [&](CGraphicsDevice& device) -> std::int32_t {
                            auto& log = CToolLog::Instance();
                            if (component == 1) {
                                if (!device.GetLCLKDPMControl())
                                    return 3;
                                if (controlId == 4 && value > 1)
                                    log.Error << "VESTREL_CLOCK_SetDPMControl() : unsupported LCLK DPM mode = "
                                              << value << std::endl;
                                else if (controlId != 1 && controlId != 4)
                                    log.Error << "VESTREL_CLOCK_SetDPMControl() : unsupported LCLK DPM control id = "
                                              << controlId << std::endl;
                                return 1;
                            }
                            if (!controlComponent(component)) {
                                log.Error << "VESTREL_CLOCK_SetDPMControl() : unsupported clock id = " << component
                                          << std::endl;
                                return 1;
                            }
                            CGavrelDpmSlots* gavrel = gavrelDpmOf(device);
                            if (!gavrel || !gavrel->IsDPMControlAvailable())
                                return 3;
                            if (controlId != 1) {
                                log.Error << "VESTREL_CLOCK_SetDPMControl() : unsupported SCLK DPM control id = "
                                          << controlId << std::endl;
                                return 1;
                            }
                            // A refused switch is reported.
                            return result(gavrel->EnableDPM(MQ2_CLOCK_TranslateClockId(component), value == 2));
                        });
}

int32_t MQ2_CLOCK_GetDPMStateInfo(uint32_t handle, int32_t component, int32_t controlId, uint32_t state, char* text,
                                  uint32_t length, uint32_t* colour)
{
    return withGraphics(
        "MQ2_CLOCK_GetDPMStateInfo", "VESTREL_CLOCK_GetDPMStateInfo", handle, [&](CGraphicsDevice& device) -> std::int32_t {
            CGavrelDpmSlots* gavrel = gavrelDpmOf(device);
            CHWIDControl* hwid = device.GetHWIDControl();
            CGavrelTable* table = device.GetGavrelTable();
            if (!gavrel || !hwid || (!table && !gavrel->HasTableFreeInfo()))
                return 1;
            auto& log = CToolLog::Instance();
            if (!infoComponent(component)) {
                log.Error << "VESTREL_CLOCK_GetDPMStateInfo() : unsupported clock id = " << component << std::endl;
                return 1;
            }
            if (controlId != 6) {
                log.Error << "VESTREL_CLOCK_GetDPMStateInfo() : unsupported SCLK DPM control id = " << controlId
                          << std::endl;
                return 1;
            }
            if (!text || length == 0)
                return 1;
            if (component != 92)
                return result(
                    gavrel->GetDPMStateInfoText(MQ2_CLOCK_TranslateClockId(component), state, text, length));
            // The voltage row: the level's EVV voltage against the fused reference.
            if (!table)
                return 1;
            float reference = 0.0f;
            if (!hwid->GetEVVParameter(2, reference))
                return 1;
            std::uint32_t clock = 0;
            std::uint32_t millivolts = 0;
            if (!gavrel->GetVoltageClockDependency(state, clock, millivolts))
                return 1;
            float voltage = 0.0f;
            if (!gavrel->GetEVVVoltage(clock / 100, static_cast<float>(millivolts / 1000.0), voltage))
                return 1;
            // Bounded by the caller's length: a long number is cut, never written past the buffer.
            std::snprintf(text, length, "%.2f", voltage);
            if (colour && voltage > reference)
                *colour = 0xFF000000u;
            else if (colour && voltage < reference)
                *colour = 0x0000FF00u;
            return 0;
        });
}

int32_t MQ2_CLOCK_GetDPMStateStatus(uint32_t handle, int32_t component, int32_t controlId, uint32_t state,
                                    uint8_t* active)
{
    return withGraphics("MQ2_CLOCK_GetDPMStateStatus", "VESTREL_CLOCK_GetDPMStateStatus", handle,
                        [&](CGraphicsDevice& device) -> std::int32_t {
                            CGavrelDpmSlots* gavrel = gavrelDpmOf(device);
                            if (!gavrel || !levelComponent(component))
                                return 1;
                            if (controlId != 7) {
                                CToolLog::Instance().Error
                                    << "VESTREL_CLOCK_GetDPMStateStatus() : unsupported SCLK DPM control id = "
                                    << controlId << std::endl;
                                return 1;
                            }
                            if (!active)
                                return 1;
                            *active = gavrel->IsDpmStateActive(MQ2_CLOCK_TranslateClockId(component), state) ? 1 : 0;
                            return 0;
                        });
}

int32_t MQ2_CLOCK_SetDPMStateControl(uint32_t handle, int32_t component, int32_t controlId, uint32_t state,
                                     uint32_t enable)
{
    return withGraphics("MQ2_CLOCK_SetDPMStateControl", "VESTREL_CLOCK_SetDPMStateControl", handle,
                        [&](CGraphicsDevice& device) -> std::int32_t {
                            CGavrelDpmSlots* gavrel = gavrelDpmOf(device);
                            if (!gavrel)
                                return 1;
                            auto& log = CToolLog::Instance();
                            if (!levelComponent(component)) {
                                log.Warning << "VESTREL_CLOCK_SetDPMStateControl() : unsupported DPM component id = "
                                            << component << std::endl;
                                return 1;
                            }
                            if (controlId != 7) {
                                log.Error << "VESTREL_CLOCK_SetDPMStateControl() : unsupported DPM control id = "
                                          << controlId << std::endl;
                                return 1;
                            }
                            return result(gavrel->SetDPMStateEnable(MQ2_CLOCK_TranslateClockId(component), state,
                                                                    static_cast<std::uint8_t>(enable) != 0));
                        });
}

} // extern "C"
