# Runs the header tool (Engine/Programs/HeaderTool) for a module at build time.
#
# ostrel_generate_reflection(TARGET <target> MODULE <ModuleName> MODULE_DIR <dir of Source/<ModuleName>>
#                            HEADERS <absolute header paths>...)
#
# Writes <Stem>.generated.h for every header and <ModuleName>.gen.cpp into
# ${CMAKE_CURRENT_BINARY_DIR}/Generated/<ModuleName>/, adds that folder to the target's (public) include path and the
# registration source to its sources. The tool runs again when a header or the tool itself changes; generated files
# whose contents stay the same keep their time stamps, so only what changed recompiles. Call it in the directory
# that defines the target.
function(ostrel_generate_reflection)
	cmake_parse_arguments(ARG "" "TARGET;MODULE;MODULE_DIR" "HEADERS" ${ARGN})
	if(NOT ARG_TARGET OR NOT ARG_MODULE OR NOT ARG_MODULE_DIR OR NOT ARG_HEADERS)
		message(FATAL_ERROR "ostrel_generate_reflection needs TARGET, MODULE, MODULE_DIR and HEADERS")
	endif()
	if(ARG_UNPARSED_ARGUMENTS)
		message(FATAL_ERROR "ostrel_generate_reflection: unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
	endif()
	if(NOT TARGET OstrelHeaderTool)
		message(FATAL_ERROR "ostrel_generate_reflection: the OstrelHeaderTool target does not exist (Engine/Programs/HeaderTool)")
	endif()

	set(_output_dir ${CMAKE_CURRENT_BINARY_DIR}/Generated/${ARG_MODULE})
	set(_source ${_output_dir}/${ARG_MODULE}.gen.cpp)
	set(_stamp ${_output_dir}/${ARG_MODULE}.stamp)
	set(_headers "")
	set(_generated_headers "")
	foreach(_header IN LISTS ARG_HEADERS)
		get_filename_component(_absolute ${_header} ABSOLUTE)
		get_filename_component(_stem ${_absolute} NAME_WE)
		list(APPEND _headers ${_absolute})
		list(APPEND _generated_headers ${_output_dir}/${_stem}.generated.h)
	endforeach()

	# The stamp is the command's output and is rewritten on every run; the generated files are byproducts that the
	# tool only rewrites when their contents change, so their dependents rebuild only then.
	add_custom_command(
		OUTPUT ${_stamp}
		BYPRODUCTS ${_source} ${_generated_headers}
		COMMAND OstrelHeaderTool --module ${ARG_MODULE} --module-dir ${ARG_MODULE_DIR} --output ${_output_dir} --stamp ${_stamp} ${_headers}
		DEPENDS ${_headers} OstrelHeaderTool
		COMMENT "Generating reflection code for ${ARG_MODULE}"
		VERBATIM)

	target_sources(${ARG_TARGET} PRIVATE ${_stamp} ${_source})
	target_include_directories(${ARG_TARGET} PUBLIC ${_output_dir})
endfunction()
