# Run by ctest in the portable build: the program imports none of the calls
# only Linux has, and names no /proc file, so what it runs here is what a
# system without them would run.
#   cmake -DNM=<nm> -DPROGRAM=<lumora-installer> -P portable_imports.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${PROGRAM}
  OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR imports STREQUAL "")
  message(FATAL_ERROR "Cannot read the dynamic symbols of ${PROGRAM} with ${NM}")
endif()
set(found "")
foreach(call copy_file_range syncfs renameat2 pipe2 sigabbrev_np sync_file_range statx)
  if(imports MATCHES "[ \t]${call}(@[^\n]*)?\n")
    list(APPEND found ${call})
  endif()
endforeach()
file(STRINGS ${PROGRAM} procPaths REGEX "/proc/")
if(procPaths)
  list(APPEND found "a /proc path")
endif()
if(found)
  message(FATAL_ERROR "${PROGRAM} uses what only Linux has: ${found}")
endif()
message(STATUS "${PROGRAM} imports none of the Linux-only calls")
