# The client core: session record, stored-setting keys, start-up and screens, web-service client and account
# data, alerts, countdowns, language tables. No Qt here.
file(GLOB MIRVO_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
add_library(mirvo_core STATIC ${MIRVO_CORE_SOURCES})
target_include_directories(mirvo_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(mirvo_core PUBLIC mirvo_platform mirvo_cipher mirvo_msgcode mirvo_chips)
