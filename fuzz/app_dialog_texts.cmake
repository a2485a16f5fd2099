sk_fuzz_target(app_dialog_texts ${CMAKE_CURRENT_SOURCE_DIR}/app_dialog_texts.cpp DEPS sk_appdialogs
  FUZZ_SOURCES AppDialogs/CrashReporterCore.cpp AppDialogs/UpdateCheck.cpp
    Scripting/RubyAsyncQuery.cpp Scripting/RubyBitmap.cpp Scripting/RubyBridge.cpp
    Scripting/RubyContext.cpp Scripting/RubyContextClass.cpp Scripting/RubyConversions.cpp
    Scripting/RubyExtension.cpp Scripting/RubyQueryParam.cpp Scripting/RubyServices.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::CURL PkgConfig::GLIB PkgConfig::RUBY
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/app-dialog-texts)
