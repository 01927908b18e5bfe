# Installation, in two parts that become two Debian packages (cmake/packaging.cmake):
#   program  the desktop program, its reader program for content search, its language files, licence,
#            menu entry and icon
#   service  the maker's web service with its systemd unit
#
# The program looks for Languages/ and license.txt beside its executable, so the three live together
# in one private folder; bin/ only holds a launcher (a relative symbolic link, which the program
# resolves to its real folder at start).
set(ORVENDALE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvendale)

install(TARGETS orvendale RUNTIME DESTINATION ${ORVENDALE_INSTALL_DIR} COMPONENT program)
# The reader program of content search lives beside the program, where the program looks for it.
install(TARGETS orvendale-extract RUNTIME DESTINATION ${ORVENDALE_INSTALL_DIR} COMPONENT program)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Languages/ DESTINATION ${ORVENDALE_INSTALL_DIR}/Languages
        COMPONENT program FILES_MATCHING PATTERN "*.txt" PATTERN "*.csv")
install(FILES ${CMAKE_SOURCE_DIR}/license.txt DESTINATION ${ORVENDALE_INSTALL_DIR} COMPONENT program)

# The launcher in bin/: a link relative to bin/, so the installed tree can be moved as a whole.
file(RELATIVE_PATH ORVENDALE_LAUNCHER_TARGET
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ORVENDALE_INSTALL_DIR}/orvendale)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(REMOVE \"\${bindir}/orvendale\")
  file(CREATE_LINK \"${ORVENDALE_LAUNCHER_TARGET}\" \"\${bindir}/orvendale\" SYMBOLIC)
  message(STATUS \"Installing: \${bindir}/orvendale -> ${ORVENDALE_LAUNCHER_TARGET}\")
" COMPONENT program)

# Desktop integration: the menu entry and the program icon in the hicolor theme.
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvendale.desktop.in ${CMAKE_BINARY_DIR}/generated/orvendale.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/orvendale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/resources/images/program.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME orvendale.svg COMPONENT program)
# The copyright file names the reader program's licence (AGPL, through MuPDF) beside the MIT licence.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvendale
        COMPONENT program)

# The web service: the program (with the operator's commands) and its unit.
if(TARGET orvendale-service)
  install(TARGETS orvendale-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvendale-service.service DESTINATION lib/systemd/system
          COMPONENT service)
  install(FILES ${CMAKE_SOURCE_DIR}/license.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvendale-service
          RENAME copyright COMPONENT service)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
