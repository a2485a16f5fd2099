sk_fuzz_target(ftp_replies ${CMAKE_CURRENT_SOURCE_DIR}/ftp_replies.cpp DEPS sk_upload
  FUZZ_SOURCES Upload/FTPClient.cpp Upload/IPSocket.cpp Upload/TCPSocket.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/ftp/replies)
