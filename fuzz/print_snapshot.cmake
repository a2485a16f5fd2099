sk_fuzz_target(print_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/print_snapshot.cpp DEPS sk_print
  FUZZ_SOURCES Print/PrintLayouts.cpp Print/PrintSettings.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::LCMS2
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/print-snapshots)
