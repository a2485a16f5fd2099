sk_fuzz_target(icc_primaries ${CMAKE_CURRENT_SOURCE_DIR}/icc_primaries.cpp
  DEPS sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/icc ${SK_TESTDATA}/icc)
