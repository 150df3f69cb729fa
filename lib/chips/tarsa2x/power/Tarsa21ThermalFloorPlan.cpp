// The on-die sensor floor plans of the Tarsa2x chips: which sensor types each die has and the positions of
// those whose place on the die is recorded (units of the die coordinates, origin at the die centre).
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"

namespace hvx::chips::tarsa2x {
namespace {

struct Range {
    std::int32_t first, last;
};
struct Place {
    std::int32_t type;
    double x, y;
};
struct Plan {
    std::vector<Range> types;
    std::vector<Place> places;
};

// Key 39 is the thermal diode, at the same place on every die; 51..82 the RDI inputs of TMON0, 83..114
// those of TMON1; 49 TMON1's own sensor (Tarsa22 only).
const Plan kPlans[4] = {
    {{{39, 39}, {51, 114}}, {{39, -6582.93, 5330.28}, {51, -4545.399, 13495.92}, {52, -6704.907, 6509.52},
                             {114, 1793.952, 11463.9}}},
    {{{39, 39}, {49, 49}, {51, 111}, {113, 114}},
     {{39, -6582.93, 5330.28}, {49, 4959.57, -7345.2}, {51, -7353.285, 7392.0}, {114, 2575.602, 7310.04}}},
    {{{39, 39}, {51, 82}}, {{39, -6582.93, 5330.28}, {51, -8096.52, -3943.32}, {82, 1691.76, -3328.8}}},
    {{{39, 39}, {51, 62}, {67, 78}}, {{39, -6582.93, 5330.28}, {51, 3944.258, -4223.64}, {78, -2800.196, 5428.83}}},
};

} // namespace

std::map<std::int32_t, std::optional<std::pair<double, double>>> ThermalFloorPlan(int chip)
{
    std::map<std::int32_t, std::optional<std::pair<double, double>>> map;
    if (chip < 0 || chip > 3)
        return map;
    for (const Range& r : kPlans[chip].types)
        for (std::int32_t type = r.first; type <= r.last; ++type)
            map[type] = std::nullopt;
    for (const Place& p : kPlans[chip].places)
        map[p.type] = std::make_pair(p.x, p.y);
    return map;
}

} // namespace hvx::chips::tarsa2x
