# Third-party libraries, each behind one ext_* target so folders never care whether the build is
# native (Debian's packages) or WebAssembly (header-only forms and vendored C sources).

set(WF_WARNINGS -Wall -Wextra -Wno-unused-parameter)
find_package(Threads REQUIRED)

# Where scripts/setup unpacks the C sources of LZ4 and xxHash for the WebAssembly build, from the
# npm package that ships them (they are not kept in the repository).
set(WF_LZ4_SOURCE_DIR ${PROJECT_SOURCE_DIR}/.deps/lz4/lib CACHE PATH "LZ4 and xxHash C sources")

# em++, emcc and emcmake are shell scripts that start `python3` from PATH, or EMSDK_PYTHON. Where
# `python3` is a version manager's shim (pyenv's runs a dozen shell scripts first, about a
# CPU-second), every compile and link of the WebAssembly build pays for it: its compilers and
# linker, and the native build's Emscripten sub-build, are started with EMSDK_PYTHON naming the
# interpreter the shim would choose.
set(WF_EMSCRIPTEN_ENV "")
if(DEFINED ENV{EMSDK_PYTHON})
  set(WF_EMSCRIPTEN_ENV EMSDK_PYTHON=$ENV{EMSDK_PYTHON})
else()
  execute_process(COMMAND python3 -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE emscripten_python OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND IS_ABSOLUTE "${emscripten_python}" AND EXISTS "${emscripten_python}")
    set(WF_EMSCRIPTEN_ENV EMSDK_PYTHON=${emscripten_python})
  endif()
endif()

if(EMSCRIPTEN)
  foreach(launcher CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER CMAKE_CXX_LINKER_LAUNCHER)
    if(WF_EMSCRIPTEN_ENV)
      set(${launcher} ${CMAKE_COMMAND} -E env ${WF_EMSCRIPTEN_ENV} ${${launcher}})
    endif()
  endforeach()

  # Only Boost, fmt and fast_float may be seen from /usr/include: a folder of links keeps the
  # host's other headers (and their glibc assumptions) out of the WebAssembly build.
  set(wasm_include ${PROJECT_BINARY_DIR}/wasm-include)
  file(MAKE_DIRECTORY ${wasm_include})
  if(NOT EXISTS /usr/include/fast_float/fast_float.h)
    message(FATAL_ERROR "fast_float's headers are not in /usr/include/fast_float: run scripts/setup")
  endif()
  foreach(dir boost fmt fast_float)
    if(NOT EXISTS ${wasm_include}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${wasm_include}/${dir} SYMBOLIC)
    endif()
  endforeach()
  set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch --stack-size=8192)

  # emar and emranlib are Python wrappers that load Emscripten's tool module (about two
  # CPU-seconds) only to run LLVM's ar, once per library: the libraries are archived with the ar
  # Emscripten names, directly.
  if(CMAKE_AR MATCHES "emar" AND EXISTS "${EMSCRIPTEN_ROOT_PATH}/tools/shared.py")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} -c
              "import sys; sys.path.insert(0, sys.argv[1]); from tools import shared; print(shared.LLVM_AR + ';' + shared.LLVM_RANLIB)"
              ${EMSCRIPTEN_ROOT_PATH}
      OUTPUT_VARIABLE emscripten_archivers OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    list(LENGTH emscripten_archivers archiver_count)
    if(status EQUAL 0 AND archiver_count EQUAL 2)
      list(GET emscripten_archivers 0 llvm_ar)
      list(GET emscripten_archivers 1 llvm_ranlib)
      if(EXISTS "${llvm_ar}" AND EXISTS "${llvm_ranlib}")
        set(CMAKE_AR ${llvm_ar})
        set(CMAKE_RANLIB ${llvm_ranlib})
      endif()
    endif()
  endif()

  add_library(ext_boost_headers INTERFACE)
  target_include_directories(ext_boost_headers SYSTEM INTERFACE ${wasm_include})

  # Written only when it changes: the native build's sub-build and `scripts/build wasm` configure
  # this folder in turn, and a fresh file would rebuild Boost.JSON and relink every module.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/boost_json_src.cpp CONTENT "#include <boost/json/src.hpp>\n")
  add_library(ext_boost_json STATIC ${PROJECT_BINARY_DIR}/boost_json_src.cpp)
  target_link_libraries(ext_boost_json PUBLIC ext_boost_headers)

  add_library(ext_fmt INTERFACE)
  target_link_libraries(ext_fmt INTERFACE ext_boost_headers)
  target_compile_definitions(ext_fmt INTERFACE FMT_HEADER_ONLY)
  add_library(ext_fast_float INTERFACE)
  target_link_libraries(ext_fast_float INTERFACE ext_boost_headers)

  if(NOT EXISTS ${WF_LZ4_SOURCE_DIR}/lz4frame.c)
    message(FATAL_ERROR "The C sources of LZ4 and xxHash are not in ${WF_LZ4_SOURCE_DIR}: run scripts/setup")
  endif()
  add_library(ext_lz4 STATIC ${WF_LZ4_SOURCE_DIR}/lz4.c ${WF_LZ4_SOURCE_DIR}/lz4hc.c
              ${WF_LZ4_SOURCE_DIR}/lz4frame.c ${WF_LZ4_SOURCE_DIR}/xxhash.c)
  target_include_directories(ext_lz4 SYSTEM PUBLIC ${WF_LZ4_SOURCE_DIR})
  add_library(ext_xxhash ALIAS ext_lz4)

  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Compiled at the test programs' level: at -O2 GoogleTest and GoogleMock took 41 CPU-seconds
  # (17 at -O0), and the cases spend their time in the libraries.
  foreach(library gtest gtest_main gmock gmock_main)
    target_compile_options(${library} PRIVATE ${WF_TEST_COMPILE_OPTIONS})
  endforeach()
  add_library(ext_gtest INTERFACE)
  target_link_libraries(ext_gtest INTERFACE gmock_main)
else()
  find_package(Boost 1.81 REQUIRED COMPONENTS json url system)
  add_library(ext_boost_headers INTERFACE)
  target_link_libraries(ext_boost_headers INTERFACE Boost::headers)
  add_library(ext_boost_json INTERFACE)
  target_link_libraries(ext_boost_json INTERFACE Boost::json)
  add_library(ext_boost_url INTERFACE)
  target_link_libraries(ext_boost_url INTERFACE Boost::url)
  # Asio and Beast: header-only on top of Boost.System, with threads.
  add_library(ext_asio INTERFACE)
  target_link_libraries(ext_asio INTERFACE Boost::system Threads::Threads)
  # Beast's non-template parts are compiled once here (separate compilation), at the level of the
  # application's glue that uses them: header-only, the collaboration layer's unit compiled them
  # itself, 170 CPU-seconds against 148 now (this unit takes 15). Asio's own separate
  # compilation saved nothing in the units that use Asio alone.
  add_library(ext_beast STATIC ${PROJECT_SOURCE_DIR}/cmake/beast_src.cpp)
  target_compile_definitions(ext_beast PUBLIC BOOST_BEAST_SEPARATE_COMPILATION)
  target_compile_options(ext_beast PRIVATE ${WF_GLUE_COMPILE_OPTIONS})
  target_link_libraries(ext_beast PUBLIC ext_asio)

  find_package(fmt 9 REQUIRED)
  add_library(ext_fmt INTERFACE)
  target_link_libraries(ext_fmt INTERFACE fmt::fmt)

  find_package(FastFloat REQUIRED)
  add_library(ext_fast_float INTERFACE)
  target_link_libraries(ext_fast_float INTERFACE FastFloat::fast_float)

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
  pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
  add_library(ext_lz4 INTERFACE)
  target_link_libraries(ext_lz4 INTERFACE PkgConfig::LZ4)
  add_library(ext_xxhash INTERFACE)
  target_link_libraries(ext_xxhash INTERFACE PkgConfig::XXHASH)

  find_package(ZLIB REQUIRED)
  add_library(ext_zlib INTERFACE)
  target_link_libraries(ext_zlib INTERFACE ZLIB::ZLIB)

  find_package(spdlog REQUIRED)
  add_library(ext_spdlog INTERFACE)
  target_link_libraries(ext_spdlog INTERFACE spdlog::spdlog)

  find_package(GTest REQUIRED)
  add_library(ext_gtest INTERFACE)
  target_link_libraries(ext_gtest INTERFACE GTest::gmock_main GTest::gmock GTest::gtest)

  find_package(rapidcheck REQUIRED)
  add_library(ext_rapidcheck INTERFACE)
  target_link_libraries(ext_rapidcheck INTERFACE rapidcheck rapidcheck_gtest)

  find_package(benchmark REQUIRED)

  # The embedded web assets: Brotli streams, script hashes with libcrypto.
  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
  add_library(ext_brotli INTERFACE)
  target_link_libraries(ext_brotli INTERFACE PkgConfig::BROTLI)
  pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
  add_library(ext_crypto INTERFACE)
  target_link_libraries(ext_crypto INTERFACE PkgConfig::LIBCRYPTO)

  # Updates: the feed and packages over HTTPS, minisign signatures checked with libsodium.
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  add_library(ext_curl INTERFACE)
  target_link_libraries(ext_curl INTERFACE PkgConfig::CURL)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(ext_sodium INTERFACE)
  target_link_libraries(ext_sodium INTERFACE PkgConfig::SODIUM)
  # mDNS advertising of collaboration servers.
  pkg_check_modules(AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)
  add_library(ext_avahi_client INTERFACE)
  target_link_libraries(ext_avahi_client INTERFACE PkgConfig::AVAHI_CLIENT)

  # The desktop shell: GTK 3 and WebKit2GTK 4.1.
  pkg_check_modules(GTK_WEBKIT IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
  if(GTK_WEBKIT_FOUND)
    add_library(ext_gtk_webkit INTERFACE)
    target_link_libraries(ext_gtk_webkit INTERFACE PkgConfig::GTK_WEBKIT)
  endif()
endif()
