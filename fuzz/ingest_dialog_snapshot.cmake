sk_fuzz_target(ingest_dialog_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/ingest_dialog_snapshot.cpp DEPS sk_ingest
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/ingest-dialog-snapshots)
