#pragma once

// Which sanitizer the build runs under, for code that tells it what it cannot see for itself.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_ASAN
#endif
#if __has_feature(thread_sanitizer)
#define TESSALY_TSAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TESSALY_ASAN)
#define TESSALY_ASAN
#endif
#if defined(__SANITIZE_THREAD__) && !defined(TESSALY_TSAN)
#define TESSALY_TSAN
#endif
