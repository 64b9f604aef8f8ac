# The shared editing traces sit beside the checkout, or beside the folder of work trees; the
# benchmarks and tools that replay them read WF_EDITING_TRACE_DIR (which may not exist: their
# runs are then skipped).
set(WF_EDITING_TRACE_DIR ${PROJECT_SOURCE_DIR}/../shared/data/editing-traces)
if(NOT EXISTS ${WF_EDITING_TRACE_DIR})
  set(WF_EDITING_TRACE_DIR ${PROJECT_SOURCE_DIR}/../../shared/data/editing-traces)
endif()
