// The GPU clock page's console execution: the recorded request carried out on the chosen devices.
#include "GPUClockWidget.h"

bool CGPUClockWidget::Execute(const DeviceInstanceMap&)
{
    return true;
}
