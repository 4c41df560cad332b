# Extracts the texts the sources give the catalogue (kavTr, _) afresh and
# fails naming those the template in po/ lacks or no longer needs, and those
# a language's catalogue leaves untranslated.
# Run as: cmake -DROOT=<source tree> -DWORK=<folder> -DXGETTEXT=<program>
#         -DMSGCMP=<program> -P catalogue_complete.cmake
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.cpp ${ROOT}/src/*.h)
list(SORT sources)
set(fresh ${WORK}/fresh.pot)
execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=kavTr --keyword=_
                        -o ${fresh} ${sources}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${extracted}")
endif()

set(problems "")
# msgcmp DEF REF: every text of REF is in DEF (and translated, unless the
# texts alone are compared).
function(compare what def ref)
  execute_process(COMMAND ${MSGCMP} ${ARGN} ${def} ${ref}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    set(problems "${problems}${what}:\n${out}\n" PARENT_SCOPE)
  endif()
endfunction()

set(template ${ROOT}/po/opencpn-kav_pi.pot)
compare("texts of the sources missing from the template (make pot)" ${template} ${fresh}
  --use-untranslated)
compare("texts in the template that no source gives any more (make pot)" ${fresh} ${template}
  --use-untranslated)
file(GLOB languages ${ROOT}/po/*.po)
foreach(po ${languages})
  get_filename_component(name ${po} NAME)
  compare("texts of the sources that ${name} lacks or leaves untranslated" ${po} ${fresh})
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "the template and every language hold the sources' texts")
