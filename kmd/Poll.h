// The one wait of the bring-up library: polls a condition on the platform's monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kmd {

// Waits without a limit of their own end after this long; the start of such a wait is logged once.
constexpr std::chrono::nanoseconds kUnboundedWait = std::chrono::hours(1);
constexpr std::chrono::nanoseconds kMinPollInterval = std::chrono::microseconds(10);

// Calls predicate until it answers true or limit has passed, sleeping at least 10 us between calls.
// A limit of 0 means no limit of the caller's own (kUnboundedWait). True when the predicate answered
// true; false after the limit, with the time-out text (when given) on the Error stream.
bool PollUntil(const std::function<bool()>& predicate, std::chrono::nanoseconds limit,
               std::chrono::nanoseconds interval = kMinPollInterval, const char* timeoutText = nullptr);

// Sleeps on the platform clock.
void SleepForMicroseconds(std::uint64_t microseconds);

} // namespace kmd
