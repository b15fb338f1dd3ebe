# The installable program: resources compiled in, the install tree, the
# desktop metadata and the Debian package.
vesker_test(tst_programresources SOURCES install/tst_programresources.cpp testmain.h)
get_filename_component(desktop_entry_name ${VESKER_DESKTOP_ENTRY} NAME)
target_compile_definitions(tst_programresources PRIVATE
    VESKER_EXPECTED_VERSION="${PROJECT_VERSION}"
    VESKER_DESKTOP_ENTRY_FILE="${VESKER_DESKTOP_ENTRY}"
    VESKER_DESKTOP_ENTRY_NAME="${desktop_entry_name}")

add_test(NAME desktop_entry_valid COMMAND desktop-file-validate ${VESKER_DESKTOP_ENTRY})
add_test(NAME metainfo_valid
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/validate-metainfo.sh validate ${VESKER_METAINFO})

# Installs the test's own build tree into a temporary prefix and runs it there.
add_test(NAME installed_program
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-x11.sh --wm
            ${CMAKE_CURRENT_SOURCE_DIR}/install/installed-program.sh ${CMAKE_BINARY_DIR})
if(VESKER_SANITIZE)
    set_tests_properties(installed_program PROPERTIES ENVIRONMENT "VESKER_SANITIZED=1")
endif()

add_test(NAME debian_package
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/package.sh
            ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
# Hardening is checked where the build is hardened (not Debug, not the
# sanitizer build). The compiler's start files decide whether control-flow
# protection can be marked on the binary.
if(VESKER_HARDENED_CONFIGS)
    set(hardened "$<BOOL:$<CONFIG:${VESKER_HARDENED_CONFIGS}>>")
else()
    set(hardened 0)
endif()
set_tests_properties(debian_package PROPERTIES
    ENVIRONMENT "CXX=${CMAKE_CXX_COMPILER};VESKER_HARDENED=${hardened}")
