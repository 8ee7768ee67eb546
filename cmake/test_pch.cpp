// The unit the test framework's precompiled headers are compiled with (see
// ZnTargets.cmake); it has nothing of its own.
