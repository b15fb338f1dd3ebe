# Read by cpack before it builds the package. Every time the .deb holds (its
# ar members, its tar entries) is SOURCE_DATE_EPOCH, which CPack's archive
# writer honours: the value the environment gives, else the time of the commit
# being packaged, so two builds of one commit carry the same times.
# CPACK_VESKER_GIT and CPACK_VESKER_SOURCE_DIR come from the configured tree.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch STREQUAL "")
    # Outside input: whole seconds, at most the end of the year 9999 (the
    # bound GCC puts on the same variable).
    string(LENGTH "${epoch}" digits)
    if(NOT epoch MATCHES "^[0-9]+$" OR digits GREATER 12 OR epoch GREATER 253402300799)
        message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a whole number of seconds "
                            "from 0 to 253402300799, not \"${epoch}\"")
    endif()
    return()
endif()

if(CPACK_VESKER_GIT)
    execute_process(COMMAND "${CPACK_VESKER_GIT}" -C "${CPACK_VESKER_SOURCE_DIR}" log -1 --format=%ct
        RESULT_VARIABLE git_failed OUTPUT_VARIABLE epoch ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT git_failed AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
else()
    message(STATUS "No commit to take the package's time from (and SOURCE_DATE_EPOCH "
                   "is not set): the package carries the time it is built")
endif()
