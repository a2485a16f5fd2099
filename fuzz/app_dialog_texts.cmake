sk_fuzz_target(app_dialog_texts ${CMAKE_CURRENT_SOURCE_DIR}/app_dialog_texts.cpp DEPS sk_appdialogs
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/app-dialog-texts)
