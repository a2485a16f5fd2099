sk_fuzz_target(png_chunks ${CMAKE_CURRENT_SOURCE_DIR}/png_chunks.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/png ${SK_TESTDATA}/png ${SK_TESTDATA}/damaged/exiv2_issue_828_poc.png ${SK_TESTDATA}/damaged/pillow_broken_data_stream.png)
