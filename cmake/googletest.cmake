# GoogleTest from the sources Debian ships, built with the same compiler and flags as the tests.
set(GLOWMENDER_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
function(glowmender_add_googletest)
    if(TARGET gtest)
        return()
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GLOWMENDER_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(WIN32)
        # MinGW's win32 thread model has no std::mutex, on which GoogleTest builds Notification.
        target_compile_options(gtest PUBLIC
            -include ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gtest-mingw-notification.h)
    endif()
endfunction()
