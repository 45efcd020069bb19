# Reproducible builds: two builds of one commit give the same bytes, wherever
# and whenever they run.
#
# The one time in an executable is the PE header's TimeDateStamp (and the
# CheckSum over it). The linker takes it from SOURCE_DATE_EPOCH, so every link
# runs with that variable set: to the caller's SOURCE_DATE_EPOCH when given,
# else to the time of the source tree's commit, else (a tree that is not a git
# checkout) to 0.

function(quenlet_source_date_epoch result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(origin "SOURCE_DATE_EPOCH")
  else()
    set(epoch 0)
    set(origin "no SOURCE_DATE_EPOCH and no git commit")
    find_package(Git QUIET)
    if(GIT_FOUND)
      # Only the tree's own repository counts, not one it happens to lie in.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --absolute-git-dir
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_dirs
                      RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REPLACE "\n" ";" git_dirs "${git_dirs}")
      file(REAL_PATH "${CMAKE_SOURCE_DIR}" source)
      if(NOT failed AND git_dirs MATCHES ";")
        list(GET git_dirs 0 top)
      endif()
      if(NOT failed AND top STREQUAL source)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                        OUTPUT_VARIABLE commit_time RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT failed AND commit_time)
          set(epoch ${commit_time})
          set(origin "the commit's time")
        endif()
        # A new commit or checkout configures again, so the stamp follows it.
        list(GET git_dirs 1 git_dir)
        foreach(file HEAD logs/HEAD)
          if(EXISTS ${git_dir}/${file})
            set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/${file})
          endif()
        endforeach()
      endif()
    endif()
  endif()
  # The PE field holds 32 bits; anything else would be cut silently.
  if(NOT epoch MATCHES "^[0-9]+$" OR epoch GREATER 4294967295)
    message(FATAL_ERROR "The build time (${origin}) is \"${epoch}\": it must be a number of seconds "
                        "since 1970 below 2^32")
  endif()
  message(STATUS "Build time stamp: ${epoch} (${origin})")
  set(${result} ${epoch} PARENT_SCOPE)
endfunction()

quenlet_source_date_epoch(epoch)
# In the cache too, for scripts/release.sh: its archives carry the same time.
set(QUENLET_SOURCE_DATE_EPOCH ${epoch} CACHE INTERNAL "The build's time stamp, seconds since 1970")
if(WIN32)
  set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QUENLET_SOURCE_DATE_EPOCH})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_C_LINKER_LAUNCHER})
endif()
# No build folder in a released binary: __FILE__ and any debug information name
# sources relative to the tree.
add_compile_options($<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>)
