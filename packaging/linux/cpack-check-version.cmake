# Run by cpack once the files are staged, before the package is made: the programs must be those
# of the version the package is named after. (Building during cpack, after a commit, configures
# again and gives the programs a newer version than cpack read.)
execute_process(COMMAND "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/zelvogdb-cli" --version
  OUTPUT_VARIABLE told OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT told STREQUAL "zelvogdb-cli ${ZELVO_PACKAGED_BUILD_VERSION}")
  message(FATAL_ERROR "The programs are \"${told}\", the package would be named after "
    "${ZELVO_PACKAGED_BUILD_VERSION}: the build changed while cpack ran. Build, then run cpack again.")
endif()
