sk_fuzz_target(xmp_read ${CMAKE_CURRENT_SOURCE_DIR}/xmp_read.cpp
  DEPS sk_metadata kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/xmp ${SK_TESTDATA}/jpeg/xmp ${SK_TESTDATA}/jpeg/sidecar)
