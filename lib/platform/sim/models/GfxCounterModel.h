// The GFX frequency counter sets of a Tarsa2x GPU and its display DENTIST divider register: a counter set is
// a control, a reference and a count register; control 2 then 0 resets it, 1 starts a count over the
// reference window, and the count then reads GFX MHz x reference / 100.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct GfxCounterSetSpec {
    std::uint64_t control = 0, reference = 0, count = 0; // dword indexes
};

struct GfxCounterSpec {
    std::vector<GfxCounterSetSpec> sets;
    // The clock block whose first slice runs the GFX clock (its output in 10 kHz units).
    std::string gfxBlock = "CLKB_0";
    // The count register of the first set reads all ones (its alternative registers take over).
    bool firstCountAllOnes = false;
    std::uint64_t dentist = 0; // DENTIST_DISPCLK_CNTL (dword index), 0: none
    std::uint32_t dentistValue = 0;
};

class GfxCounterModel : public std::enable_shared_from_this<GfxCounterModel> {
public:
    static std::shared_ptr<GfxCounterModel> attach(RegisterSpace& space, GfxCounterSpec spec);
    // The model attached to the space, or null.
    static std::shared_ptr<GfxCounterModel> find(RegisterSpace& space);
    GfxCounterModel(RegisterSpace& space, GfxCounterSpec spec) : m_space(space), m_spec(std::move(spec)) {}

    // GFX MHz the counters see: a forced frequency (the DFLL or a DPM force) or the GFX block's output.
    std::uint32_t gfxMhz() const;
    void forceGfxMhz(std::uint32_t mhz) { m_forced = mhz; }
    void releaseGfxMhz() { m_forced = 0; }
    // The reference register reads 0 (a broken counter).
    void zeroReference(bool on = true) { m_zeroReference = on; }
    // How many counts were started.
    std::uint32_t starts() const { return m_starts; }

private:
    struct SetState {
        bool running = false;
    };
    void hook();
    RegisterSpace& m_space;
    GfxCounterSpec m_spec;
    std::vector<SetState> m_state;
    std::uint32_t m_forced = 0;
    std::uint32_t m_starts = 0;
    bool m_zeroReference = false;
};

// Attaches a description's "gfxCounters" entry (a JSON object given as text) to its register space.
class MachineBuilder;
void loadGfxCounters(const std::string& jsonObject, MachineBuilder& builder);

} // namespace hvx::platform::sim
