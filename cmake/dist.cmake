# The release archive, made from the very Glowmender.asi that the tests run: Glowmender.asi, and
# in the Glowmender folder the settings file, the player's readme (inside, so that it cannot
# collide with other mods' readmes in the game folder) and the empty timecycle folder. Never the
# script hook. Text files get Windows line ends, as the editors of Windows players expect.
set(dist_name Glowmender-${PROJECT_VERSION})
set(dist_stage ${CMAKE_BINARY_DIR}/dist/${dist_name})
set(GLOWMENDER_DIST_ZIP ${CMAKE_BINARY_DIR}/dist/${dist_name}.zip)
find_program(GLOWMENDER_ZIP zip REQUIRED)
find_program(GLOWMENDER_STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
# Entries in name order, each at the build's one time (in UTC: zip keeps local times), so that
# two builds of a commit give the same zip.
set(dist_normalize ${CMAKE_COMMAND} -E env TZ=UTC ${GLOWMENDER_STRIP_NONDETERMINISM} --type zip)
if(source_date_epoch MATCHES "^[0-9]+$")
    list(APPEND dist_normalize --timestamp ${source_date_epoch})
endif()

set(VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/package/README.txt ${CMAKE_BINARY_DIR}/dist/README.txt
    @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/package/Glowmender/Glowmender.ini
    ${CMAKE_BINARY_DIR}/dist/Glowmender.ini @ONLY NEWLINE_STYLE CRLF)
configure_file(${GLOWMENDER_EXPAT_LICENSE} ${CMAKE_BINARY_DIR}/dist/expat.txt
    @ONLY NEWLINE_STYLE CRLF)
# The content hash is compiled into the plugin from xxHash's header, whose licence asks for its
# notice to go along: the header's opening comment, up to the author's addresses.
file(READ ${XXHASH_HEADER} xxhash_header)
string(FIND "${xxhash_header}" "You can contact the author" xxhash_end)
if(xxhash_end LESS 0)
    message(FATAL_ERROR "${XXHASH_HEADER}: no licence notice found at its head")
endif()
string(SUBSTRING "${xxhash_header}" 0 ${xxhash_end} xxhash_license)
string(REGEX REPLACE "^/\\*\n" "" xxhash_license "${xxhash_license}")
string(REGEX REPLACE "\n \\*[ ]?" "\n" xxhash_license "${xxhash_license}")
string(REGEX REPLACE "^ \\* ?" "" xxhash_license "${xxhash_license}")
string(STRIP "${xxhash_license}" xxhash_license)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/dist/xxhash.txt CONTENT "${xxhash_license}\n" @ONLY
    NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT ${GLOWMENDER_DIST_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist_stage} ${GLOWMENDER_DIST_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_stage}/Glowmender/timecycle
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Glowmender> ${dist_stage}/Glowmender.asi
    # The checker lies beside the plugin, so a double click checks that game folder.
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:GlowmenderCheck> ${dist_stage}/GlowmenderCheck.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/dist/Glowmender.ini
            ${dist_stage}/Glowmender/Glowmender.ini
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/dist/README.txt
            ${dist_stage}/Glowmender/README.txt
    # The XML parser is built into the plugin: its licence asks for its text to go along.
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/dist/expat.txt
            ${dist_stage}/Glowmender/licenses/expat.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/dist/xxhash.txt
            ${dist_stage}/Glowmender/licenses/xxhash.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${dist_stage}
            ${GLOWMENDER_ZIP} -q -r -X ${GLOWMENDER_DIST_ZIP}
            Glowmender.asi GlowmenderCheck.exe Glowmender
    COMMAND ${dist_normalize} ${GLOWMENDER_DIST_ZIP}
    DEPENDS Glowmender GlowmenderCheck ${CMAKE_BINARY_DIR}/dist/Glowmender.ini ${CMAKE_BINARY_DIR}/dist/README.txt
            ${CMAKE_BINARY_DIR}/dist/expat.txt ${CMAKE_BINARY_DIR}/dist/xxhash.txt
    COMMENT "Release archive ${dist_name}.zip")
add_custom_target(dist ALL DEPENDS ${GLOWMENDER_DIST_ZIP})
