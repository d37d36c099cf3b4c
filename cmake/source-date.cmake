# The one time of this build, source_date_epoch: the caller's SOURCE_DATE_EPOCH, else the time of
# the last commit (uncommitted edits do not move it), else empty. It stands for the build time in
# the log header and for the time of every entry in the release zip, so two builds of a commit
# give the same bytes.
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(source_date_epoch STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE git_failed
            OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT git_failed)
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            foreach(moved ${git_dir}/HEAD ${git_dir}/logs/HEAD)
                if(EXISTS ${moved})
                    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${moved})
                endif()
            endforeach()
        endif()
    endif()
endif()
# Kept in the tree too, for a test that rebuilds: the time it reads there is the one of this
# configuration, also when the configuration ran again after the test run began.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/source_date_epoch CONTENT "${source_date_epoch}\n")
