sk_fuzz_target(psd_alpha ${CMAKE_CURRENT_SOURCE_DIR}/psd_alpha.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/psd-alpha ${SK_TESTDATA}/psd)
