# Configures the host project in a fresh tree and compiles one core source
# and the generated string table: both need the paths of Lorvane's own tree,
# not of the project above it.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${HOST} -B ${WORK} -G Ninja -DLORVANE_DIR=${LORVANE_DIR} -DLORVANE_TESTS=OFF
          -DCMAKE_BUILD_TYPE=Debug
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the host project failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${WORK} --target
          lorvane/generated/string_table_data.cpp
          lorvane/CMakeFiles/lorvane_core.dir/raster/ex_utils.cpp.o
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building inside the host project failed")
endif()
file(REMOVE_RECURSE ${WORK})
