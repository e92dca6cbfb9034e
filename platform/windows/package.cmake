# cpack -G ZIP in the Windows build: viereck-VERSION-windows-x86_64.zip, one folder with
# the programs (viereck-plot.exe among them: the plot as a PDF or SVG page at true
# scale, no PNG without cairo), zlib1.dll, README.txt (German and English) and LICENSE.txt, both CR LF
# for Notepad. The programs are stripped of their debugging sections; their exports,
# which name the place of a runtime error, stay. Every program the build makes carries
# the icon and a version resource.
set(programs viereck viereck-plotfile)
if(TARGET viereck-plot)
  list(APPEND programs viereck-plot)
endif()
viereck_windows_resources(viereck "viereck - Allgemeines Viereck")
viereck_windows_resources(viereck-plotfile "viereck-plotfile - Allgemeines Viereck mit Plotdatei")
if(TARGET viereck-plot)
  viereck_windows_resources(viereck-plot "viereck-plot - HP-GL/2 als Seite")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
install(TARGETS ${programs} RUNTIME DESTINATION . COMPONENT windows)
if(VIERECK_ZLIB_DLL)
  install(FILES ${VIERECK_ZLIB_DLL} DESTINATION . COMPONENT windows)
endif()
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION . COMPONENT windows)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_PACKAGE_FILE_NAME viereck-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_ARCHIVE_WINDOWS_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "")

# The installer beside the zip, viereck-VERSION-windows-x86_64.msi, made with msitools'
# wixl (Debian: wixl) from the same stripped programs and files as the zip.
find_program(VIERECK_WIXL wixl)
if(VIERECK_WIXL AND VIERECK_ZLIB_DLL)
  set(VIERECK_MSI_STAGE ${CMAKE_BINARY_DIR}/msi)
  set(VIERECK_MSI ${CMAKE_BINARY_DIR}/viereck-${PROJECT_VERSION}-windows-x86_64.msi)
  set(VIERECK_MSI_PROGRAMS "")
  set(strip_commands "")
  foreach(program ${programs})
    string(REPLACE "-" "_" id ${program})
    string(APPEND VIERECK_MSI_PROGRAMS
      "            <File Id=\"${id}.exe\" Name=\"${program}.exe\" Source=\"${program}.exe\"/>\n")
    list(APPEND strip_commands COMMAND ${CMAKE_STRIP} -o ${VIERECK_MSI_STAGE}/${program}.exe $<TARGET_FILE:${program}>)
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/viereck.wxs.in ${VIERECK_MSI_STAGE}/viereck.wxs @ONLY)
  add_custom_command(OUTPUT ${VIERECK_MSI}
    ${strip_commands}
    COMMAND ${CMAKE_COMMAND} -E copy ${VIERECK_ZLIB_DLL} ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
      ${VIERECK_ICON_FILE} ${VIERECK_MSI_STAGE}
    COMMAND ${VIERECK_WIXL} -a x64 -o ${VIERECK_MSI} viereck.wxs
    WORKING_DIRECTORY ${VIERECK_MSI_STAGE}
    DEPENDS ${programs} ${VIERECK_MSI_STAGE}/viereck.wxs ${CMAKE_BINARY_DIR}/README.txt
      ${CMAKE_BINARY_DIR}/LICENSE.txt ${VIERECK_ICON_FILE}
    COMMENT "viereck: the installer ${VIERECK_MSI}")
  add_custom_target(msi ALL DEPENDS ${VIERECK_MSI})
else()
  message(STATUS "viereck: no wixl (Debian: wixl) or no zlib1.dll: no installer")
endif()
