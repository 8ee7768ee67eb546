# Helpers every folder uses to declare its targets the same way.

# With ZN_TEST_PCH the test framework's headers are compiled once for every
# test program: they are most of what a test source costs to compile. The
# programs are then compiled as position-independent as the libraries are
# (what Qt's users get anyway), so that the one header fits them all. The
# test command's build (unoptimized, under the sanitizers) uses it; gcc 12
# reports strings built with + as written out of bounds in optimized code
# that includes the headers precompiled.
if(ZN_TEST_PCH AND NOT TARGET zn_test_pch)
  add_library(zn_test_pch OBJECT ${CMAKE_SOURCE_DIR}/testing/src/test_pch.cpp)
  target_link_libraries(zn_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(zn_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()

# zn_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program run by CTest with the build tree's registry root.
function(zn_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ZN_TEST_PCH)
    target_compile_options(${T_NAME} PRIVATE -fPIC)
    target_precompile_headers(${T_NAME} REUSE_FROM zn_test_pch)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "ZN_REGISTRY_ROOT=${ZN_BUILD_REGISTRY};ZN_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZN_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 300)
endfunction()

# zn_web_engine_test(<test>...)
# Tests whose process runs the web engine: without its sandbox (tests run as
# root in CI, where it refuses to start inside one), without graphics
# acceleration (a virtual X server has none), and under the sanitizers with
# what the engine's own library does left out: a delete of the wrong size
# inside it, and its allocations kept for the life of the process (found by
# their whole stacks, which only the slow unwinder gives). The thread-local
# option is every sanitized run's (scripts/sanitizer-options says why).
function(zn_web_engine_test)
  foreach(test ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT QTWEBENGINE_DISABLE_SANDBOX=1
      QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QUICK_BACKEND=software
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:new_delete_type_mismatch=0:fast_unwind_on_malloc=0"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/browser/tests/lsan.supp:print_suppressions=0")
  endforeach()
endfunction()

# zn_test_plain_rows(<test>...)
# Runs each test again with the drawing code's vector row kernels turned off,
# so the plain loops are checked on processors that have the vector ones.
function(zn_test_plain_rows)
  foreach(test ${ARGN})
    get_test_property(${test} ENVIRONMENT environment)
    add_test(NAME ${test}_plain_rows COMMAND ${test})
    set_tests_properties(${test}_plain_rows PROPERTIES ENVIRONMENT "${environment};ZN_PLAIN_ROWS=1" TIMEOUT 300)
  endforeach()
endfunction()

# zn_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> [CORPUS <dir>])
# A target defining LLVMFuzzerTestOneInput. With ZN_FUZZ it is a libFuzzer
# program that CTest runs for ZN_FUZZ_SECONDS from its corpus; otherwise it is
# linked with a driver that replays the corpus and a fixed set of mutations.
function(zn_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  if(ZN_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
    file(MAKE_DIRECTORY ${workdir})
    add_dependencies(zn_fuzzers ${F_NAME})
    add_test(NAME ${F_NAME}
             COMMAND ${F_NAME} -max_total_time=${ZN_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                     ${workdir} ${F_CORPUS})
  else()
    target_link_libraries(${F_NAME} PRIVATE zn_fuzz_driver)
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
  endif()
  math(EXPR limit "${ZN_FUZZ_SECONDS} + 300")
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${limit} LABELS fuzz)
endfunction()

# zn_registration_script(<out_var> <name> <file.rgs>)
# Compiles a registration script into the source file named by <out_var>,
# defining `const char kRegistrationScript[]`.
function(zn_registration_script out_var name script)
  set(script_cpp ${CMAKE_CURRENT_BINARY_DIR}/${name}_registration.cpp)
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${script} script_text)
  file(CONFIGURE OUTPUT ${script_cpp}
       CONTENT "extern const char kRegistrationScript[];\nconst char kRegistrationScript[] = R\"rgs(@script_text@)rgs\";\n"
       @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set(${out_var} ${script_cpp} PARENT_SCOPE)
endfunction()

# zn_component(NAME <name> SOURCES <files...> ENTRY <files...> SCRIPT <file.rgs> LIBS <targets...>)
# A component library lib<name>.so that exports only the four entry points
# (DllGetClassObject, DllCanUnloadNow, DllRegisterServer, DllUnregisterServer);
# ENTRY holds the file that expands ZN_COMPONENT_MODULE. The registration
# script is compiled in as `kRegistrationScript`. The library is registered
# into the build tree's registry once built. SOURCES are also built as
# <name>_impl, a static library that tests link directly.
function(zn_component)
  cmake_parse_arguments(C "" "NAME;SCRIPT" "SOURCES;LIBS;ENTRY" ${ARGN})
  add_library(${C_NAME}_impl STATIC ${C_SOURCES})
  target_link_libraries(${C_NAME}_impl PUBLIC ${C_LIBS})
  target_include_directories(${C_NAME}_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set_target_properties(${C_NAME}_impl PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  zn_registration_script(script_cpp ${C_NAME} ${C_SCRIPT})
  add_library(${C_NAME} SHARED ${C_ENTRY} ${script_cpp})
  target_link_libraries(${C_NAME} PRIVATE ${C_NAME}_impl)
  set_target_properties(${C_NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT ZN_FUZZ)
    # With clang's sanitizers the runtime comes from the program, so only the
    # other flavours can insist that a component resolves every symbol.
    target_link_options(${C_NAME} PRIVATE -Wl,--no-undefined)
  endif()
  add_custom_command(TARGET ${C_NAME} POST_BUILD
    COMMAND zn_regsvr --root ${ZN_BUILD_REGISTRY} $<TARGET_FILE:${C_NAME}>
    COMMENT "Registering ${C_NAME}")
  add_dependencies(${C_NAME} zn_regsvr)
endfunction()
