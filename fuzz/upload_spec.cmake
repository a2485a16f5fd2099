sk_fuzz_target(upload_spec ${CMAKE_CURRENT_SOURCE_DIR}/upload_spec.cpp DEPS sk_scripting
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/upload-spec)
