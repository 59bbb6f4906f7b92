# Fails when a source file includes a header across a forbidden edge of the layers, or a Qt
# header outside app/ and the content-type database's adapter. Run as: cmake -DROOT=<source tree> -P check_includes.cmake
#
# Each folder may include its own headers and those of the folders below it:
#   platform  <- nothing of ours
#   hash, riff, structure <- platform
#   content   <- structure, platform (content's adapter also sees QtCore)
#   inspect   <- riff, platform
#   view      <- inspect, hash, riff, content, structure, platform
#   app       <- view and below, Qt
#   cli       <- view and below, never app, never Qt
# and OpenSSL's and CNG's headers only in their SHA adapters in hash/.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(allowed_platform platform)
set(allowed_hash hash platform)
set(allowed_riff riff platform)
set(allowed_structure structure platform)
set(allowed_content content structure platform)
set(allowed_inspect inspect riff platform)
set(allowed_view view inspect hash riff content structure platform)
set(allowed_app app view inspect hash riff content structure platform)
set(allowed_cli cli view inspect hash riff content structure platform)
set(layers platform hash riff structure content inspect view app cli)
# The one file outside app/ that may include Qt headers: the database adapter.
set(qt_adapter content/qt_mime_database.cpp)
# The SHA engines' libraries, each seen by its one adapter in hash/.
set(openssl_adapter hash/sha_openssl.cpp)
set(cng_adapter hash/sha_cng.cpp)

set(violations "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      if(header MATCHES "^(Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*$|q[a-z]*global)")
        if(NOT layer STREQUAL "app" AND NOT source STREQUAL qt_adapter)
          list(APPEND violations "${source}: Qt header <${header}> outside app/")
        endif()
        continue()
      endif()
      if(header MATCHES "^openssl/" AND NOT source STREQUAL openssl_adapter)
        list(APPEND violations "${source}: <${header}> outside ${openssl_adapter}")
        continue()
      endif()
      if(header MATCHES "^bcrypt\\.h$" AND NOT source STREQUAL cng_adapter)
        list(APPEND violations "${source}: <${header}> outside ${cng_adapter}")
        continue()
      endif()
      if(NOT line MATCHES "\"")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+/" top "${header}")
      string(REGEX REPLACE "/$" "" top "${top}")
      if(top STREQUAL "")
        list(APPEND violations "${source}: \"${header}\" is not named by its folder")
      elseif(NOT top IN_LIST allowed_${layer})
        list(APPEND violations "${source}: ${layer}/ may not include \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" report)
  message(FATAL_ERROR "Forbidden includes:\n${report}")
endif()
message(STATUS "Includes follow the layers")
