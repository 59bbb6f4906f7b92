# The Debian package: `cpack -G DEB` in the build folder packs the installed tree under /usr.
set(CPACK_PACKAGE_NAME peruton)
set(CPACK_PACKAGE_VENDOR "peruton maintainers")
set(CPACK_PACKAGE_CONTACT "peruton maintainers <maintainers@users.noreply.c-seed-a4a73f18.example>")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PERUTON_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tells what a file really is from its first bytes
Peruton reads the first 1024 bytes of a file, shows them as a hex dump
with a character pane, names the file kind from its signature (archives,
images, programs, WAVE and AVI media, Windows Media, Ogg) and tells whether
the extension of the file name agrees with it. AVI files are described with
their codecs, frame size and rate; MD5, CRC-16 and CRC-32 digests of whole
files are made on request.
.
The package holds the Japanese window program peruton and peruton-cli, the
same inspection for scripts, with JSON and CSV output and a scan for files
whose names disguise their kind.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Libraries the binaries link, from dpkg-shlibdeps; the fonts and Qt's display plugins the window
# needs besides. FFmpeg is only recommended: it is loaded with dlopen when there, and without it
# codecs count as not installed.
find_program(PERUTON_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PERUTON_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found: the package will not declare the libraries it links")
endif()
set(peruton_depends "")
if(PERUTON_BUILD_GUI)
  list(APPEND peruton_depends fonts-ipafont-gothic qt6-qpa-plugins)
endif()
# libcrypto is loaded by name at the first SHA digest, so dpkg-shlibdeps cannot see it: the
# package that holds the library the build found is named here (libssl3 on Debian 12).
find_program(PERUTON_DPKG_QUERY dpkg-query)
if(PERUTON_DPKG_QUERY AND PERUTON_LIBCRYPTO_PATH)
  execute_process(COMMAND ${PERUTON_DPKG_QUERY} -S ${PERUTON_LIBCRYPTO_PATH}
                  OUTPUT_VARIABLE libcrypto_owner ERROR_QUIET RESULT_VARIABLE libcrypto_found)
  if(libcrypto_found EQUAL 0)
    string(REGEX REPLACE "[:,].*" "" libcrypto_owner "${libcrypto_owner}")
    list(APPEND peruton_depends ${libcrypto_owner})
  endif()
endif()
list(JOIN peruton_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

# The Debian package of a FFmpeg library is named after its major version, which the headers the
# build uses give: libavformat59 for libavformat.so.59.
function(peruton_ffmpeg_package include_dir library out)
  string(TOUPPER ${library} upper)
  foreach(header version_major.h version.h)
    set(path ${include_dir}/${library}/${header})
    if(EXISTS ${path})
      file(STRINGS ${path} line REGEX "^#define ${upper}_VERSION_MAJOR +[0-9]+")
      if(line)
        string(REGEX REPLACE ".* ([0-9]+).*" "\\1" major "${line}")
        set(${out} ${library}${major} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "No ${upper}_VERSION_MAJOR in ${include_dir}/${library}")
endfunction()
peruton_ffmpeg_package(${PERUTON_FFMPEG_INCLUDE_DIR} libavformat avformat_package)
peruton_ffmpeg_package(${PERUTON_AVCODEC_INCLUDE_DIR} libavcodec avcodec_package)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${avformat_package}, ${avcodec_package}")

include(CPack)
