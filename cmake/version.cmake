# Quarrend's version has one home: the newest entry of debian/changelog, which Debian's tools read
# for the package. The version resource's FileVersion is made from it ("1.0.0.130" becomes
# "1, 0, 0, 130"), so the banner, the package and `cmake --install`'s changelog always agree.
set(QUARREND_CHANGELOG ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARREND_CHANGELOG})
file(STRINGS ${QUARREND_CHANGELOG} newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^quarrend \\(([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)\\) ")
  message(FATAL_ERROR "The newest entry of ${QUARREND_CHANGELOG} names no version of four numbers: ${newest_entry}")
endif()
set(QUARREND_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
set(QUARREND_FILE_VERSION "${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}")
