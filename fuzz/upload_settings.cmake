sk_fuzz_target(upload_settings ${CMAKE_CURRENT_SOURCE_DIR}/upload_settings.cpp DEPS sk_scripting
  FUZZ_SOURCES Browser/FileTransferQueueSeam.cpp Output/Watermarker.cpp Scripting/RubyQueryParam.cpp
    Scripting/TemplateUploadSpec.cpp Upload/FTPAsDialog.cpp Upload/FTPClient.cpp
    Upload/FTPImageProcessing.cpp Upload/FTPQueue.cpp Upload/FTPStructs.cpp
    Upload/FTPTransferAgent.cpp Upload/FTPTransferStatus.cpp Upload/IPSocket.cpp
    Upload/TCPSocket.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::RUBY
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/upload-settings)
