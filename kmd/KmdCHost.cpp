// Host services of the plain-C service libraries: the standard-output sink and the platform-clock delay.
#include "kmd/KmdLog.h"
#include "kmd/Poll.h"
#include "kmd/src/cgs_services.h"

#include <cstdint>

extern "C" void kmd_stdout_write(const char* text)
{
    if (text)
        kmd::StdOut() << text << std::flush;
}

extern "C" void kmd_sleep_us(std::uint32_t microseconds)
{
    kmd::SleepForMicroseconds(microseconds);
}
