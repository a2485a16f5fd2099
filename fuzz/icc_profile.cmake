sk_fuzz_target(icc_profile ${CMAKE_CURRENT_SOURCE_DIR}/icc_profile.cpp
  DEPS kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/icc ${SK_TESTDATA}/icc)
