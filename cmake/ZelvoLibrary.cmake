# zelvo_library(<name> SOURCES <files...> [LIBS <libraries...>]): one of the program's static
# libraries. Its headers are included from the top of the tree ("link/frame_codec.h"), for it and
# for whatever links it; LIBS are linked publicly; our warnings apply to its own sources only.
# A library that takes its sources from several folders may name none here and add them with
# target_sources.
function(zelvo_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zelvo_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE zelvo_warnings)
endfunction()
