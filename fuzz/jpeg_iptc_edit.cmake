sk_fuzz_target(jpeg_iptc_edit ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_iptc_edit.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg ${SK_TESTDATA}/jpeg)
