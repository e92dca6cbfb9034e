# Windows: the sources that speak POSIX give way to their Windows forms in this folder;
# the rest of the platform is the same code. The window is drawn through GDI, always
# there, so it needs no module of its own; PNG pictures load zlib1.dll when one is made.
set(viereck_windows ${CMAKE_CURRENT_SOURCE_DIR}/windows)

# Replaces, in `target`'s sources, each POSIX source named by the pairs that follow.
function(viereck_windows_sources target)
  get_target_property(sources ${target} SOURCES)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} posix)
    list(GET pairs ${j} windows)
    list(FIND sources ${posix} at)
    if(at LESS 0)
      message(FATAL_ERROR "viereck: ${posix} is no source of ${target}")
    endif()
    list(REMOVE_AT sources ${at})
    if(NOT windows STREQUAL "-")
      list(APPEND sources ${viereck_windows}/${windows})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()

viereck_windows_sources(viereck_platform_files
  files/placed_file_posix.cpp placed_file.cpp)
target_sources(viereck_platform_files PRIVATE ${viereck_windows}/file_identity.cpp)
viereck_windows_sources(viereck_platform_core
  core/os_io.cpp os_io.cpp
  core/runtime_error.cpp runtime_error.cpp
  core/shared_library_posix.cpp shared_library.cpp)
# UTF-8 inside, UTF-16 at the system's calls.
target_sources(viereck_platform_core PRIVATE ${viereck_windows}/wide_text.cpp ${viereck_windows}/console_hold.cpp)
viereck_windows_sources(viereck_platform_console
  console/standard_input_posix.cpp standard_input.cpp
  console/raw_mode_posix.cpp raw_mode.cpp
  console/${VIERECK_INPUT_WAIT} input_wait.cpp)
viereck_windows_sources(viereck_platform_channel
  channel/text_port_posix.cpp text_port.cpp)
target_link_libraries(viereck_platform_channel PRIVATE viereck_platform_files)
viereck_windows_sources(viereck_platform_graphics
  graphics/driver_window.cpp window_gdi.cpp)
target_sources(viereck_platform_graphics PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/driver_png.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics/encoder_png.cpp)
target_link_libraries(viereck_platform_graphics PRIVATE gdi32 user32)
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
