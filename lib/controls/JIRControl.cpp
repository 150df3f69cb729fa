// The video codec control base: no data agent, so nothing to start or read.
#include "controls/JIRControl.h"

bool CJIRControl::Start()
{
    return false;
}
bool CJIRControl::Stop()
{
    return false;
}
bool CJIRControl::IsActivitySupported(std::uint32_t)
{
    return false;
}
bool CJIRControl::GetActivity(std::uint32_t, std::uint32_t, std::uint32_t*)
{
    return false;
}

std::uint32_t CJIRControl::ItemOfActivity(std::uint32_t id)
{
    if (id == 0)
        return kLastDecoderItem;
    if (id <= 5)
        return kFirstDecoderItem + id - 1;
    return 0;
}
