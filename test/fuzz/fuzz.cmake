# The fuzz targets, in the fuzzing build only (KESH_FUZZ, clang with libFuzzer and the address
# and undefined-behaviour sanitizers): the start-up image reader natively, the other parsers
# through kesh_fuzz, the runtime with a driver binding that runs libFuzzer over a script.
# Every target is a CTest test that runs it briefly over its seeds (test/fuzz/corpus/NAME).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
                OUTPUT_VARIABLE KESH_CLANG_RESOURCES OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(KESH_LIBFUZZER_NO_MAIN libclang_rt.fuzzer_no_main-${CMAKE_SYSTEM_PROCESSOR}.a
          PATHS ${KESH_CLANG_RESOURCES}/lib/linux NO_DEFAULT_PATH REQUIRED)

kesh_executable(kesh_fuzz src/main.cc test/fuzz/fuzz_binding.cc
                $<TARGET_OBJECTS:natives_runtime> $<TARGET_OBJECTS:builtin_image>)
target_link_libraries(kesh_fuzz PRIVATE ${KESH_LIBFUZZER_NO_MAIN})

add_executable(fuzz_image test/fuzz/image_fuzz.cc src/image/snapshot_layout.cc
               src/image/snapshot_image.cc)
target_include_directories(fuzz_image PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(fuzz_image PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_image PRIVATE ${Z_LIB})

add_executable(fuzz_client_hello test/fuzz/client_hello_fuzz.cc src/crypto/client_hello.cc)
target_include_directories(fuzz_client_hello PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(fuzz_client_hello PRIVATE -fsanitize=fuzzer)

# `runs` inputs take a few seconds.
enable_testing()
function(kesh_fuzz_test name runs)
  add_test(NAME fuzz/${name}
           COMMAND ${CMAKE_SOURCE_DIR}/test/fuzz/run ${CMAKE_BINARY_DIR}/fuzz/${name}
                   ${CMAKE_SOURCE_DIR}/test/fuzz/corpus/${name} ${runs} ${ARGN})
endfunction()
kesh_fuzz_test(image 500000 $<TARGET_FILE:fuzz_image>)
kesh_fuzz_test(client_hello 500000 $<TARGET_FILE:fuzz_client_hello>)
# The engine keeps memory that the leak checker cannot see it reach.
function(kesh_script_fuzz_test name runs)
  kesh_fuzz_test(${name} ${runs} $<TARGET_FILE:kesh_fuzz> ${CMAKE_SOURCE_DIR}/test/fuzz/${name}.js
                 -detect_leaks=0)
endfunction()
kesh_script_fuzz_test(decoders 100000)
kesh_script_fuzz_test(http_parser 100000)
kesh_script_fuzz_test(url 30000)
kesh_script_fuzz_test(querystring 30000)
kesh_script_fuzz_test(records 2000)
kesh_script_fuzz_test(zlib 20000)
kesh_script_fuzz_test(crypto 20000)
