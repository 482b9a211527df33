# Lays out one distribution for the packaging compiler: the self-contained housing as
# housing.exe, and the housing that loads the machine's engine library as housing-shared.exe
# (without its debugging information, which every packaged executable would carry), each with
# its length in a .size file beside it, and the snapshot maker under the name that
# mksnapshot.name gives.
#   cmake -DHOUSING=... -DSHARED_HOUSING=... -DMAKER=... -DMAKER_NAME=... -DDIR=... -DSTRIP=... -P dist.cmake
file(MAKE_DIRECTORY ${DIR})
file(COPY_FILE ${HOUSING} ${DIR}/housing.exe)
execute_process(COMMAND ${STRIP} --strip-debug -o ${DIR}/housing-shared.exe ${SHARED_HOUSING}
                COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${MAKER} ${DIR}/${MAKER_NAME})
foreach(name housing housing-shared)
  file(SIZE ${DIR}/${name}.exe size)
  file(WRITE ${DIR}/${name}.size "${size}\n")
endforeach()
file(WRITE ${DIR}/mksnapshot.name "${MAKER_NAME}\n")
