# The XML parser, expat, built from Debian's source package, which scripts/fetch-expat.sh unpacks
# into a cache folder (make runs it first). Both builds compile that one source, the native one
# too, though Debian ships it as libexpat1-dev: the cross build must not see the system's headers,
# and with one source the plugin, the checker and the native tests agree on every verdict, message
# and position, whatever version the machine has installed. One static library per build flavour.
set(GLOWMENDER_EXPAT_DIR "$ENV{GLOWMENDER_DEPS_CACHE}" CACHE PATH "Unpacked expat source package")
if(GLOWMENDER_EXPAT_DIR STREQUAL "")
    set(GLOWMENDER_EXPAT_DIR "${PROJECT_SOURCE_DIR}/build/deps")
endif()
set(expat_dir "${GLOWMENDER_EXPAT_DIR}/expat")
if(NOT EXISTS "${expat_dir}/expat/lib/xmlparse.c" OR NOT EXISTS "${expat_dir}/.fetched")
    message(FATAL_ERROR "No expat source in ${expat_dir}: run scripts/install-deps.sh (make does)")
endif()
file(STRINGS "${expat_dir}/.fetched" expat_versions)
list(GET expat_versions 0 expat_pinned)
list(GET expat_versions 1 expat_version)
if(NOT expat_version STREQUAL expat_pinned)
    message(WARNING "expat ${expat_pinned} is no longer in the archive; building ${expat_version}")
else()
    message(STATUS "expat ${expat_version} from Debian's source package")
endif()
set(GLOWMENDER_EXPAT_LICENSE "${expat_dir}/expat/COPYING")

# The configuration header expat's own build would write, for the features used here: DTDs
# (without which there is no guard against entity expansion), no namespaces, and entropy for its
# hash tables from getrandom on Linux and rand_s on Windows.
set(expat_config "${CMAKE_BINARY_DIR}/expat/expat_config.h")
file(CONFIGURE OUTPUT "${expat_config}" CONTENT [[
#ifndef EXPAT_CONFIG_H
#define EXPAT_CONFIG_H 1
#define BYTEORDER 1234
#define XML_DTD 1
#define XML_CONTEXT_BYTES 1024
#ifndef _WIN32
#define HAVE_GETRANDOM 1
#endif
#endif
]])

function(glowmender_expat_library target)
    add_library(${target} STATIC
        "${expat_dir}/expat/lib/xmlparse.c"
        "${expat_dir}/expat/lib/xmlrole.c"
        "${expat_dir}/expat/lib/xmltok.c")
    target_include_directories(${target} PRIVATE "${CMAKE_BINARY_DIR}/expat")
    target_include_directories(${target} SYSTEM PUBLIC "${expat_dir}/expat/lib")
    # Linked in, not imported from a DLL; the plugin's callers see the same declarations.
    target_compile_definitions(${target} PUBLIC XML_STATIC XML_DTD)
    target_compile_options(${target} PRIVATE -O2)
endfunction()
