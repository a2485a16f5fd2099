sk_fuzz_target(iptc_dialog_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/iptc_dialog_snapshot.cpp DEPS sk_iptcdialogs
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iptc-dialog-snapshots)
