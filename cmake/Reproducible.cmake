# The same commit builds the same program wherever it is checked out.
#
# The GNU build id is a hash over the whole linked file, debug information
# included, and that names the source and build folders. Mapped, sources are
# named relative to the top of the checkout (./src/...) and the build tree's
# own files below build/, whatever the folders are called: gdb started at the
# top of the checkout finds the sources. The debug information stays.
# The map that matches last wins, so the deeper folder goes last.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffile-prefix-map=/a=b VESKER_HAS_FILE_PREFIX_MAP)
if(VESKER_HAS_FILE_PREFIX_MAP)
    set(source_map -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
    set(build_map -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
    string(LENGTH "${PROJECT_SOURCE_DIR}" source_length)
    string(LENGTH "${PROJECT_BINARY_DIR}" build_length)
    if(build_length GREATER source_length)
        add_compile_options(${source_map} ${build_map})
    else()
        add_compile_options(${build_map} ${source_map})
    endif()
endif()

# Folders the install (and so the package) creates get the same mode whatever
# the umask of the user who builds; files have theirs from the install rules.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
