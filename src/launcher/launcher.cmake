# Self-contained executables: the launcher followed by the libraries it loads (the C++ runtime,
# zlib, libuv and the engine as the build machine has them, then the runtime as a shared
# object), so that a target machine needs nothing but the C library.
add_executable(launcher src/launcher/launcher_main.cc src/launcher/library_cache.cc
               src/launcher/library_copy.cc src/launcher/sha256.cc src/image/carried_libraries.cc
               src/image/executable_extent.cc)
target_include_directories(launcher PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(launcher PRIVATE -static-libstdc++ -static-libgcc)
# Nettle's hash links small; src/launcher/sha256.cc adds the processor's SHA instructions.
kesh_static_dep(NETTLE_LIB libnettle.a)
target_link_libraries(launcher PRIVATE ${NETTLE_LIB} ${CMAKE_DL_LIBS})

# The machine's libraries of the target architecture, in the order they need each other.
set(KESH_CARRIED_LIBS)
separate_arguments(kesh_cxx_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
foreach(lib libgcc_s.so.1 libstdc++.so.6 libmozjs-102.so.0)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${kesh_cxx_flags} -print-file-name=${lib}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${lib} of the target architecture is not installed")
  endif()
  list(APPEND KESH_CARRIED_LIBS ${path})
  if(lib STREQUAL "libmozjs-102.so.0")
    set(KESH_ENGINE_LIBRARY ${path})
  endif()
  if(lib STREQUAL "libstdc++.so.6")
    list(APPEND KESH_CARRIED_LIBS ${Z_SHARED_LIB} ${UV_SHARED_LIB})
  endif()
endforeach()

set(KESH_SELF_CONTAINED ${CMAKE_BINARY_DIR}/self-contained)
file(MAKE_DIRECTORY ${KESH_SELF_CONTAINED})
set(KESH_LAUNCHER ${KESH_SELF_CONTAINED}/launcher)
add_custom_command(OUTPUT ${KESH_LAUNCHER}
                   COMMAND ${CMAKE_STRIP} --strip-all -o ${KESH_LAUNCHER} $<TARGET_FILE:launcher>
                   DEPENDS launcher)

# `output`: the launcher carrying a shared-object build of the runtime whose entry is `entry`
# (one of src/*_entry_main.cc) with the script library `natives`.
function(kesh_self_contained output library entry natives)
  add_library(${library} SHARED ${entry} $<TARGET_OBJECTS:${natives}> $<TARGET_OBJECTS:builtin_image>)
  target_link_libraries(${library} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kesh_runtime>")
  # Its own references bind at link time and its relative relocations are packed: less work
  # for the loader at every start.
  target_link_options(${library} PRIVATE -Wl,-Bsymbolic -Wl,-z,pack-relative-relocs)
  set_target_properties(${library} PROPERTIES PREFIX "" OUTPUT_NAME ${library}
                        LIBRARY_OUTPUT_DIRECTORY ${KESH_SELF_CONTAINED}/unstripped)
  set(carried ${KESH_SELF_CONTAINED}/${library}.so)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${carried} $<TARGET_FILE:${library}>
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/carry-libs.py ${output}
            ${KESH_LAUNCHER} ${KESH_CARRIED_LIBS} ${carried}
    DEPENDS ${KESH_LAUNCHER} ${library} ${CMAKE_SOURCE_DIR}/tools/carry-libs.py
    COMMENT "Writing the self-contained ${output}")
endfunction()
kesh_self_contained(${KESH_SELF_CONTAINED}/kesh libkesh src/kesh_entry_main.cc natives_runtime)
add_custom_target(self_contained_kesh ALL DEPENDS ${KESH_SELF_CONTAINED}/kesh)
kesh_self_contained(${KESH_SELF_CONTAINED}/housing libkesh-housing src/housing_entry_main.cc
                    natives_housing)
