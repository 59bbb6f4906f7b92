# peruton-win64.zip: the folder a Windows user unpacks anywhere and runs from. It holds both
# programs, fourcc.txt, content-families.txt, the Qt DLLs and plugins the window loads, Qt's
# Japanese texts, a qt.conf that tells Qt to find those beside the programs rather than where Qt
# was built, and the licences: peruton's LICENSE, and for Qt a notice with the licence texts it
# names.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
include(${CMAKE_CURRENT_LIST_DIR}/qt-notices.cmake)
set(notices ${CMAKE_BINARY_DIR}/qt-notices)
peruton_qt_notices(${Qt6_VERSION} ${notices})
# scripts/qt-mingw.sh puts Qt's Japanese texts into the Qt it builds.
set(PERUTON_QT_JAPANESE ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ja.qm)
if(NOT EXISTS ${PERUTON_QT_JAPANESE})
  message(FATAL_ERROR "${PERUTON_QT_JAPANESE} not found: scripts/qt-mingw.sh installs it")
endif()

set(stage ${CMAKE_BINARY_DIR}/peruton-win64)
set(zip ${CMAKE_BINARY_DIR}/peruton-win64.zip)
file(WRITE ${CMAKE_BINARY_DIR}/qt.conf.zip "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
add_custom_command(
  OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/platforms ${stage}/styles
          ${stage}/translations
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:peruton> $<TARGET_FILE:peruton-cli>
          ${PROJECT_SOURCE_DIR}/data/fourcc.txt ${PROJECT_SOURCE_DIR}/data/content-families.txt
          $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
          $<TARGET_FILE:Qt6::Widgets> ${PROJECT_SOURCE_DIR}/LICENSE
          ${notices}/THIRD-PARTY-NOTICES.txt ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${notices}/licenses ${stage}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/qt.conf.zip ${stage}/qt.conf
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> ${stage}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${stage}/styles
  COMMAND ${CMAKE_COMMAND} -E copy ${PERUTON_QT_JAPANESE} ${stage}/translations
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}
          ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip peruton-win64
  DEPENDS peruton peruton-cli ${PROJECT_SOURCE_DIR}/data/fourcc.txt
          ${PROJECT_SOURCE_DIR}/data/content-families.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${notices}/THIRD-PARTY-NOTICES.txt
  COMMENT "Packing peruton-win64.zip"
  VERBATIM)
add_custom_target(peruton-win64-zip ALL DEPENDS ${zip})
