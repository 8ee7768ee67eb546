// The unit the test framework's precompiled headers are compiled with (see
// cmake/ZnTargets.cmake); it has nothing of its own.
