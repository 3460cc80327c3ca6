# Runs both checkers on small made-up inputs: each must fail on a broken rule, naming the culprit, and pass
# once it is fixed. Usage: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DGENERATOR=<gen> -DCXX=<c++> -P ...

set(failures)
# expect(<what fails> <condition>...): notes `what` unless the condition holds.
macro(expect what)
  if(NOT (${ARGN}))
    list(APPEND failures "${what}")
  endif()
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")

# ---- Include rules on a made-up tree
set(tree "${WORK_DIR}/tree")
file(WRITE "${tree}/client/platform/qt/src/Window.cpp" "#include <QWidget>\n#include <QtCore/QObject>\n")
file(WRITE "${tree}/client/table/include/mirvo/table/Seat.h" "#pragma once\n")
file(WRITE "${tree}/client/core/src/Clean.cpp" "#include <vector>\n#include \"mirvo/table/Seat.h\"\n")
file(WRITE "${tree}/server/src/Clean.cpp" "#include <vector>\n#include \"mirvo/protocol/Codec.h\"\n")
file(WRITE "${tree}/server/CMakeLists.txt" "# talks to socket.io-client/ peers\n")

function(check_tree out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${SOURCE_DIR}/cmake/CheckSourceIncludes.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

check_tree(rc text)
expect("a clean tree fails the include check:\n${text}" rc EQUAL 0)

file(WRITE "${tree}/client/core/src/Bad.cpp" "#include <vector>\n  #  include <QString>\n")
file(WRITE "${tree}/client/net/include/mirvo/net/Bad.h" "#include <QtNetwork/QTcpSocket>\n")
file(WRITE "${tree}/server/src/Bad.cpp" "#include \"mirvo/table/Seat.h\"\n#include \"../../client/core/x.h\"\n")
file(WRITE "${tree}/server/lib/CMakeLists.txt" "target_include_directories(x PRIVATE ../../client/core/include)\n")
check_tree(rc text)
expect("the include check passes a tree that breaks every rule" NOT rc EQUAL 0)
foreach(culprit
    "client/core/src/Bad.cpp includes the Qt header <QString>"
    "client/net/include/mirvo/net/Bad.h includes the Qt header <QtNetwork/QTcpSocket>"
    "server/src/Bad.cpp includes \"mirvo/table/Seat.h\", which is client/table/include/mirvo/table/Seat.h"
    "server/src/Bad.cpp includes \"../../client/core/x.h\", a path into client/"
    "server/lib/CMakeLists.txt names a path into client/")
  string(FIND "${text}" "${culprit}" at)
  expect("the include check does not report: ${culprit}\n${text}" at GREATER -1)
endforeach()
foreach(innocent "Window.cpp" "Clean.cpp" "socket.io-client")
  string(FIND "${text}" "${innocent}" at)
  expect("the include check reports ${innocent}, which keeps the rules\n${text}" at EQUAL -1)
endforeach()

# ---- Dependency rules on a made-up graph with the real rules
# `links` are CMake lines run after the libraries exist; `sub_links` run in a subdirectory, which makes CMake
# mark them with ::@ directory markers.
function(configure_graph name links sub_links out_rc out_text)
  set(dir "${WORK_DIR}/${name}")
  file(WRITE "${dir}/empty.cpp" "")
  file(WRITE "${dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(graph LANGUAGES CXX)
include(${SOURCE_DIR}/cmake/DependencyRules.cmake)
foreach(t mirvo_core mirvo_platform mirvo_platform_testing mirvo_net mirvo_table mirvo_lobby mirvo_signin)
  add_library(\${t} STATIC empty.cpp)
endforeach()
add_library(GTest::gtest INTERFACE IMPORTED)
add_executable(mirvo-bot empty.cpp)
${links}
add_subdirectory(sub)
mirvo_check_dependency_rules()
")
  file(WRITE "${dir}/sub/CMakeLists.txt" "${sub_links}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

set(allowed "target_link_libraries(mirvo_signin PUBLIC mirvo_core mirvo_net PRIVATE mirvo_lobby)
target_link_libraries(mirvo_lobby PRIVATE mirvo_table)
target_link_libraries(mirvo_table PUBLIC mirvo_core mirvo_net mirvo_platform)
target_link_libraries(mirvo_platform_testing PUBLIC mirvo_platform)
target_link_libraries(mirvo-bot PRIVATE mirvo_signin mirvo_platform_testing GTest::gtest)")
configure_graph(allowed "${allowed}" "target_link_libraries(mirvo_net PUBLIC mirvo_core)" rc text)
expect("an allowed graph fails the dependency check:\n${text}" rc EQUAL 0)

configure_graph(forbidden "${allowed}
target_link_libraries(mirvo_signin PRIVATE mirvo_table)
target_link_libraries(mirvo_core INTERFACE GTest::gtest)
add_library(mirvo_widgets STATIC empty.cpp)"
  "target_link_libraries(mirvo_table PRIVATE mirvo_platform_testing)" rc text)
expect("the dependency check passes a graph with forbidden edges" NOT rc EQUAL 0)
foreach(culprit
    "mirvo_signin may not depend on mirvo_table"
    "mirvo_core may not depend on GTest::gtest"
    "mirvo_table may not depend on mirvo_platform_testing"
    "mirvo_widgets has no rule")
  string(FIND "${text}" "${culprit}" at)
  expect("the dependency check does not report: ${culprit}\n${text}" at GREATER -1)
endforeach()
foreach(innocent "mirvo_lobby may not" "mirvo-bot may not" "mirvo_net may not")
  string(FIND "${text}" "${innocent}" at)
  expect("the dependency check reports an allowed edge (${innocent})\n${text}" at EQUAL -1)
endforeach()

if(failures)
  list(JOIN failures "\n---\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "Both checkers catch broken rules and pass sound inputs")
