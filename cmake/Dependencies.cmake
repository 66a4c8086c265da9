# Every outside library, as an imported target. Only platform/ links the
# media libraries; the rest of the engine sees them through platform headers.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
# The X test driver of the program's end-to-end tests.
pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET x11 xtst)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
find_package(Threads REQUIRED)
if(NOT ENGINE_FUZZ)
  find_package(GTest REQUIRED)
  if(ENGINE_BENCH)
    find_package(benchmark REQUIRED)
    pkg_check_modules(PIXMAN IMPORTED_TARGET pixman-1)
  endif()
endif()
