# Run by cpack on the staged files, before the package is made. What Debian asks of
# every package, done here for every file installed, so that a new program or man
# page needs no change: binaries stripped, man pages compressed, the changelog and the
# dependencies of every binary. dpkg-shlibdeps is run here rather than by CPack,
# because CPack would then also add ldconfig calls for the private module in
# lib/viereck, which the dynamic loader never searches.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT CPACK_VIERECK_STRIP)
  message(FATAL_ERROR "viereck package: no strip program was found at configure time (Debian: binutils)")
endif()

function(elf_file path result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT IS_SYMLINK "${path}")
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "viereck package: ${ARGN} failed: ${err}")
  endif()
endfunction()

# Binaries: the symbol table goes; the dynamic symbols stay, and with them the function
# names that a runtime error's location gives.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
set(binaries "")
foreach(path IN LISTS files)
  elf_file("${path}" is_elf)
  if(is_elf)
    list(APPEND binaries "${path}")
    if(path MATCHES "\\.so(\\.[0-9.]+)?$")
      run(${CPACK_VIERECK_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded "${path}")
    else()
      run(${CPACK_VIERECK_STRIP} --remove-section=.comment --remove-section=.note "${path}")
    endif()
  endif()
endforeach()

# Man pages, compressed as Debian has them: the most, and no name or time inside.
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/usr/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    run(gzip -9nf "${page}")
  endif()
endforeach()

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The changelog names the package's version first. The lintian overrides say why a
# hint does not apply.
set(changelog "${CPACK_VIERECK_DOCS}/changelog")
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(STRINGS "${changelog}" first LIMIT_COUNT 1)
string(FIND "${first}" "${CPACK_PACKAGE_NAME} (${version}) " at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "viereck package: ${changelog} begins '${first}', "
    "not with the package version ${version}: add an entry for it")
endif()
set(docdir "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${docdir}")
execute_process(COMMAND gzip -9nc "${changelog}" OUTPUT_FILE "${docdir}/changelog.Debian.gz"
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "viereck package: cannot compress ${changelog}")
endif()

file(READ "${CPACK_VIERECK_DOCS}/lintian-overrides" overrides)
file(WRITE "${root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}" "${overrides}")

# The dependencies: the packages of the shared libraries the binaries link.
find_program(shlibdeps dpkg-shlibdeps)
if(NOT shlibdeps)
  message(FATAL_ERROR "viereck package: dpkg-shlibdeps not found (Debian: dpkg-dev)")
endif()
if(binaries)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "")
  execute_process(COMMAND ${shlibdeps} -O ${binaries} WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE "${work}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "viereck package: dpkg-shlibdeps failed: ${err}")
  endif()
  string(REGEX REPLACE "^.*shlibs:Depends=([^\n]*).*$" "\\1" depends "${out}")
  if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    set(depends "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${depends}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
