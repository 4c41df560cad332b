# Fails naming every source whose include climbs out of its folder ("../"):
# such an include reaches past the walls that the include folders keep.
# Run as: cmake -DROOT=<source tree> -P no_climbing_includes.cmake
file(GLOB_RECURSE sources LIST_DIRECTORIES false
  ${ROOT}/src/* ${ROOT}/server/* ${ROOT}/common/* ${ROOT}/platform/* ${ROOT}/host/*
  ${ROOT}/tests/* ${ROOT}/tools/*)
list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc)$")
set(climbing "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
  foreach(line ${lines})
    file(RELATIVE_PATH name ${ROOT} ${source})
    string(STRIP "${line}" line)
    list(APPEND climbing "${name}: ${line}")
  endforeach()
endforeach()
if(climbing)
  list(JOIN climbing "\n" text)
  message(FATAL_ERROR "includes that climb out of their folder:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources, none including beyond its folder")
