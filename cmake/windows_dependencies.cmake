# The libraries of the Windows build: cross-built by scripts/windows-deps into prefixes that
# the toolchain file puts on the search path, as static libraries, plus header-only ones.
# Targets keep the names the Linux build gets from pkg-config and CMake packages, so that the
# modules link the same names on both.

function(korvessa_static_library target header)
  cmake_parse_arguments(L "" "" "NAMES;SUFFIXES" ${ARGN})
  string(MAKE_C_IDENTIFIER ${target} var)
  find_path(${var}_include ${header} PATH_SUFFIXES ${L_SUFFIXES} REQUIRED)
  set(libraries)
  foreach(name ${L_NAMES})
    string(MAKE_C_IDENTIFIER ${name} lib)
    find_library(${var}_${lib} NAMES ${name} REQUIRED)
    list(APPEND libraries ${${var}_${lib}})
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} INTERFACE ${${var}_include})
  target_link_libraries(${target} INTERFACE ${libraries})
endfunction()

# The libraries link in the order given: users before what they use.
korvessa_static_library(PkgConfig::SQLITE sqlite3.h NAMES libsqlite3.a)
korvessa_static_library(PkgConfig::LIBZIP zip.h NAMES libzip.a libz.a)
target_compile_definitions(PkgConfig::LIBZIP INTERFACE ZIP_STATIC)
korvessa_static_library(PkgConfig::HUNSPELL hunspell.hxx SUFFIXES hunspell NAMES libhunspell.a)
target_compile_definitions(PkgConfig::HUNSPELL INTERFACE HUNSPELL_STATIC)
korvessa_static_library(PkgConfig::BROTLI brotli/decode.h
  NAMES libbrotlienc-static.a libbrotlidec-static.a libbrotlicommon-static.a)
korvessa_static_library(PkgConfig::WEBP webp/decode.h NAMES libwebpdemux.a libwebp.a)
korvessa_static_library(LCMS2::LCMS2 lcms2.h NAMES liblcms2.a)
korvessa_static_library(PkgConfig::EXPAT expat.h NAMES libexpat.a)
target_compile_definitions(PkgConfig::EXPAT INTERFACE XML_STATIC)
korvessa_static_library(GIF::GIF gif_lib.h NAMES libgif.a)
korvessa_static_library(JPEG::JPEG jpeglib.h NAMES libjpeg.a)
korvessa_static_library(PNG::PNG png.h NAMES libpng16.a libz.a)
korvessa_static_library(ZLIB::ZLIB zlib.h NAMES libz.a)

# Header-only, from the Debian packages' include folders (copied by scripts/windows-deps).
find_path(korvessa_headers nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${korvessa_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 INTERFACE ${korvessa_headers})
add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
target_include_directories(fmt::fmt INTERFACE ${korvessa_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)

# cpp-httplib, header-only, for the tests' HTTP clients.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::HTTPLIB INTERFACE ${korvessa_headers})
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32)

find_package(Threads REQUIRED)
