# The allowed dependencies between the project's targets (shared/ARCHITECTURE.md, "The pieces").
#
# Every target named mirvo_* or mirvo-* must have a rule here. A rule lists what the target may link directly
# (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES): other targets by name, or a prefix ending in '*' ("Qt6::*").
# A rule of just "*" allows anything (app/, tools/, bench/). Anything not listed is forbidden, test-only
# libraries included, and mirvo_check_dependency_rules() fails the configure step naming the target and the
# dependency. A rule may name a target that does not exist (yet); only the targets that exist are checked.
#
#   include(DependencyRules)
#   ...every add_subdirectory...
#   mirvo_check_dependency_rules()

set(MIRVO_DEPENDENCY_RULES_FILE ${CMAKE_CURRENT_LIST_FILE})

# mirvo_allow(<target> [<dependency or prefix*> ...])
function(mirvo_allow target)
  set_property(GLOBAL PROPERTY MIRVO_RULE_${target} "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY MIRVO_RULE_TARGETS ${target})
endfunction()

# ---- common/: what client and server share
mirvo_allow(mirvo_cipher OpenSSL::Crypto)
mirvo_allow(mirvo_msgcode)
mirvo_allow(mirvo_fair PkgConfig::SODIUM)
# The chip decoder reads amounts straight from JSON values.
mirvo_allow(mirvo_chips nlohmann_json::nlohmann_json)

# ---- protocol/: the packet codec; packets carry JSON payloads.
mirvo_allow(mirvo_protocol nlohmann_json::nlohmann_json)

# ---- client/platform/: the seam, its Socket.IO client, its backends and fakes
mirvo_allow(mirvo_platform nlohmann_json::nlohmann_json)
mirvo_allow(mirvo_socketio mirvo_platform mirvo_protocol)
mirvo_allow(mirvo_platform_sim mirvo_platform)
# The settings store is SQLite (see "Data"); secrets go to the desktop keychain.
mirvo_allow(mirvo_platform_qt mirvo_platform mirvo_socketio Qt6::* SQLite::SQLite3 Qt6Keychain::Qt6Keychain)
mirvo_allow(mirvo_platform_testing mirvo_platform)
mirvo_allow(mirvo_socketio_testing mirvo_socketio mirvo_protocol)
# tests/layoutcheck: the layout check, and its variant with the desktop renderer's fonts.
mirvo_allow(mirvo_layoutcheck mirvo_platform)
mirvo_allow(mirvo_layoutcheck_qt mirvo_layoutcheck mirvo_platform_qt)
# tests/: the real server as a child process.
mirvo_allow(mirvo_test_server_harness mirvo_cipher Qt6::* nlohmann_json::nlohmann_json GTest::*)

# ---- client/: the layers. The shared vocabulary of common/ (chip amounts, message codes) is open to every
# layer above core; the cipher is core's alone.
set(common_vocabulary mirvo_chips mirvo_msgcode)
mirvo_allow(mirvo_core mirvo_platform mirvo_chips mirvo_cipher mirvo_msgcode)
# The model reads records with the seam's lenient JSON readers (mirvo/platform/Json.h).
mirvo_allow(mirvo_model mirvo_core mirvo_platform mirvo_protocol ${common_vocabulary} mirvo_fair nlohmann_json::nlohmann_json)
# mirvo_socketio is the platform's Socket.IO client (client/platform/socketio).
mirvo_allow(mirvo_net mirvo_core mirvo_model mirvo_platform mirvo_socketio ${common_vocabulary} mirvo_fair)
mirvo_allow(mirvo_table mirvo_core mirvo_model mirvo_net mirvo_platform ${common_vocabulary} mirvo_fair)
mirvo_allow(mirvo_lobby mirvo_core mirvo_net mirvo_table mirvo_platform ${common_vocabulary})
mirvo_allow(mirvo_signin mirvo_core mirvo_net mirvo_lobby mirvo_platform ${common_vocabulary})
mirvo_allow(mirvo_services mirvo_core mirvo_platform ${common_vocabulary})

# ---- server/
# The engine's table records are JSON (they go to the wire as they are); no other dependency.
mirvo_allow(mirvo_engine nlohmann_json::nlohmann_json)
set(server_deps mirvo_engine mirvo_protocol mirvo_cipher mirvo_msgcode mirvo_chips mirvo_fair Qt6::Core Qt6::Network
    Qt6::HttpServer Qt6::WebSockets SQLite::SQLite3 PkgConfig::SODIUM nlohmann_json::nlohmann_json Boost::headers)
mirvo_allow(mirvo_server_lib ${server_deps})
mirvo_allow(mirvo-server mirvo_server_lib ${server_deps})

# ---- app/, tools/, bench/: anything
foreach(target mirvo_client_app mirvo_embedded_server mirvo-teenpatti mirvo-bot mirvo-assetgen mirvo_engine_bench
               mirvo-icongen)
  mirvo_allow(${target} *)
endforeach()

# The targets of the directory `dir` and of every directory below it.
function(_mirvo_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    _mirvo_collect_targets(${child} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The direct dependencies of `target` as names: $<LINK_ONLY:x> (a PRIVATE link of a static library) is x, and
# the "::@(directory)" ... "::@" markers CMake puts around links made from another directory are dropped.
function(_mirvo_direct_dependencies target out)
  get_target_property(type ${target} TYPE)
  set(items)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(linked)
      list(APPEND items ${linked})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND items ${interface})
  endif()
  set(deps)
  foreach(item ${items})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT item STREQUAL "" AND NOT item MATCHES "^::@")
      list(APPEND deps "${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES deps)
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# True in `out` when `dep` matches one of the rule's entries.
function(_mirvo_rule_allows rule dep out)
  foreach(entry ${rule})
    if(entry STREQUAL "*" OR entry STREQUAL dep)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(entry MATCHES "^(.*)\\*$")
      string(LENGTH "${CMAKE_MATCH_1}" n)
      string(SUBSTRING "${dep}" 0 ${n} head)
      if(head STREQUAL CMAKE_MATCH_1)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Checks every mirvo_* / mirvo-* library and executable against its rule; fails the configure step with the
# list of forbidden edges.
function(mirvo_check_dependency_rules)
  _mirvo_collect_targets(${CMAKE_SOURCE_DIR} targets)
  get_property(ruled GLOBAL PROPERTY MIRVO_RULE_TARGETS)
  set(problems)
  foreach(target ${targets})
    if(NOT target MATCHES "^mirvo[-_]")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    if(NOT target IN_LIST ruled)
      list(APPEND problems "  ${target} has no rule: add mirvo_allow(${target} ...)")
      continue()
    endif()
    get_property(rule GLOBAL PROPERTY MIRVO_RULE_${target})
    _mirvo_direct_dependencies(${target} deps)
    foreach(dep ${deps})
      _mirvo_rule_allows("${rule}" "${dep}" ok)
      if(NOT ok)
        list(APPEND problems "  ${target} may not depend on ${dep}")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Forbidden dependencies (the rules are in ${MIRVO_DEPENDENCY_RULES_FILE}):\n${text}")
  endif()
endfunction()
