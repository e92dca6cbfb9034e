# Windows: the system's files in this folder are chosen by ../CMakeLists.txt; here is
# what they need besides. The window is drawn through GDI, always there, so it needs no
# module of its own; PNG pictures load zlib1.dll when one is made.
# UTF-8 inside, UTF-16 at the system's calls: in the lowest library, for viereck-plot too.
target_sources(viereck_platform_files PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/file_identity.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/wide_text.cpp)
# The console of the program's own held open.
target_sources(viereck_platform_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_hold.cpp)
target_link_libraries(viereck_platform_core PRIVATE viereck_platform_files)
target_link_libraries(viereck_platform_channel PRIVATE viereck_platform_files)
target_sources(viereck_platform_graphics PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/driver_png.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics/encoder_png.cpp)
target_link_libraries(viereck_platform_graphics PRIVATE gdi32 user32)
# The programs use MinGW's own printf (it knows %zu): the formats are checked as its.
target_compile_definitions(viereck_platform_graphics PUBLIC VIERECK_PRINTF_FORMAT=gnu_printf)
set(have_sdl2 0)
set(have_png 1)
message(STATUS "viereck: Windows: window through GDI, png driver with zlib1.dll loaded when a PNG is made")

# zlib1.dll beside the programs, in the build tree as in the zip.
find_file(VIERECK_ZLIB_DLL zlib1.dll PATHS /usr/${CMAKE_LIBRARY_ARCHITECTURE} ${CMAKE_FIND_ROOT_PATH}
  PATH_SUFFIXES lib bin NO_DEFAULT_PATH)
find_file(VIERECK_ZLIB_DLL zlib1.dll PATH_SUFFIXES lib bin)
if(VIERECK_ZLIB_DLL)
  file(COPY ${VIERECK_ZLIB_DLL} DESTINATION ${CMAKE_BINARY_DIR}/study)
else()
  message(STATUS "viereck: zlib1.dll not found (Debian: libz-mingw-w64-dev); png:FILE will say so at run time")
endif()

# Each program's icon and version resource (windres, from binutils-mingw-w64; the
# language is enabled at the top).
set(VIERECK_ICON_FILE ${PROJECT_SOURCE_DIR}/docs/viereck.ico CACHE INTERNAL "the programs' icon")
function(viereck_windows_resources name description)
  set(VIERECK_RC_NAME ${name})
  set(VIERECK_RC_DESCRIPTION "${description}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program.rc.in ${CMAKE_BINARY_DIR}/resources/${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/resources/${name}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/resources/${name}.rc APPEND PROPERTY OBJECT_DEPENDS ${VIERECK_ICON_FILE})
endfunction()
