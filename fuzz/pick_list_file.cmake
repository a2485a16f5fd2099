sk_fuzz_target(pick_list_file ${CMAKE_CURRENT_SOURCE_DIR}/pick_list_file.cpp DEPS sk_iptcdialogs
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/pick_list_files)
