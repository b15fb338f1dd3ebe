# The hardening the Debian package gets from dpkg-buildflags (debian/rules),
# for the optimised builds: those are what `make run` starts. (The package's
# build type is debhelper's None, which this leaves to dpkg-buildflags.) Left
# out of the sanitizer build, whose instrumentation it conflicts with, and of
# Debug builds (_FORTIFY_SOURCE needs optimisation, and a build for the
# debugger is never shipped). VESKER_HARDENED_CONFIGS names the hardened
# configurations.
set(VESKER_HARDENED_CONFIGS "")
if(VESKER_SANITIZE)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(VESKER_HARDENED_CONFIGS Release,RelWithDebInfo,MinSizeRel)
set(hardening_compile
    -fstack-protector-strong
    -Wformat -Werror=format-security
    -D_FORTIFY_SOURCE=2)
# Both depend on the target: control-flow protection exists on x86 only.
foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "VESKER_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
        list(APPEND hardening_compile ${flag})
    endif()
endforeach()

add_compile_options("$<$<CONFIG:${VESKER_HARDENED_CONFIGS}>:${hardening_compile}>")
add_link_options("$<$<CONFIG:${VESKER_HARDENED_CONFIGS}>:LINKER:-z,relro,-z,now>")

# Position-independent executables: -fPIE to compile, -pie to link.
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
