# peruton_qt_notices(QT_VERSION OUT): writes into OUT the notice for the Qt files that
# peruton-win64.zip ships and the mingw-w64 runtime linked into its programs and DLLs
# (THIRD-PARTY-NOTICES.txt), and the licence texts it names (licenses/): the LGPL-3 and GPL-3
# from Debian's common licences, and the copyright files of the Debian packages they come from.
# scripts/qt-mingw.sh builds that Qt from the source of the installed qt6-base-dev-tools, so that
# package's version names the source; a Qt of another version fails here rather than ship a
# notice that names the wrong source.
function(peruton_qt_debian_version package out)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
                  OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    message(FATAL_ERROR "The version of ${package} is unknown: ${error}")
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()

function(peruton_qt_notices qt_version out)
  peruton_qt_debian_version(qt6-base-dev-tools deb_version)
  peruton_qt_debian_version(qt6-translations-l10n translations_version)
  peruton_qt_debian_version(mingw-w64-x86-64-dev PERUTON_MINGW_VERSION)
  # 6.4.2+dfsg-10 is upstream 6.4.2: no epoch, no Debian revision, no repack suffix; its tarball
  # is qt6-base_6.4.2+dfsg.orig.tar.xz, the one scripts/qt-mingw.sh unpacks.
  string(REGEX REPLACE "^[0-9]+:" "" upstream ${deb_version})
  string(REGEX REPLACE "-[^-]*$" "" upstream ${upstream})
  set(PERUTON_QT_ORIG_TARBALL qt6-base_${upstream}.orig.tar.xz)
  string(REGEX REPLACE "[+~].*$" "" upstream ${upstream})
  if(NOT upstream STREQUAL qt_version)
    message(FATAL_ERROR "Qt for mingw is ${qt_version}, but qt6-base-dev-tools is ${deb_version}: "
                        "the notice would name the wrong source (scripts/qt-mingw.sh builds ${upstream})")
  endif()
  set(PERUTON_QT_VERSION ${qt_version})
  set(PERUTON_QT_DEB_VERSION ${deb_version})
  set(PERUTON_QT_TRANSLATIONS_VERSION ${translations_version})
  # snapshot.debian.org takes the version with its "+" and ":" escaped.
  foreach(name PERUTON_QT_DEB_VERSION PERUTON_QT_TRANSLATIONS_VERSION)
    string(REPLACE "+" "%2B" escaped ${${name}})
    string(REPLACE ":" "%3A" ${name}_URL ${escaped})
  endforeach()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../data/windows/THIRD-PARTY-NOTICES.txt.in
                 ${out}/THIRD-PARTY-NOTICES.txt @ONLY)
  foreach(pair "/usr/share/common-licenses/LGPL-3=LGPL-3.txt"
               "/usr/share/common-licenses/GPL-3=GPL-3.txt"
               "/usr/share/doc/qt6-base-dev-tools/copyright=qt6-base-copyright.txt"
               "/usr/share/doc/qt6-translations-l10n/copyright=qt6-translations-copyright.txt"
               "/usr/share/doc/mingw-w64-x86-64-dev/copyright=mingw-w64-copyright.txt")
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(NOT EXISTS ${from})
      message(FATAL_ERROR "${from} not found: the zip would ship Qt without its licence")
    endif()
    configure_file(${from} ${out}/licenses/${to} COPYONLY)
  endforeach()
endfunction()
