# karvex_module(NAME [DEPENDS lib...]): a static library from every .cpp in src/NAME.
# Include paths are relative to src/, so sources write #include "mesh/mesh.h".
function(karvex_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    add_library(karvex_${name} INTERFACE)
    target_include_directories(karvex_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(karvex_${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(karvex_${name} STATIC ${sources})
  target_include_directories(karvex_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(karvex_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# karvex_test_suite(NAME LIBS...): one test program per folder of tests/.
function(karvex_test_suite name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    KARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KARVEX_SHARED_DATA_DIR="${CMAKE_SOURCE_DIR}/../shared/data")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
endfunction()
