sk_fuzz_target(gif_metadata ${CMAKE_CURRENT_SOURCE_DIR}/gif_metadata.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/gif)
