sk_fuzz_target(ingest_dialog_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/ingest_dialog_snapshot.cpp DEPS sk_ingest
  FUZZ_SOURCES Ingest/IngestCopyThread.cpp Ingest/IngestDialog.cpp Ingest/IngestDialogSettings.cpp
    Ingest/IngestFileCopy.cpp Ingest/IngestFolderNames.cpp Ingest/IngestIncremental.cpp
    Ingest/IngestSourceGuard.cpp Ingest/IngestTaskSpec.cpp Ingest/IngestTasks.cpp
    Output/CopyFile.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/ingest-dialog-snapshots)
