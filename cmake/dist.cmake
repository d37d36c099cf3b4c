# The release archive, made from the very Glowmender.asi that the tests run: Glowmender.asi, the
# settings file, the empty timecycle folder and the player's readme. Never the script hook.
set(dist_name Glowmender-${PROJECT_VERSION})
set(dist_stage ${CMAKE_BINARY_DIR}/dist/${dist_name})
set(GLOWMENDER_DIST_ZIP ${CMAKE_BINARY_DIR}/dist/${dist_name}.zip)
find_program(GLOWMENDER_ZIP zip REQUIRED)

set(VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/package/README.txt ${CMAKE_BINARY_DIR}/dist/README.txt @ONLY)

add_custom_command(OUTPUT ${GLOWMENDER_DIST_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist_stage} ${GLOWMENDER_DIST_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_stage}/Glowmender/timecycle
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Glowmender> ${dist_stage}/Glowmender.asi
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/package/Glowmender/Glowmender.ini
            ${dist_stage}/Glowmender/Glowmender.ini
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/dist/README.txt ${dist_stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${dist_stage}
            ${GLOWMENDER_ZIP} -q -r -X ${GLOWMENDER_DIST_ZIP}
            Glowmender.asi README.txt Glowmender
    DEPENDS Glowmender ${PROJECT_SOURCE_DIR}/package/Glowmender/Glowmender.ini
            ${CMAKE_BINARY_DIR}/dist/README.txt
    COMMENT "Release archive ${dist_name}.zip")
add_custom_target(dist ALL DEPENDS ${GLOWMENDER_DIST_ZIP})
