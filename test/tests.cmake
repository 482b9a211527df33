# Native addons the script tests load, built against the public addon header alone: a working
# one, and records that process.dlopen must refuse.
set(KESH_TEST_ADDONS ${CMAKE_BINARY_DIR}/addons)
function(kesh_test_addon name source)
  add_library(addon_${name} MODULE ${CMAKE_SOURCE_DIR}/test/addons/${source})
  set_target_properties(addon_${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".kesh"
                        LIBRARY_OUTPUT_DIRECTORY ${KESH_TEST_ADDONS})
  target_include_directories(addon_${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(addon_${name} PRIVATE PkgConfig::MOZJS)
  target_compile_definitions(addon_${name} PRIVATE ${ARGN})
endfunction()
kesh_test_addon(hello hello.cc)
kesh_test_addon(no_record no_record.cc)
kesh_test_addon(wrong_version record.cc ADDON_VERSION=13 ADDON_FLAGS=0)
kesh_test_addon(builtin_flag record.cc ADDON_VERSION=14 ADDON_FLAGS=1)

# The test runtime: build/kesh with the bindings of test/bindings, which the shipped runtimes
# never carry.
file(GLOB KESH_TEST_BINDINGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/test/bindings/*.cc)
kesh_executable(kesh_test src/main.cc ${KESH_TEST_BINDINGS} $<TARGET_OBJECTS:natives_runtime>
                $<TARGET_OBJECTS:builtin_image>)

# Runs a program on a pseudo-terminal, for the tests of the interactive line editor and loop.
add_executable(pty_run ${CMAKE_SOURCE_DIR}/test/pty/pty_run.cc)

# Script tests: every test/js/<area>/test-*.js is one CTest test run by build/kesh, or by the
# test runtime when it loads a test binding (directly or through the socket-pair helper).
file(GLOB_RECURSE KESH_JS_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/test/js/test-*.js)
foreach(test_file ${KESH_JS_TESTS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/test/js ${test_file})
  string(REGEX REPLACE "\\.js$" "" test_name "js/${rel}")
  get_filename_component(test_dir ${test_file} DIRECTORY)
  file(STRINGS ${test_file} uses_test_binding REGEX "binding\\('test_|socket-pair" LIMIT_COUNT 1)
  if(uses_test_binding)
    set(runtime kesh_test)
  else()
    set(runtime kesh)
  endif()
  add_test(NAME ${test_name} COMMAND $<TARGET_FILE:${runtime}> ${test_file} WORKING_DIRECTORY ${test_dir})
  set_tests_properties(${test_name} PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77
                       ENVIRONMENT "KESH_TEST_BINARY=$<TARGET_FILE:kesh>;TEST_TMPDIR=${CMAKE_BINARY_DIR}/tmp;KESH_COMPILE_CACHE=${CMAKE_BINARY_DIR}/tmp/compile-cache;KESH_TEST_ADDONS=${KESH_TEST_ADDONS};KESH_TEST_PTY=$<TARGET_FILE:pty_run>;KESH_JS_PACKAGES=${CMAKE_BINARY_DIR}/js-packages")
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tmp)

# Native unit tests (GoogleTest): pure pieces of the runtime, and the command-line behaviour of
# the executable (exit statuses and exact texts), which no script can observe from inside.
find_package(GTest REQUIRED)
file(GLOB KESH_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/test/unit/*_test.cc)
add_executable(unit_tests ${KESH_UNIT_TESTS} ${CMAKE_SOURCE_DIR}/test/unit/run_process.cc
               $<TARGET_OBJECTS:natives_runtime>)
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/test/unit)
target_link_libraries(unit_tests PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kesh_runtime>" GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE KESH_BINARY="$<TARGET_FILE:kesh>"
                           KESH_TEST_RUNTIME="$<TARGET_FILE:kesh_test>"
                           KESH_TEST_ADDONS="${KESH_TEST_ADDONS}"
                           KESH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           HOUSING_BINARY="$<TARGET_FILE:housing>"
                           MKSNAPSHOT_BINARY="$<TARGET_FILE:mksnapshot>"
                           PELLIS_BINARY="${KESH_PELLIS}" PELLIS_ARCH="${KESH_DIST_ARCH}"
                           RUNTIME_ARCHIVE="${KESH_ARCHIVE}" ENGINE_LIBRARY="${KESH_ENGINE_LIBRARY}"
                           PTY_RUN_BINARY="$<TARGET_FILE:pty_run>"
                           JS_PACKAGES="${CMAKE_BINARY_DIR}/js-packages"
                           PYTHON_EXECUTABLE="${Python3_EXECUTABLE}")
add_dependencies(unit_tests kesh kesh_test housing mksnapshot pellis_app runtime_archive pty_run)
include(GoogleTest)
# Self-contained executables keep their libraries in the cache home: the build's own.
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60
                     ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/tmp/cache")

# The allocation-failure run: the runtime with an allocator that fails the Nth allocation of
# the runtime's own code, for every N of each operation it tries. Its allocator replaces
# malloc, which the sanitizers' own allocator must own: not in the sanitizer build.
if(NOT KESH_SANITIZE)
  add_executable(alloc_failure_test ${CMAKE_SOURCE_DIR}/test/alloc/alloc_failure_test.cc
                 ${CMAKE_SOURCE_DIR}/test/alloc/failing_alloc.cc $<TARGET_OBJECTS:natives_runtime>)
  target_include_directories(alloc_failure_test PRIVATE ${CMAKE_SOURCE_DIR}/test/unit)
  target_link_libraries(alloc_failure_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kesh_runtime>"
                        GTest::gtest_main)
  gtest_discover_tests(alloc_failure_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endif()
