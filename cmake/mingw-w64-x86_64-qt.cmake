# The mingw-w64 toolchain, plus the Qt built for it by scripts/qt-mingw.sh when PERUTON_QT_MINGW
# names its folder: that folder becomes one more root that packages are looked for under, as the
# toolchain looks for them only under its roots.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
if(PERUTON_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PERUTON_QT_MINGW})
  list(APPEND CMAKE_PREFIX_PATH ${PERUTON_QT_MINGW})
endif()
