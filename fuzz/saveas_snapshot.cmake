sk_fuzz_target(saveas_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/saveas_snapshot.cpp DEPS sk_output
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/saveas-snapshots)
