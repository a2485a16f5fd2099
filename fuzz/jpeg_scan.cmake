sk_fuzz_target(jpeg_scan ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_scan.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg ${SK_TESTDATA}/jpeg ${SK_TESTDATA}/damaged)
