#pragma once

namespace rollbook::test_support {

// Built with AddressSanitizer (g++ or clang++), whose runtime needs memory and descriptors of
// its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace rollbook::test_support
