# Every outside library the program uses, found once and exposed as imported targets.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Qml Quick QuickControls2 Multimedia Sql Network Svg Test QuickTest DBus)
find_package(OpenSSL 3 REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
    libavformat libavcodec libavdevice libavfilter libavutil libswscale libswresample)
pkg_check_modules(X264 REQUIRED IMPORTED_TARGET x264)
pkg_check_modules(SPEEX REQUIRED IMPORTED_TARGET speex speexdsp)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-xtest xcb-xfixes)
pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11 xtst)

# jerasure and gf-complete ship neither pkg-config nor CMake files.
find_path(JERASURE_INCLUDE_DIR jerasure.h PATH_SUFFIXES jerasure)
find_path(GALOIS_INCLUDE_DIR galois.h PATH_SUFFIXES jerasure)
find_path(GF_COMPLETE_INCLUDE_DIR gf_complete.h)
find_library(JERASURE_LIBRARY Jerasure)
find_library(GF_COMPLETE_LIBRARY gf_complete)
if(NOT JERASURE_INCLUDE_DIR OR NOT GALOIS_INCLUDE_DIR OR NOT GF_COMPLETE_INCLUDE_DIR
   OR NOT JERASURE_LIBRARY OR NOT GF_COMPLETE_LIBRARY)
    message(FATAL_ERROR "jerasure / gf-complete not found (libjerasure-dev libgf-complete-dev)")
endif()
add_library(kestranel_jerasure INTERFACE)
target_include_directories(kestranel_jerasure SYSTEM INTERFACE
    ${JERASURE_INCLUDE_DIR} ${GALOIS_INCLUDE_DIR} ${GF_COMPLETE_INCLUDE_DIR})
target_link_libraries(kestranel_jerasure INTERFACE ${JERASURE_LIBRARY} ${GF_COMPLETE_LIBRARY})
add_library(Kestranel::jerasure ALIAS kestranel_jerasure)
