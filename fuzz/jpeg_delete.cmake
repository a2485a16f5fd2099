sk_fuzz_target(jpeg_delete ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_delete.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg-delete ${SK_TESTDATA}/damaged)
