# CTest starts the longest tests first when it knows how long each took: it keeps that in
# Testing/Temporary/CTestCostData.txt after every run. A fresh build tree has no such file, so
# on two cores the long tests would start in name order and run last, one core idle beside
# them. A fresh tree gets the times measured once (scripts/ci-time, two cores); from then on
# ctest keeps its own. Tests missing from the file still run, in their usual order.
#   Refresh: copy build/<preset>/Testing/Temporary/CTestCostData.txt after a full run here.
if(VELUNOR_TSAN)
  set(velunor_costs ${CMAKE_CURRENT_LIST_DIR}/test-costs/tsan.txt)
elseif(VELUNOR_SANITIZE)
  set(velunor_costs ${CMAKE_CURRENT_LIST_DIR}/test-costs/debug.txt)
else()
  set(velunor_costs "")
endif()
set(velunor_cost_data ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
if(velunor_costs AND EXISTS ${velunor_costs} AND NOT EXISTS ${velunor_cost_data})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/Testing/Temporary)
  file(COPY_FILE ${velunor_costs} ${velunor_cost_data})
endif()
