# The Debian package's version made from the build's version text, and marked when the tree has
# changed since the build was configured. Run by scripts/package-tests.sh:
#   cmake -DWORK=<empty directory> -P tests/packaging/debian_version_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZelvoDebianVersion.cmake)

set(failures 0)
macro(expect what got expected)
  if(NOT "${got}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: got \"${got}\", expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# version text | Debian version
set(cases
  "1.0.0|1.0.0"
  "1.0.0+g1a2b3c4|1.0.0+g1a2b3c4"
  "1.0.0+3.g1a2b3c4.dirty|1.0.0+3.g1a2b3c4.dirty"
  "1.0.0+dirty|1.0.0+dirty"
  "1.0.0+release_2-rc:1|1.0.0+release.2.rc.1"
  "1.0.0+a b/c|1.0.0+a.b.c"
  "v2|0~v2")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 text)
  list(GET parts 1 expected)
  zelvo_debian_version("${text}" version)
  expect("zelvo_debian_version(${text})" "${version}" "${expected}")
  # Whatever it gives, dpkg takes it.
  execute_process(COMMAND dpkg --validate-version "${version}" RESULT_VARIABLE invalid
                  OUTPUT_QUIET ERROR_VARIABLE why)
  if(invalid)
    message(SEND_ERROR "${version} is not a Debian version: ${why}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# A tree changed after configuring: cpack marks the version; a clean tree keeps it.
if(NOT WORK)
  message(FATAL_ERROR "give -DWORK=<empty directory>")
endif()
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY ${tree})
file(WRITE ${tree}/a.txt "one\n")
foreach(git_args "init -q" "add a.txt" "-c user.name=t -c user.email=t@t.invalid commit -q -m one")
  separate_arguments(git_args)
  execute_process(COMMAND git ${git_args} WORKING_DIRECTORY ${tree} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git ${git_args} failed")
  endif()
endforeach()
zelvo_debian_version_of_tree(${tree} "1.0.0+g1a2b3c4" version)
expect("a clean tree" "${version}" "1.0.0+g1a2b3c4")
file(WRITE ${tree}/untracked.txt "not in git\n")
zelvo_debian_version_of_tree(${tree} "1.0.0+g1a2b3c4" version)
expect("a clean tree with an untracked file" "${version}" "1.0.0+g1a2b3c4")
file(WRITE ${tree}/a.txt "two\n")
zelvo_debian_version_of_tree(${tree} "1.0.0+g1a2b3c4" version)
expect("a changed tree" "${version}" "1.0.0+g1a2b3c4.dirty")
zelvo_debian_version_of_tree(${tree} "1.0.0" version)
expect("a changed tree at a tagged commit" "${version}" "1.0.0+dirty")
zelvo_debian_version_of_tree(${tree} "1.0.0+g1a2b3c4.dirty" version)
expect("a changed tree configured changed" "${version}" "1.0.0+g1a2b3c4.dirty")
zelvo_debian_version_of_tree(${WORK}/not-a-checkout "1.0.0" version)
expect("no checkout" "${version}" "1.0.0")

if(failures)
  message(FATAL_ERROR "${failures} version checks failed")
endif()
message(STATUS "the package versions: ${failures} failures")
