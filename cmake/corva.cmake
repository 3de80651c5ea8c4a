# A library's headers are reached through an include root of its own under the build tree,
# holding only its folders (symbolic links into the sources): a target sees the folders of
# the libraries it links and no others, so an include of a library it does not use fails.
function(corva_include_root name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(d ${ARGN})
    get_filename_component(parent ${root}/${d} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${d})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${d} ${root}/${d} SYMBOLIC)
    endif()
  endforeach()
  set(CORVA_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

# corva_library(NAME DIR [DIRS MORE...] [EXCLUDE SUBDIR...] DEPS ...): a library of every
# .cpp under DIR and the DIRS (recursive), leaving out the sub-folders that are libraries of
# their own and the engine's script bindings (*_bind.cpp, which need lua and live in a
# library of their own).
function(corva_library name dir)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d ${dir} ${ARG_DIRS})
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${sub}/")
  endforeach()
  if(dir MATCHES "^engine/")
    list(FILTER srcs EXCLUDE REGEX "_bind\\.cpp$")
  endif()
  corva_include_root(${name} ${dir} ${ARG_DIRS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CORVA_INCLUDE_ROOT})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CORVA_INCLUDE_ROOT})
  endif()
  if(ARG_DEPS)
    if(srcs)
      target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
  endif()
endfunction()

# corva_tests(DIR DEPS ...): one GoogleTest executable of every .cpp under tests/DIR,
# labelled with the folder name so `ctest -L core` picks a subsystem.
function(corva_tests dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${dir}/${sub}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" flat ${dir})
  set(exe test_${flat})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${exe} PRIVATE
    CORVA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    CORVA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  get_filename_component(label ${dir} NAME)
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
