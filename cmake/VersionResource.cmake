# Windows version resources: each program file says what it is in Explorer's
# Properties (original name, description, version) and carries the icon.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZELVARO_ICON ${PROJECT_BINARY_DIR}/src/app/zelvaro-hazmat.ico)
add_custom_command(OUTPUT ${ZELVARO_ICON}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/png_to_ico.py
          ${PROJECT_SOURCE_DIR}/packaging/com.zelvaro.hazmat.png ${ZELVARO_ICON}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/png_to_ico.py ${PROJECT_SOURCE_DIR}/packaging/com.zelvaro.hazmat.png
  VERBATIM)
add_custom_target(zelvaro_icon DEPENDS ${ZELVARO_ICON})

# Adds to `target` the resource naming it `original` (its file name) with
# `description`.
function(zelvaro_version_resource target original description)
  set(rc_original ${original})
  set(rc_description ${description})
  get_filename_component(rc_internal ${original} NAME_WE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version-resource.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ZELVARO_ICON})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} zelvaro_icon)
endfunction()
