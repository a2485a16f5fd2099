# The fuzz build compiles the reader's two files itself rather than building the
# keywords library and everything the photo worker in it needs.
if(SK_BUILD_FUZZ)
  set(_vocabulary_deps sk_settings sk_foundation)
else()
  set(_vocabulary_deps sk_keywords)
endif()
sk_fuzz_target(vocabulary_text ${CMAKE_CURRENT_SOURCE_DIR}/vocabulary_text.cpp DEPS ${_vocabulary_deps}
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/vocabulary)
if(TARGET fuzz_vocabulary_text)
  target_sources(fuzz_vocabulary_text PRIVATE ${CMAKE_SOURCE_DIR}/Source/Keywords/CVNode.cpp
                 ${CMAKE_SOURCE_DIR}/Source/Keywords/ControlledVocabularyDataModel.cpp)
endif()
