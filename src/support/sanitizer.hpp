#pragma once
// Whether this build runs under AddressSanitizer, which reserves terabytes of address space
// and multiplies the memory a program uses: memory limits and memory bounds do not hold
// there.

namespace korvessa::support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool k_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool k_address_sanitizer = true;
#else
inline constexpr bool k_address_sanitizer = false;
#endif
#else
inline constexpr bool k_address_sanitizer = false;
#endif

}  // namespace korvessa::support
