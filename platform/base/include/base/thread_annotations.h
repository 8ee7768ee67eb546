// Annotations for clang's thread-safety analysis (-Wthread-safety): which
// lock guards which data, and which functions take, give up or need a lock.
// Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define ZN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZN_THREAD_ANNOTATION(x)
#endif

// A type that is a lock.
#define CAPABILITY(name) ZN_THREAD_ANNOTATION(capability(name))
// A type that holds a lock for its lifetime.
#define SCOPED_CAPABILITY ZN_THREAD_ANNOTATION(scoped_lockable)
// Data read or written only with the lock held.
#define GUARDED_BY(lock) ZN_THREAD_ANNOTATION(guarded_by(lock))
// Data behind a pointer, read or written only with the lock held.
#define PT_GUARDED_BY(lock) ZN_THREAD_ANNOTATION(pt_guarded_by(lock))
// A function called with the locks held.
#define REQUIRES(...) ZN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function called without the locks held (it takes them itself).
#define EXCLUDES(...) ZN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes or gives up the locks (the object itself when none
// is named).
#define ACQUIRE(...) ZN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZN_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function that returns only when the lock is held by the caller.
#define ASSERT_CAPABILITY(lock) ZN_THREAD_ANNOTATION(assert_capability(lock))
// A function returning a reference to the lock.
#define RETURN_CAPABILITY(lock) ZN_THREAD_ANNOTATION(lock_returned(lock))
