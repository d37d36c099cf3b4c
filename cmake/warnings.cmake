# One set of warnings for every target of ours.
function(glowmender_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat=2 -Wshadow -Wconversion -Wno-sign-conversion
        $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
    if(GLOWMENDER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Code that runs on the script's fiber, whose stack the hook sizes, not we: no function may take
# more than 4 KiB of it.
function(glowmender_script_context target)
    target_compile_options(${target} PRIVATE -Werror=stack-usage=4096)
endfunction()
