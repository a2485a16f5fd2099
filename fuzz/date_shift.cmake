sk_fuzz_target(date_shift ${CMAKE_CURRENT_SOURCE_DIR}/date_shift.cpp
  DEPS sk_metadata
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/dateshift)
