# The shared show-model module the pages load (ui/bindings, target ui_bindings_web), built by
# Emscripten in the WebAssembly build folder beside this one (build -> build-wasm), configured
# as `scripts/build wasm` configures it: the WebAssembly flavour then finds the module and the
# libraries under it built, and nothing is compiled or linked twice. The inner build is
# incremental. ui/ builds the pages on it (WF_SHOW_MODEL_FILES).
#
# Included by the top folder before any folder is added: Ninja starts the steps that are ready
# in the order the build file lists them, and this one step (a whole Emscripten build of the
# engine and the show code) has a chain after it that runs one process at a time (the pages'
# Vite build, the packed assets, the programs that serve them). Listed with the web interface it
# started last, and a cold build ended with minutes of that chain alone; listed first, it runs
# beside the native compiles.
if(EMSCRIPTEN OR NOT EXISTS ${PROJECT_SOURCE_DIR}/ui/node_modules/vite/bin/vite.js)
  return()
endif()
find_program(WF_EMCMAKE emcmake)
if(NOT WF_EMCMAKE)
  return()
endif()
set(WF_SHOW_MODEL_BUILD_DIR ${PROJECT_BINARY_DIR}-wasm CACHE PATH
    "The WebAssembly build folder that the pages' show-model module is built in")
set(WF_SHOW_MODEL_FILES
    ${WF_SHOW_MODEL_BUILD_DIR}/ui/bindings/src_wasm_bg.js ${WF_SHOW_MODEL_BUILD_DIR}/ui/bindings/src_wasm_bg.wasm
    ${WF_SHOW_MODEL_BUILD_DIR}/kelm/wasm/web/kelm_wasm_bg.js ${WF_SHOW_MODEL_BUILD_DIR}/kelm/wasm/web/kelm_wasm_bg.wasm
    # The module's Node form, for the page unit tests that run the core's show code.
    ${WF_SHOW_MODEL_BUILD_DIR}/ui/bindings/wrenfold_common.js)
set(WF_SHOW_MODEL_JOBS 2 CACHE STRING "Parallel jobs of the Emscripten build of the pages' show-model module")
file(GLOB_RECURSE wf_show_model_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/base/*.cpp ${PROJECT_SOURCE_DIR}/base/*.hpp ${PROJECT_SOURCE_DIR}/base/CMakeLists.txt
     ${PROJECT_SOURCE_DIR}/kelm/*.cpp ${PROJECT_SOURCE_DIR}/kelm/*.hpp ${PROJECT_SOURCE_DIR}/kelm/CMakeLists.txt
     ${PROJECT_SOURCE_DIR}/common/*.cpp ${PROJECT_SOURCE_DIR}/common/*.hpp ${PROJECT_SOURCE_DIR}/common/*.h
     ${PROJECT_SOURCE_DIR}/common/CMakeLists.txt ${PROJECT_SOURCE_DIR}/ui/bindings/*.cpp
     ${PROJECT_SOURCE_DIR}/ui/bindings/CMakeLists.txt ${PROJECT_SOURCE_DIR}/cmake/*.cmake)
add_custom_command(OUTPUT ${WF_SHOW_MODEL_FILES}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${WF_SHOW_MODEL_BUILD_DIR}
                   COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${WF_EMSCRIPTEN_ENV}
                           ${WF_EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${WF_SHOW_MODEL_BUILD_DIR} -G Ninja
                           -DWF_NATIVE_BUILD_DIR=${PROJECT_BINARY_DIR} > ${WF_SHOW_MODEL_BUILD_DIR}/configure.log
                   COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${WF_EMSCRIPTEN_ENV}
                           ${CMAKE_COMMAND} --build ${WF_SHOW_MODEL_BUILD_DIR} --target ui_bindings_web kelm_wasm_web ui_bindings
                           -j ${WF_SHOW_MODEL_JOBS}
                   DEPENDS ${wf_show_model_sources}
                   COMMENT "Building the pages' show-model module with Emscripten")
add_custom_target(ui_show_model DEPENDS ${WF_SHOW_MODEL_FILES})
