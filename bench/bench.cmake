# The bare engine embedding that benchmarks compare the runtime with.
add_executable(bare_engine ${CMAKE_SOURCE_DIR}/bench/bare_engine.cc)
target_link_libraries(bare_engine PRIVATE PkgConfig::MOZJS Threads::Threads)

# The runtime without the built-in image: it compiles the self-hosted code and every built-in
# script from source at start, as the image spares it.
kesh_executable(kesh_without_image src/main.cc $<TARGET_OBJECTS:natives_runtime>)

# The bare engine making a fresh global per run of a script, for the vm benchmarks.
add_executable(bare_contexts ${CMAKE_SOURCE_DIR}/bench/bare_contexts.cc)
target_link_libraries(bare_contexts PRIVATE PkgConfig::MOZJS Threads::Threads)

# The C peer of the network benchmarks.
add_executable(tcp_peer ${CMAKE_SOURCE_DIR}/bench/tcp_peer.c)

# stat(2) in a C loop, against which the file-system binding's stat calls are measured.
add_executable(stat_loop ${CMAKE_SOURCE_DIR}/bench/stat_loop.cc)

# The stream copy's pattern of thread-pool reads and writes, in C.
add_executable(uv_copy ${CMAKE_SOURCE_DIR}/bench/uv_copy.cc)
target_link_libraries(uv_copy PRIVATE ${UV_LIB} Threads::Threads ${CMAKE_DL_LIBS})

# The C peer of the child-process benchmarks.
add_executable(child_peer ${CMAKE_SOURCE_DIR}/bench/child_peer.c)
target_link_libraries(child_peer PRIVATE ${UV_LIB} Threads::Threads ${CMAKE_DL_LIBS})

# The C side of the datagram benchmarks.
add_executable(udp_peer ${CMAKE_SOURCE_DIR}/bench/udp_peer.c)

# The base64 codecs on their own, each that the processor runs.
add_executable(base64_codecs ${CMAKE_SOURCE_DIR}/bench/base64_codecs.cc)
target_link_libraries(base64_codecs PRIVATE kesh_runtime)
