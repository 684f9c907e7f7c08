# Include folders that make the build enforce who may include what.
#
# ws_header_root(<target> <prefix> <dir>) gives the target a folder of its own in the build tree
# in which <prefix>/<name>.h links to each header directly in <dir>. That folder, not the source
# tree, is the target's public include folder, so a target sees the headers of the targets it
# links against and no others: an #include of a module that is not a dependency fails to compile.
# Headers under <dir>/detail are internal: only the target's own sources reach them, as
# <prefix>/detail/<name>.h.
function(ws_header_root target prefix dir)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${prefix}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})

  if(IS_DIRECTORY ${dir}/detail)
    set(internal ${CMAKE_CURRENT_BINARY_DIR}/include-internal/${target})
    file(REMOVE_RECURSE ${internal})
    file(MAKE_DIRECTORY ${internal}/${prefix})
    file(CREATE_LINK ${dir}/detail ${internal}/${prefix}/detail SYMBOLIC)
    target_include_directories(${target} PRIVATE ${internal})
  endif()
endfunction()
