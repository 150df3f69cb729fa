// Polls on the platform clock, so a simulated machine's virtual time moves with every wait.
#include "kmd/Poll.h"

#include "access/ToolLog.h"
#include "kmd/KmdLog.h"
#include "platform/Platform.h"

#include <algorithm>

namespace kmd {

bool PollUntil(const std::function<bool()>& predicate, std::chrono::nanoseconds limit,
               std::chrono::nanoseconds interval, const char* timeoutText)
{
    auto& clock = hvx::platform::Platform::current().clock();
    if (limit.count() <= 0) {
        limit = kUnboundedWait;
        Debug() << "Waiting without a time limit; giving up after one hour" << std::endl;
    }
    interval = std::max(interval, kMinPollInterval);
    const std::uint64_t start = clock.monotonicNanoseconds();
    const auto limitNs = static_cast<std::uint64_t>(limit.count());
    for (;;) {
        if (predicate())
            return true;
        if (clock.monotonicNanoseconds() - start >= limitNs)
            break;
        clock.sleepNanoseconds(static_cast<std::uint64_t>(interval.count()));
    }
    if (predicate())
        return true;
    if (timeoutText)
        Error() << timeoutText << std::endl;
    return false;
}

void SleepForMicroseconds(std::uint64_t microseconds)
{
    const auto count = static_cast<std::int64_t>(microseconds);
    ::SleepForMicroseconds(&count);
}

} // namespace kmd
