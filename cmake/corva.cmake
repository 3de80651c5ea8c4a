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
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
  if(ARG_DEPS)
    if(srcs)
      target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
  endif()
endfunction()

# corva_bind_library(NAME DIR DEPS ...): a library of the script bindings (*_bind.cpp) under
# DIR, which corva_library leaves out of the classes' own library.
function(corva_bind_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_bind.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
