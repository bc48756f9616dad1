# dc_module(NAME <lib> DIRS <folders...> [DEPS <libs...>] [PRIVATE_DEPS <libs...>]
#           [EXCLUDE <files...>] [TEST_DEPS <libs...>])
# One static library per layer from the sources of its folders, and, when the
# folders hold *_test.cpp files, one test program for them. DEPS are part of
# the layer's interface; PRIVATE_DEPS only of its implementation (their
# headers stay out of the users' reach, their libraries are still linked).
function(dc_module)
  cmake_parse_arguments(M "" "NAME" "DIRS;DEPS;PRIVATE_DEPS;EXCLUDE;TEST_DEPS" ${ARGN})
  set(_sources)
  set(_tests)
  foreach(_dir ${M_DIRS})
    file(GLOB _found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp")
    foreach(_file ${_found})
      get_filename_component(_base "${_file}" NAME)
      if(_base IN_LIST M_EXCLUDE)
        continue()
      elseif(_base MATCHES "_test\\.cpp$")
        list(APPEND _tests "${_file}")
      else()
        list(APPEND _sources "${_file}")
      endif()
    endforeach()
  endforeach()
  if(_sources)
    add_library(${M_NAME} STATIC ${_sources})
    target_include_directories(${M_NAME} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/include")
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/include")
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()
  if(DEPLOYCORE_TESTS AND _tests)
    dc_test_program(${M_NAME}_tests SOURCES ${_tests} DEPS ${M_NAME} ${M_TEST_DEPS})
  endif()
endfunction()

# dc_test_program(<name> SOURCES <files...> DEPS <libs...>): a GoogleTest program
# whose tests ctest runs one by one (under Wine for the cross build).
function(dc_test_program NAME)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${NAME} ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${T_DEPS} dc_platform_testing GTest::gtest_main)
  target_compile_definitions(${NAME} PRIVATE DEPLOYCORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
endfunction()
