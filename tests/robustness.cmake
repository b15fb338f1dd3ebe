# Random use, a simulated day of sets, and start-up without a display.
vesker_test(tst_monkey SOURCES tst_monkey.cpp formfixture.h testmain.h)
vesker_test(tst_soak SOURCES tst_soak.cpp formfixture.h testmain.h)
# Sanitized builds run a day of ticks several times slower.
set_tests_properties(tst_soak PROPERTIES TIMEOUT 900)
# The program started as from a console of a desktop session: a session bus,
# but no window system it can reach.
vesker_test(tst_nodisplay SOURCES tst_nodisplay.cpp displayservers.h relocatedprogram.h testmain.h BUS)
target_compile_definitions(tst_nodisplay PRIVATE VESKER_PROGRAM="$<TARGET_FILE:vesker>")
add_dependencies(tst_nodisplay vesker)
