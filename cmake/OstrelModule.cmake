# Helpers that play the role of the engine's build tool for the stand-in modules, the plug-in,
# the tests and the benchmarks.

# ostrel_add_engine_module(<Name> [DEPENDS <modules>...] [SYSTEM_LIBS <libs>...])
# One stand-in module = one shared library of the same name, built from Private/**/*.cpp, with Public/
# as its include root and <NAME>_API as its export macro.
function(ostrel_add_engine_module NAME)
	cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS" ${ARGN})
	file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.cpp)
	add_library(${NAME} SHARED ${_sources})
	string(TOUPPER ${NAME} _upper)
	target_compile_definitions(${NAME} PUBLIC "${_upper}_API=__attribute__((visibility(\"default\")))")
	target_include_directories(${NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Public
		PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Private)
	target_link_libraries(${NAME} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_SYSTEM_LIBS})
endfunction()

# ostrel_add_test(<Name> SOURCES <files>... [LIBS <libs>...] [LABELS <labels>...])
# A GoogleTest executable whose tests CTest discovers one by one.
function(ostrel_add_test NAME)
	cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
	add_executable(${NAME} ${ARG_SOURCES})
	target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} OstrelTestSupport GTest::gtest GTest::gmock GTest::gtest_main)
	gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()

# ostrel_add_benchmark(<Name> SOURCES <files>... [LIBS <libs>...])
function(ostrel_add_benchmark NAME)
	cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
	add_executable(${NAME} ${ARG_SOURCES})
	target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

include(OstrelHeaderTool OPTIONAL)
