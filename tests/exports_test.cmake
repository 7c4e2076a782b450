# The built shared library exports min_wrapper and nothing else, and needs only the C and C++
# runtime. Run as: cmake -DLIBRARY=... -DNM=... -DREADELF=... [-DSANITIZE=...] -P exports_test.cmake

foreach(tool NM READELF)
  if(NOT ${tool})
    message(FATAL_ERROR "no ${tool} given")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" symbol_lines "${symbols}")
set(exported "")
foreach(line IN LISTS symbol_lines)
  # "address type name", the address missing for absolute symbols.
  string(REGEX REPLACE "^.* [A-Za-z] " "" name "${line}")
  list(APPEND exported "${name}")
endforeach()
if(NOT exported STREQUAL "min_wrapper")
  message(FATAL_ERROR "exported symbols are [${exported}], expected exactly [min_wrapper]")
endif()

execute_process(COMMAND ${READELF} -d ${LIBRARY}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE readelf_result)
if(NOT readelf_result EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed_lines "${dynamic}")
set(allowed "^(libc\\.so\\.6|libm\\.so\\.6|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+)$")
# A sanitizer build links its runtimes too.
set(allowed_sanitizer "^lib(asan|ubsan|tsan|lsan)\\.so\\.[0-9]+$")
set(needed "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" library "${line}")
  list(APPEND needed "${library}")
  if(NOT library MATCHES "${allowed}" AND NOT (SANITIZE AND library MATCHES "${allowed_sanitizer}"))
    message(FATAL_ERROR "${LIBRARY} needs ${library}; only the C and C++ runtime are allowed")
  endif()
endforeach()
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entries found in ${LIBRARY}: readelf output not understood")
endif()
message(STATUS "exports: ${exported}; needs: ${needed}")
