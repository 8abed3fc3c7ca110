# km_layer_include(target PUBLIC|PRIVATE|INTERFACE path...): lets the target (and, for PUBLIC and
# INTERFACE, its users) include "<path>/..." for each path (a folder or a single header, relative to
# the project root), and nothing else of ours. The project root is never an include folder: each
# target sees the source tree through a folder of the build's own that holds links to just what it
# may use, so that a header of a layer it may not use is not found.
#
# The links are made anew at each configure. A build folder from an earlier layout may hold a link
# where a folder of links now goes, and a link made through it would land in the source tree: the
# old ones go first (removing a link never touches what it points to).
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/layer-include)
function(km_layer_include target scope)
  set(root ${CMAKE_BINARY_DIR}/layer-include/${target}-${scope})
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
