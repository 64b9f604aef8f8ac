# wf_embed_assets(TARGET name FUNCTION fn [ASSETS /path=file...] [DIRECTORY folder]
#                 [DEPENDS targets-or-files...])
# A static library defining `const wrenfold::shell::AssetTable& fn()`, made at build time by
# wf_asset_packer from the given files, or from every file below DIRECTORY (never checked in).
function(wf_embed_assets)
  cmake_parse_arguments(ARG "" "TARGET;FUNCTION;DIRECTORY" "ASSETS;DEPENDS" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.cpp)
  set(files "")
  foreach(asset IN LISTS ARG_ASSETS)
    string(REGEX REPLACE "^[^=]*=" "" file "${asset}")
    list(APPEND files ${file})
  endforeach()
  set(directory "")
  if(ARG_DIRECTORY)
    set(directory --dir ${ARG_DIRECTORY})
  endif()
  add_custom_command(OUTPUT ${output}
                     COMMAND wf_asset_packer ${output} ${ARG_FUNCTION} ${ARG_ASSETS} ${directory}
                     DEPENDS wf_asset_packer ${files} ${ARG_DEPENDS}
                     COMMENT "Packing web assets for ${ARG_TARGET}" VERBATIM)
  add_library(${ARG_TARGET} STATIC ${output})
  target_link_libraries(${ARG_TARGET} PUBLIC app_shell)
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(TARGET ${dependency})
      add_dependencies(${ARG_TARGET} ${dependency})
    endif()
  endforeach()
endfunction()
