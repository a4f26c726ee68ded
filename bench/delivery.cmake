# zor-cli sync of a 1,000,000-point run into a PostgreSQL server of its own against psql's \copy of the same
# rows from CSV into the same table.
if(TARGET zor_delivery AND TARGET zor-cli)
  find_package(SQLite3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
  add_executable(delivery_bench ${CMAKE_CURRENT_LIST_DIR}/DeliveryBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h
                                ${CMAKE_CURRENT_LIST_DIR}/RunProgram.h)
  target_include_directories(delivery_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/record/delivery)
  target_link_libraries(delivery_bench PRIVATE zor_journal PkgConfig::LIBPQ SQLite::SQLite3 benchmark::benchmark)
  target_compile_definitions(delivery_bench PRIVATE ZOR_CLI_PROGRAM="$<TARGET_FILE:zor-cli>")
  add_dependencies(delivery_bench zor-cli)
endif()
