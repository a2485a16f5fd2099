sk_fuzz_target(find_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/find_snapshot.cpp DEPS sk_findreplace
  FUZZ_SOURCES BatchTools/BatchToolFrame.cpp Browser/ColorClassFilterSettings.cpp
    Browser/ContactSheetGridModel.cpp Browser/ContactSheetSort.cpp
    Browser/ContactSheetSortSource.cpp Browser/ContactSheetViewCommon.cpp
    Browser/SelectionWorkers.cpp FindReplace/ClassicFind.cpp FindReplace/FindMatching.cpp
    FindReplace/FindPanelSettings.cpp FindReplace/FindRecordFields.cpp
    FindReplace/FindRunSupport.cpp FindReplace/FindRuns.cpp FindReplace/FindWorkers.cpp
    IPTCDialogs/IPTCFieldLists.cpp IPTCDialogs/IPTCFieldSets.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/find-snapshots)
