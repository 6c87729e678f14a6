# The layer rule, shown by the compiler: for every layer library, a one-line source that
# includes a header from a folder the layer may not see must fail with "not found", and one
# that includes a header from every folder it may see must compile. Each probe is compiled
# with the layer's own include root, exactly as the layer's sources are.
get_property(vz_layers GLOBAL PROPERTY VZ_LAYERS)

# The folders a layer sees: its own list and those of every layer it links, transitively.
function(vz_layer_sees layer out)
  get_target_property(sees ${layer} VZ_SEES)
  get_target_property(links ${layer} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link IN_LIST vz_layers)
      vz_layer_sees(${link} more)
      list(APPEND sees ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set(${out} ${sees} PARENT_SCOPE)
endfunction()

set(vz_all_folders)
foreach(layer IN LISTS vz_layers)
  get_target_property(sees ${layer} VZ_SEES)
  list(APPEND vz_all_folders ${sees})
endforeach()
list(REMOVE_DUPLICATES vz_all_folders)

set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/layer_probes)
set(probe_flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror)
foreach(layer IN LISTS vz_layers)
  vz_layer_sees(${layer} sees)
  set(roots "-I$<JOIN:$<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>,;-I>")
  set(allowed_text "")
  foreach(folder IN LISTS vz_all_folders)
    file(GLOB headers ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    list(SORT headers)
    list(GET headers 0 header)
    get_filename_component(header ${header} NAME)
    if(folder IN_LIST sees)
      string(APPEND allowed_text "#include \"${folder}/${header}\"\n")
      continue()
    endif()
    set(probe ${probe_dir}/${layer}_includes_${folder}.cpp)
    file(CONFIGURE OUTPUT ${probe} CONTENT "#include \"${folder}/${header}\"\n")
    add_test(NAME LayerRule.${layer}_cannot_include_${folder}
             COMMAND ${CMAKE_CXX_COMPILER} ${probe_flags} "${roots}" ${probe} COMMAND_EXPAND_LISTS)
    string(REPLACE "." "\\." header_regex "${folder}/${header}")
    set_tests_properties(LayerRule.${layer}_cannot_include_${folder} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${header_regex}.*(No such file|not found)")
  endforeach()
  set(probe ${probe_dir}/${layer}_includes_what_it_sees.cpp)
  file(CONFIGURE OUTPUT ${probe} CONTENT "${allowed_text}")
  add_test(NAME LayerRule.${layer}_includes_what_it_sees
           COMMAND ${CMAKE_CXX_COMPILER} ${probe_flags} "${roots}" ${probe} COMMAND_EXPAND_LISTS)
endforeach()
