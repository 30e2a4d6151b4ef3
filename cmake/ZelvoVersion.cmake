# zelvo_version_text(<variable>): the build's version text, PROJECT_VERSION with the git
# description of the source tree:
#   a commit tagged v1.0.0 or 1.0.0 (the project's version)  1.0.0
#   any other commit                                         1.0.0+g1a2b3c4
#   n commits after another tag                              1.0.0+n.g1a2b3c4
#   ... with local changes                                   1.0.0+g1a2b3c4.dirty
#   no git, or not a git checkout                            1.0.0
# The files that git changes when HEAD moves, a branch advances or the index changes are made
# configure dependencies, so the next build configures again and the text follows the tree.
function(zelvo_version_text out)
  set(text ${PROJECT_VERSION})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --dirty --always --abbrev=7
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE described_failed ERROR_QUIET)
    if(NOT described_failed AND NOT described STREQUAL "")
      set(dirty "")
      if(described MATCHES "-dirty$")
        set(dirty ".dirty")
        string(REGEX REPLACE "-dirty$" "" described "${described}")
      endif()
      string(REPLACE "." "\\." escaped_version "${PROJECT_VERSION}")
      if(described MATCHES "^v?${escaped_version}$")
        set(build "")
      elseif(described MATCHES "-([0-9]+)-g([0-9a-f]+)$")
        set(build "${CMAKE_MATCH_1}.g${CMAKE_MATCH_2}")
      elseif(described MATCHES "^[0-9a-f]+$")
        set(build "g${described}")
      else()
        # Another tag exactly: its name, with only the characters a version's build part takes.
        string(REGEX REPLACE "[^0-9A-Za-z.]" "." build "${described}")
      endif()
      if(build STREQUAL "" AND dirty STREQUAL "")
        set(text ${PROJECT_VERSION})
      elseif(build STREQUAL "")
        set(text "${PROJECT_VERSION}+${dirty}")
        string(REPLACE "+." "+" text "${text}")
      else()
        set(text "${PROJECT_VERSION}+${build}${dirty}")
      endif()

      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir --git-common-dir
                              --symbolic-full-name HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE git_paths OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      string(REPLACE "\n" ";" git_paths "${git_paths}")
      list(LENGTH git_paths count)
      if(count EQUAL 3)
        list(GET git_paths 0 git_dir)
        list(GET git_paths 1 common_dir)
        list(GET git_paths 2 head_ref)
        if(NOT IS_ABSOLUTE "${common_dir}")
          set(common_dir "${PROJECT_SOURCE_DIR}/${common_dir}")
        endif()
        foreach(watched "${git_dir}/HEAD" "${git_dir}/index" "${common_dir}/${head_ref}"
                        "${common_dir}/packed-refs")
          if(EXISTS "${watched}")
            set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                         "${watched}")
          endif()
        endforeach()
      endif()
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
