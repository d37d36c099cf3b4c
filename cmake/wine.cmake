# Windows programs of this tree run under Wine through one wrapper with one prefix per tree.
find_program(GLOWMENDER_WINE NAMES wine wine64 REQUIRED)
find_program(GLOWMENDER_WINEBOOT NAMES wineboot REQUIRED)
find_program(GLOWMENDER_WINESERVER NAMES wineserver wineserver64 REQUIRED)
set(GLOWMENDER_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(WINE "${GLOWMENDER_WINE}")
set(WINEBOOT "${GLOWMENDER_WINEBOOT}")
set(WINESERVER "${GLOWMENDER_WINESERVER}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(GLOWMENDER_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run")
set(CMAKE_CROSSCOMPILING_EMULATOR "${GLOWMENDER_WINE_RUN}")

# Every test that starts a Windows program requires this fixture, so the prefix exists before
# the first of them runs. The program that starts Wine's server also starts Wine's own
# processes, which inherit its output and end only with the server, once the last program of
# the whole run has ended: its output goes to a file, so that no test's output pipe stays open
# that long. The tests that follow find the server running and start none of their own.
add_test(NAME wine_prefix COMMAND sh -c [[
    out=$(mktemp) || exit 1
    "$0" cmd /c exit 0 </dev/null >"$out" 2>&1
    status=$?
    cat "$out"
    rm -f "$out"
    exit $status]] ${GLOWMENDER_WINE_RUN})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Every binary runs on a player's machine or under Wine without MinGW's runtime DLLs. No link
# time in the PE header: two builds of one commit give the same bytes.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
