// The display-controller counter control base: the two flags it keeps itself.
#include "controls/DCCounterControl.h"

CDCCounterControl::~CDCCounterControl() = default;

bool CDCCounterControl::GetSWCounterStatus()
{
    return m_bSWCounterMode;
}
bool CDCCounterControl::GetCommonCounterSourceSelSupport()
{
    return m_bSourceSelectSupported;
}
