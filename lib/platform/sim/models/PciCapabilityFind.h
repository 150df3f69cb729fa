// Capability lookups in a simulated PCI function's configuration image, for the model loaders.
#pragma once

namespace hvx::platform::sim {

class PciFunction;

// Offset of the function's PCI Express capability in its image, 0 without one.
unsigned pcieCapabilityOf(PciFunction& f);

} // namespace hvx::platform::sim
