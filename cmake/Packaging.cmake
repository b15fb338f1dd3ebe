# Debian package of the installed program:
#   cmake --build build --target package     (or: cd build && cpack -G DEB)
# gives build/vesker-timer_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesker-timer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vesker Timer developers")
set(CPACK_PACKAGE_CONTACT "${VESKER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A small desktop countdown timer for repeated timed sets. Pick a duration,"
    "press Start, and at the end of each set it plays a sound, flashes its"
    "window and counts the completed sets.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# `strip` keeps the .comment section (the compiler's version strings), which
# an installed binary has no use for. Runs after the program's install rule
# whenever the install strips, as the package build does.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vesker>\"
        COMMAND_ERROR_IS_FATAL ANY)
endif()")

# lintian's overrides for the package travel with it, each with its reason.
# An override of a tag lintian does not know is an error to it, and the one
# tag overridden is newer than some lintian versions: the overrides go in
# where the lintian that checks the package on this system knows the tag.
find_program(VESKER_LINTIAN_EXPLAIN lintian-explain-tags)
if(VESKER_LINTIAN_EXPLAIN)
    execute_process(COMMAND ${VESKER_LINTIAN_EXPLAIN} appstream-metadata-validation-failed
        RESULT_VARIABLE unknown_tag OUTPUT_QUIET ERROR_QUIET)
    if(NOT unknown_tag)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/lintian/vesker-timer
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
    endif()
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Shared libraries the program links (Qt, xcb, Wayland, C++ runtime) are
# found by dpkg-shlibdeps; listed here is what the program loads or reads
# without linking to it: Qt's X11 platform plugin, libcanberra and ALSA
# (opened at the first sound; ALSA's package is libasound2t64 from Debian
# 13 on), the fallback sound theme and the fonts the window definition maps
# its faces to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libcanberra0, libasound2t64 | libasound2, sound-theme-freedesktop, fonts-liberation2, fonts-dejavu-core")
# What the end-of-set signal needs on the usual desktop set-ups; and Qt's
# Wayland plugin, for sessions without an X server (where XWayland runs,
# the program uses it; without either it says which package is missing).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse, qt6-wayland")

# Read by cpack before it packages: without dpkg-shlibdeps CPack would quietly
# leave the libraries out of Depends, so it stops instead; then it sets the
# package's time (PackageTime.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/VeskerCPackChecks.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [[
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(VESKER_DPKG_SHLIBDEPS dpkg-shlibdeps)
    find_program(VESKER_FILE file)
    if(NOT VESKER_DPKG_SHLIBDEPS OR NOT VESKER_FILE)
        message(FATAL_ERROR "The .deb needs dpkg-shlibdeps and file to list its "
                            "library dependencies (Debian: dpkg-dev file)")
    endif()
endif()
]])
file(APPEND ${CPACK_PROJECT_CONFIG_FILE} "include(\"${CMAKE_CURRENT_LIST_DIR}/PackageTime.cmake\")\n")
# What PackageTime.cmake takes the package's time from when SOURCE_DATE_EPOCH
# is not set: the commit checked out in the source tree.
find_package(Git QUIET)
set(CPACK_VESKER_GIT "${GIT_EXECUTABLE}")
set(CPACK_VESKER_SOURCE_DIR "${PROJECT_SOURCE_DIR}")

include(CPack)
