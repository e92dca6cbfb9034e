# cpack -G ZIP in the Windows build: viereck-VERSION-windows-x86_64.zip, one folder with
# the programs (viereck-plot.exe among them), zlib1.dll and README.txt (German and English, CR LF for Notepad). The
# programs are stripped of their debugging sections; their exports, which name the
# place of a runtime error, stay.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE WIN32)
install(TARGETS viereck viereck-plotfile RUNTIME DESTINATION . COMPONENT windows)
# viereck-plot.exe: the plot as a PDF or SVG page at true scale (no cairo here: no PNG).
if(TARGET viereck-plot)
  install(TARGETS viereck-plot RUNTIME DESTINATION . COMPONENT windows)
endif()
if(VIERECK_ZLIB_DLL)
  install(FILES ${VIERECK_ZLIB_DLL} DESTINATION . COMPONENT windows)
endif()
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION . COMPONENT windows)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_PACKAGE_FILE_NAME viereck-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_ARCHIVE_WINDOWS_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "")
