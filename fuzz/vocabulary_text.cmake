sk_fuzz_target(vocabulary_text ${CMAKE_CURRENT_SOURCE_DIR}/vocabulary_text.cpp DEPS sk_keywords
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/vocabulary)
