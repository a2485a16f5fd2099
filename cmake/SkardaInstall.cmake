# Installing: the program and its helper programs in libexec/skarda (the program
# finds its helpers beside itself), a "skarda" link in bin, the resources in
# share/skarda, and the desktop entries and icons where the desktop looks for them.
include(GNUInstallDirs)
set(_sk_programs Skarda SKNavigationAgent skarda-stillcaster skarda-crash-reporter skarda-raw-probe)
set(_sk_libexec ${CMAKE_INSTALL_LIBEXECDIR}/skarda)
if(SK_SHARED_CORE)
  # A test build links the tree as shared libraries; they go along, found by RPATH.
  install(TARGETS skarda_core skarda_gtk LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/skarda)
  set_target_properties(${_sk_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../../${CMAKE_INSTALL_LIBDIR}/skarda")
  set_target_properties(skarda_core skarda_gtk PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
install(TARGETS ${_sk_programs} RUNTIME DESTINATION ${_sk_libexec})
install(TARGETS skarda-webview LIBRARY DESTINATION ${_sk_libexec})
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(CREATE_LINK \"../${_sk_libexec}/Skarda\" \"\${_bin}/skarda\" SYMBOLIC)
  message(STATUS \"Installing: \${_bin}/skarda -> ../${_sk_libexec}/Skarda\")
")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/skarda
        PATTERN Samples EXCLUDE PATTERN desktop EXCLUDE PATTERN icons EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/desktop/com.vantrell.Skarda.desktop
              ${CMAKE_SOURCE_DIR}/Resources/desktop/com.vantrell.Skarda.CameraCard.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
