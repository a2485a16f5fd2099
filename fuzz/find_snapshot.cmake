sk_fuzz_target(find_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/find_snapshot.cpp DEPS sk_findreplace
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/find-snapshots)
