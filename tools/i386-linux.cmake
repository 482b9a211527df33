# The 32-bit x86 build: the host's multilib g++, Debian's i386 libraries installed beside the
# native ones, and the sysroot of i386 development packages filled by `tools/install-deps --x86`
# (its path comes in as KESH_X86_SYSROOT).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)

# The host runs i386 executables itself, so tests and build-time tools need no emulator.
if(KESH_X86_SYSROOT)
  # Its headers come before the x86-64 twins in /usr/include.
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${KESH_X86_SYSROOT}/usr/include)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KESH_X86_SYSROOT}/usr/include)
  list(APPEND CMAKE_PREFIX_PATH ${KESH_X86_SYSROOT}/usr)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_LIBDIR}
      "${KESH_X86_SYSROOT}/usr/lib/i386-linux-gnu/pkgconfig:/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
endif()
