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

# ostrel_read_build_cs(<Build.cs file> <public variable> <private variable>)
# Reads the module names of a module's PublicDependencyModuleNames and PrivateDependencyModuleNames lists, as the
# engine's build tool does, and stops the configuration on a module the stand-in does not provide or on a dependency
# list it cannot read.
function(ostrel_read_build_cs FILE PUBLIC_VAR PRIVATE_VAR)
	file(READ ${FILE} _text)
	string(REGEX MATCHALL "[A-Za-z]*DependencyModuleNames[^A-Za-z]" _mentions "${_text}")
	string(REGEX MATCHALL "(Public|Private)DependencyModuleNames\\.AddRange\\([^)]*\\)" _blocks "${_text}")
	list(LENGTH _mentions _mention_count)
	list(LENGTH _blocks _block_count)
	if(NOT _mention_count EQUAL _block_count)
		message(FATAL_ERROR "${FILE}: cannot read its dependencies; only PublicDependencyModuleNames.AddRange(...) and "
			"PrivateDependencyModuleNames.AddRange(...) are understood")
	endif()
	foreach(_kind Public Private)
		set(_names "")
		foreach(_block IN LISTS _blocks)
			if(_block MATCHES "^${_kind}")
				string(REGEX MATCHALL "\"[A-Za-z]+\"" _quoted "${_block}")
				string(REPLACE "\"" "" _quoted "${_quoted}")
				list(APPEND _names ${_quoted})
			endif()
		endforeach()
		foreach(_name IN LISTS _names)
			if(NOT _name IN_LIST OSTREL_ENGINE_MODULES)
				string(REPLACE ";" ", " _provided "${OSTREL_ENGINE_MODULES}")
				message(FATAL_ERROR "${FILE} lists the ${_kind} dependency ${_name}, which the engine stand-in does "
					"not provide (it provides ${_provided})")
			endif()
		endforeach()
		set(_${_kind} ${_names})
	endforeach()
	set(${PUBLIC_VAR} ${_Public} PARENT_SCOPE)
	set(${PRIVATE_VAR} ${_Private} PARENT_SCOPE)
endfunction()

include(OstrelHeaderTool)
