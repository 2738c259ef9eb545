// Resource ids of the COM module tests (ComModuleTest.rc).
#pragma once

#define IDR_COMTEST_CLASS 6901
#define IDR_COMTEST_SCRIPT 6902
#define IDR_COMTEST_ROLLBACK 6903
#define IDR_COMTEST_BAD_BRACE 6904
#define IDR_COMTEST_BAD_REPLACEMENT 6905
#define IDR_COMTEST_BAD_TYPE 6906
