# One set of warnings for every target of ours.
function(glowmender_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat=2 -Wshadow -Wconversion -Wno-sign-conversion
        $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
    if(GLOWMENDER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
