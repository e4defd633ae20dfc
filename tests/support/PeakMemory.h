#pragma once
// The process's peak resident memory, for the tests that bound what reading
// a large record costs. AddressSanitizer's shadow memory and quarantine are
// part of any peak it measures: such a test is skipped under it
// (kPeakMemoryMeasured false).
#include <cstdint>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPeakMemoryMeasured = false;
#else
inline constexpr bool kPeakMemoryMeasured = true;
#endif
#else
inline constexpr bool kPeakMemoryMeasured = true;
#endif

// The process's peak resident memory so far, in bytes.
inline int64_t PeakMemory()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}
