#include "platform/sim/models/PciCapabilityFind.h"

#include "platform/sim/PciModel.h"

namespace hvx::platform::sim {

unsigned pcieCapabilityOf(PciFunction& f)
{
    unsigned cap = f.raw16(0x06) & 0x10 ? f.image()[0x34] & 0xFC : 0;
    for (int step = 0; step < 48 && cap; ++step) {
        if (f.image()[cap] == 0x10)
            return cap;
        cap = f.image()[cap + 1] & 0xFC;
    }
    return 0;
}

} // namespace hvx::platform::sim
