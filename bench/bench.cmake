# The bare engine embedding that benchmarks compare the runtime with.
add_executable(bare_engine ${CMAKE_SOURCE_DIR}/bench/bare_engine.cc)
target_link_libraries(bare_engine PRIVATE PkgConfig::MOZJS Threads::Threads)
