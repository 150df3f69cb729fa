// The power-state operations of a graphics device as the flat interface sees them.
#pragma once

class CGavrelDpmSlots;
class CGraphicsDevice;

namespace hvx::api::mq2 {

// The device's own operations when it offers them, else a view over its Gavrel control; null without
// either. The view lives as long as the control.
CGavrelDpmSlots* gavrelDpmOf(CGraphicsDevice& device);

} // namespace hvx::api::mq2
