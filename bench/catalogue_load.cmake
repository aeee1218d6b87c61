find_package(benchmark REQUIRED)
target_link_libraries(${name} PRIVATE benchmark::benchmark)
