# The distribution layout that the packaging compiler reads, and the compiler itself
# (build/pellis: the housing that loads the machine's engine, with the compiler packaged into it
# by the compiler run from source). Each build lays out its own target in dist/VERSION/linux-ARCH and links the other
# target's folder from the peer build, so that either build's pellis makes both.
set(KESH_DIST_VERSION v0.12.2)
set(KESH_MAKER_FLAVOUR 38fb71b)
if(KESH_TARGET_ARCH STREQUAL "ia32")
  set(KESH_DIST_ARCH x86)
  set(KESH_PEER_ARCH x64)
  set(KESH_PEER_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "The build of the other target")
else()
  set(KESH_DIST_ARCH x64)
  set(KESH_PEER_ARCH x86)
  set(KESH_PEER_BUILD ${CMAKE_SOURCE_DIR}/build-x86 CACHE PATH "The build of the other target")
endif()
set(KESH_DIST ${CMAKE_BINARY_DIR}/dist/${KESH_DIST_VERSION})
set(KESH_DIST_DIR ${KESH_DIST}/linux-${KESH_DIST_ARCH})
set(KESH_MAKER_NAME mksnapshot-${KESH_DIST_VERSION}-linux-${KESH_DIST_ARCH}-${KESH_MAKER_FLAVOUR})
set(KESH_DIST_FILES ${KESH_DIST_DIR}/housing.exe ${KESH_DIST_DIR}/housing.size
                    ${KESH_DIST_DIR}/housing-shared.exe ${KESH_DIST_DIR}/housing-shared.size
                    ${KESH_DIST_DIR}/mksnapshot.name ${KESH_DIST_DIR}/${KESH_MAKER_NAME})
add_custom_command(
  OUTPUT ${KESH_DIST_FILES}
  COMMAND ${CMAKE_COMMAND} -DHOUSING=${KESH_SELF_CONTAINED}/housing
          -DSHARED_HOUSING=$<TARGET_FILE:housing> -DMAKER=$<TARGET_FILE:mksnapshot>
          -DMAKER_NAME=${KESH_MAKER_NAME} -DDIR=${KESH_DIST_DIR}
          -DSTRIP=${CMAKE_STRIP} -P ${CMAKE_SOURCE_DIR}/app/dist.cmake
  DEPENDS housing ${KESH_SELF_CONTAINED}/housing mksnapshot ${CMAKE_SOURCE_DIR}/app/dist.cmake
  COMMENT "Laying out the linux-${KESH_DIST_ARCH} distribution")

set(KESH_PEER_DIST ${KESH_PEER_BUILD}/dist/${KESH_DIST_VERSION}/linux-${KESH_PEER_ARCH})
if(NOT KESH_PEER_BUILD STREQUAL CMAKE_BINARY_DIR)
  file(MAKE_DIRECTORY ${KESH_DIST})
  file(CREATE_LINK ${KESH_PEER_DIST} ${KESH_DIST}/linux-${KESH_PEER_ARCH} SYMBOLIC)
endif()

file(GLOB KESH_APP_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.js ${CMAKE_SOURCE_DIR}/app/*.json)
set(KESH_PELLIS ${CMAKE_BINARY_DIR}/pellis)
if(KESH_DIST_ARCH STREQUAL "x64")
  set(KESH_PELLIS_TARGET --x64)
endif()
add_custom_command(
  OUTPUT ${KESH_PELLIS}
  COMMAND $<TARGET_FILE:kesh> ${CMAKE_SOURCE_DIR}/app/pellis.js ${KESH_PELLIS_TARGET}
          --shared-engine --loglevel error --config ${CMAKE_SOURCE_DIR}/app/pellis.json --output ${KESH_PELLIS}
          ${CMAKE_SOURCE_DIR}/app/pellis.js
  DEPENDS kesh ${KESH_DIST_FILES} ${KESH_APP_FILES}
  COMMENT "Packaging the packaging compiler")
add_custom_target(pellis_app ALL DEPENDS ${KESH_PELLIS})

# `make dist`: the self-contained runtime as one archive, kesh-VERSION-linux-ARCH/bin/kesh in
# dist/kesh-VERSION-linux-ARCH.tar.gz.
string(REGEX REPLACE "^v" "" kesh_version ${KESH_DIST_VERSION})
set(KESH_ARCHIVE_NAME kesh-${kesh_version}-linux-${KESH_DIST_ARCH})
set(KESH_ARCHIVE ${CMAKE_BINARY_DIR}/dist/${KESH_ARCHIVE_NAME}.tar.gz)
set(kesh_stage ${CMAKE_BINARY_DIR}/dist/stage)
add_custom_command(
  OUTPUT ${KESH_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kesh_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kesh_stage}/${KESH_ARCHIVE_NAME}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${KESH_SELF_CONTAINED}/kesh ${kesh_stage}/${KESH_ARCHIVE_NAME}/bin/kesh
  COMMAND tar -C ${kesh_stage} --owner=0 --group=0 --numeric-owner -czf ${KESH_ARCHIVE}.tmp
          ${KESH_ARCHIVE_NAME}
  COMMAND ${CMAKE_COMMAND} -E rename ${KESH_ARCHIVE}.tmp ${KESH_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kesh_stage}
  DEPENDS ${KESH_SELF_CONTAINED}/kesh
  COMMENT "Archiving the runtime as ${KESH_ARCHIVE_NAME}.tar.gz")
add_custom_target(runtime_archive DEPENDS ${KESH_ARCHIVE})
