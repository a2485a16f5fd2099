sk_fuzz_target(wav_reader ${CMAKE_CURRENT_SOURCE_DIR}/wav_reader.cpp
  DEPS sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/wav ${CMAKE_SOURCE_DIR}/Resources/Sounds)
