# wf_embed_assets(TARGET name FUNCTION fn ASSETS /path=file... [DEPENDS targets...])
# A static library defining `const wrenfold::shell::AssetTable& fn()`, made at build time by
# wf_asset_packer from the given files (never checked in).
function(wf_embed_assets)
  cmake_parse_arguments(ARG "" "TARGET;FUNCTION" "ASSETS;DEPENDS" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.cpp)
  set(files "")
  foreach(asset IN LISTS ARG_ASSETS)
    string(REGEX REPLACE "^[^=]*=" "" file "${asset}")
    list(APPEND files ${file})
  endforeach()
  add_custom_command(OUTPUT ${output}
                     COMMAND wf_asset_packer ${output} ${ARG_FUNCTION} ${ARG_ASSETS}
                     DEPENDS wf_asset_packer ${files} ${ARG_DEPENDS}
                     COMMENT "Packing web assets for ${ARG_TARGET}" VERBATIM)
  add_library(${ARG_TARGET} STATIC ${output})
  target_link_libraries(${ARG_TARGET} PUBLIC app_shell)
  if(ARG_DEPENDS)
    add_dependencies(${ARG_TARGET} ${ARG_DEPENDS})
  endif()
endfunction()
