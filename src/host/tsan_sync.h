// Tells ThreadSanitizer about hand-overs that happen inside libraries it cannot see into: the
// JACK ring buffer's read and write pointers are advanced with the library's own barriers,
// so the bytes our code copies in and out look unsynchronised to it. No code otherwise.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VZ_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VZ_TSAN 1
#endif
#endif

#ifdef VZ_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vz::host {

// Before the bytes handed over through `object` are touched.
inline void TsanAcquire([[maybe_unused]] void* object) {
#ifdef VZ_TSAN
  __tsan_acquire(object);
#endif
}

// Once the bytes are written (or read) and before the other side may take them over.
inline void TsanRelease([[maybe_unused]] void* object) {
#ifdef VZ_TSAN
  __tsan_release(object);
#endif
}

}  // namespace vz::host
