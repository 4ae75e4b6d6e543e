// Clang's thread-safety attributes: what a mutex guards and what a function
// needs held, checked at compile time by -Wthread-safety. Other compilers
// (g++, mingw) see nothing.
#pragma once

#if defined(__clang__)
#define RENDO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define RENDO_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are held and let go: a mutex.
#define CAPABILITY(x) RENDO_THREAD_ATTRIBUTE(capability(x))
// An object that holds a capability for its lifetime: a scoped lock.
#define SCOPED_CAPABILITY RENDO_THREAD_ATTRIBUTE(scoped_lockable)

// A member read or written only with the mutex held.
#define GUARDED_BY(x) RENDO_THREAD_ATTRIBUTE(guarded_by(x))
// A pointer whose target is read or written only with the mutex held.
#define PT_GUARDED_BY(x) RENDO_THREAD_ATTRIBUTE(pt_guarded_by(x))

// The function is called with the mutex held and returns with it held.
#define REQUIRES(...) RENDO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The function is called without the mutex (it takes it itself).
#define EXCLUDES(...) RENDO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function takes the mutex and returns with it held.
#define ACQUIRE(...) RENDO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// The function lets go of a mutex held on entry.
#define RELEASE(...) RENDO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The function returns only if the mutex is held.
#define ASSERT_CAPABILITY(x) RENDO_THREAD_ATTRIBUTE(assert_capability(x))
// The function returns this mutex.
#define RETURN_CAPABILITY(x) RENDO_THREAD_ATTRIBUTE(lock_returned(x))

// The analysis is off inside the function: for the few places whose locking
// it cannot follow, each with the reason beside it.
#define NO_THREAD_SAFETY_ANALYSIS \
  RENDO_THREAD_ATTRIBUTE(no_thread_safety_analysis)
