# Configures a project that holds only the check of QOR_SERVER_BASE, once per value, each time in
# a fresh scratch build folder, and compares the outcome and the message with the expected ones.
# Usage: cmake -DGENERATOR=Ninja -DSCRATCH_DIR=folder -P server_base_test.cmake
set(project_dir ${CMAKE_CURRENT_LIST_DIR}/server_base_project)
set(only "give only https://HOST or https://HOST:PORT")
set(failures 0)
set(case_number 0)

# Messages are compared with their white space folded, as CMake wraps them.
function(folded text result)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(check_case value expected_message)
  math(EXPR number "${case_number} + 1")
  set(case_number ${number} PARENT_SCOPE)
  set(build_dir ${SCRATCH_DIR}/case_${number})
  file(REMOVE_RECURSE ${build_dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${project_dir} -B ${build_dir}
                          -DQOR_SERVER_BASE=${value}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  folded("${errors}" errors)
  if(expected_message STREQUAL "")
    set(passed FALSE)
    if(status EQUAL 0)
      set(passed TRUE)
    endif()
    set(expected "accepted")
  else()
    folded("${expected_message}" expected_message)
    string(FIND "${errors}" "${expected_message}" found)
    set(passed FALSE)
    if(NOT status EQUAL 0 AND found GREATER_EQUAL 0)
      set(passed TRUE)
    endif()
    set(expected "refused with: ${expected_message}")
  endif()
  if(passed)
    message(STATUS "ok: '${value}' ${expected}")
  else()
    message(STATUS "FAILED: '${value}' should be ${expected}; configure ended with ${status}: ${errors}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  endif()
endfunction()

check_case("https://downloads.qor.example" "")
check_case("https://localhost:8443" "")
check_case("https://127.0.0.1:1" "")
check_case("https://host/some/path"
           "QOR_SERVER_BASE carries the path '/some/path' after the host; ${only} (got 'https://host/some/path')")
check_case("https://localhost:8443/download"
           "QOR_SERVER_BASE carries the path '/download' after the host; ${only} (got 'https://localhost:8443/download')")
check_case("https://host?channel=beta"
           "QOR_SERVER_BASE carries the query '?channel=beta' after the host; ${only} (got 'https://host?channel=beta')")
check_case("https://host#top"
           "QOR_SERVER_BASE carries the fragment '#top' after the host; ${only} (got 'https://host#top')")
check_case("https://host/" "QOR_SERVER_BASE must not end with '/' (got 'https://host/')")
check_case("https://localhost:8443/" "QOR_SERVER_BASE must not end with '/' (got 'https://localhost:8443/')")
check_case("http://host" "QOR_SERVER_BASE must start with https:// (got 'http://host')")
check_case("https://" "QOR_SERVER_BASE names no host after https:// (got 'https://')")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${case_number} cases failed")
endif()
