# out: every target defined in dir and the folders below it.
function(ulvo_targets_under out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    ulvo_targets_under(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# One of the suite's shared libraries: a versioned file name whose SONAME the programs load
# (lib/ulvo/lib<name>.so.<major>), finding the others of the suite beside itself.
function(ulvo_suite_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN")
endfunction()
