# Every outside library, found once here and used through imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0>=2.74 gobject-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo pango)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg libjpeg)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip zlib)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)
# The slide show's stage: Clutter inside a GTK window.
pkg_check_modules(CLUTTER REQUIRED IMPORTED_TARGET clutter-1.0 clutter-gtk-1.0)
# Movie playback in the preview.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0>=1.20 gstreamer-app-1.0 gstreamer-video-1.0)
# Spell checking of the IPTC dialogs' caption.
pkg_check_modules(GSPELL REQUIRED IMPORTED_TARGET gspell-1)
# The scripting bridge embeds Ruby 3.1.
pkg_check_modules(RUBY REQUIRED IMPORTED_TARGET ruby-3.1)
# The display-profile source reads the X11 root window's properties itself.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# The image library opens FFmpeg at first use (dlopen): its headers, no link.
add_library(sk_ffmpeg_headers INTERFACE)
target_include_directories(sk_ffmpeg_headers INTERFACE ${FFMPEG_INCLUDE_DIRS})
target_compile_options(sk_ffmpeg_headers INTERFACE ${FFMPEG_CFLAGS_OTHER})
target_link_libraries(sk_ffmpeg_headers INTERFACE ${CMAKE_DL_LIBS})
find_library(RESAMPLE_LIBRARY resample REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS regex thread date_time)
# Burner presence: the udev monitor of the block devices.
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
