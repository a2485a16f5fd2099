sk_fuzz_target(iptc_dialog_ipt ${CMAKE_CURRENT_SOURCE_DIR}/iptc_dialog_ipt.cpp DEPS sk_iptcdialogs
  FUZZ_SOURCES IPTCDialogs/CIPTCBaseDialog.cpp IPTCDialogs/CIPTCBaseDialogClear.cpp
    IPTCDialogs/CIPTCBaseDialogFiles.cpp IPTCDialogs/CIPTCHeadlessDialog.cpp
    IPTCDialogs/IPTCFieldExchange.cpp IPTCDialogs/IPTCFieldLists.cpp IPTCDialogs/IPTCFieldSets.cpp
    IPTCDialogs/IPTCMetadataFileCheck.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iim)
