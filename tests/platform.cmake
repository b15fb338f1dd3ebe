vesker_test(tst_platform SOURCES tst_platform.cpp testmain.h)
