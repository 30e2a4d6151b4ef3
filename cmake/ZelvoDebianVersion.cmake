# The Debian package's version, from the build's version text (cmake/ZelvoVersion.cmake). Used
# when the build is configured and again when cpack runs (cmake -P works too), so it needs nothing
# but the variables it is given.

# zelvo_debian_version(<version text> <variable>): the version text as a Debian version. The texts
# are already made of digits, letters, '.' and '+' and begin with the project's version; anything
# else a tag might bring is turned into '.', and a text that does not begin with a digit is put
# behind "0~" (sorting before every real version), so dpkg always takes it.
#   1.0.0                      1.0.0
#   1.0.0+3.g1a2b3c4.dirty     1.0.0+3.g1a2b3c4.dirty
#   1.0.0+release_2-rc:1       1.0.0+release.2.rc.1
function(zelvo_debian_version text out)
  string(REGEX REPLACE "[^0-9A-Za-z.+~]" "." version "${text}")
  if(NOT version MATCHES "^[0-9]")
    set(version "0~${version}")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# zelvo_debian_version_of_tree(<source dir> <Debian version> <variable>): the version, marked
# ".dirty" (or "+dirty") when the tree has local changes to tracked files now although the version
# does not say so: the build was configured before the changes were made. Without git, or outside
# a git checkout, the version as it is.
function(zelvo_debian_version_of_tree source_dir version out)
  set(result "${version}")
  find_program(ZELVO_GIT git)
  if(ZELVO_GIT AND NOT version MATCHES "[.+]dirty$")
    execute_process(COMMAND ${ZELVO_GIT} -C "${source_dir}" status --porcelain
                            --untracked-files=no
      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND NOT changes STREQUAL "")
      if(version MATCHES "\\+")
        set(result "${version}.dirty")
      else()
        set(result "${version}+dirty")
      endif()
    endif()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()
