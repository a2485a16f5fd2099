sk_fuzz_target(pick_list_file ${CMAKE_CURRENT_SOURCE_DIR}/pick_list_file.cpp DEPS sk_iptcdialogs
  FUZZ_SOURCES IPTCDialogs/CIPTCStationeryLists.cpp IPTCDialogs/PickListEditor.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/pick_list_files)
