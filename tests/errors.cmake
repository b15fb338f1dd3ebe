# Start-up with a window whose creation fails, one program per kind of failure.
foreach(kind exception foreign)
    qt_add_executable(vesker_failing_${kind} ${PROJECT_SOURCE_DIR}/src/vesker.cpp
        ${PROJECT_SOURCE_DIR}/src/veskform.h ${CMAKE_CURRENT_SOURCE_DIR}/startup/failingform.cpp)
    target_include_directories(vesker_failing_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vesker_failing_${kind} PRIVATE vesker_platform)
endforeach()
target_compile_definitions(vesker_failing_foreign PRIVATE FAIL_WITH_FOREIGN_EXCEPTION)

vesker_test(tst_errors SOURCES tst_errors.cpp formfixture.h modalanswer.h testmain.h)
target_compile_definitions(tst_errors PRIVATE
    FAILING_EXCEPTION_PROGRAM="$<TARGET_FILE:vesker_failing_exception>"
    FAILING_FOREIGN_PROGRAM="$<TARGET_FILE:vesker_failing_foreign>")
add_dependencies(tst_errors vesker_failing_exception vesker_failing_foreign)
