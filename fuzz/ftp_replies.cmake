sk_fuzz_target(ftp_replies ${CMAKE_CURRENT_SOURCE_DIR}/ftp_replies.cpp DEPS sk_upload
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/ftp/replies)
