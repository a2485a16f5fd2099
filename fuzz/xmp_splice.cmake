sk_fuzz_target(xmp_splice ${CMAKE_CURRENT_SOURCE_DIR}/xmp_splice.cpp
  DEPS sk_metadata
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/xmp ${SK_TESTDATA}/jpeg/sidecar)
