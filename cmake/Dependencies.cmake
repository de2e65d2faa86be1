# Libraries from Debian's packages (scripts/deps.sh installs them).
find_package(pugixml REQUIRED)
find_package(Threads REQUIRED)
if(GW_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GW_BENCH)
  find_package(benchmark REQUIRED)
endif()
