sk_fuzz_target(eps_header ${CMAKE_CURRENT_SOURCE_DIR}/eps_header.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/eps)
