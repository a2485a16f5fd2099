sk_fuzz_target(saveas_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/saveas_snapshot.cpp DEPS sk_output
  FUZZ_SOURCES Output/CCopyOptions.cpp Output/CRenamePhotos.cpp Output/CopyFile.cpp
    Output/CopyOptionsSettings.cpp Output/CopyPhotosThread.cpp Output/RenamePhotosThread.cpp
    Output/SaveAsDialog.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/saveas-snapshots)
