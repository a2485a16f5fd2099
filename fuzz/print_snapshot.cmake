sk_fuzz_target(print_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/print_snapshot.cpp DEPS sk_print
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/print-snapshots)
