# libmodbus serves only as the client to compare with; without it the benchmark measures
# our master alone.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT TARGET PkgConfig::LIBMODBUS)
  pkg_check_modules(LIBMODBUS QUIET IMPORTED_TARGET libmodbus)
endif()
if(LIBMODBUS_FOUND)
  target_link_libraries(${name} PRIVATE PkgConfig::LIBMODBUS)
  target_compile_definitions(${name} PRIVATE QUENVAR_WITH_LIBMODBUS)
else()
  message(STATUS "libmodbus not found: modbus_throughput is built without the comparison")
endif()
