# Lays out one distribution for the packaging compiler: the housing as housing.exe (without
# its debugging information, which every packaged executable would carry), its length in
# housing.size, the snapshot maker under the name that mksnapshot.name gives.
#   cmake -DHOUSING=... -DMAKER=... -DMAKER_NAME=... -DDIR=... -DSTRIP=... -P dist.cmake
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${STRIP} --strip-debug -o ${DIR}/housing.exe ${HOUSING}
                COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${MAKER} ${DIR}/${MAKER_NAME})
file(SIZE ${DIR}/housing.exe size)
file(WRITE ${DIR}/housing.size "${size}\n")
file(WRITE ${DIR}/mksnapshot.name "${MAKER_NAME}\n")
