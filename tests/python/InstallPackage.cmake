# pip installs the source tree into a virtual environment offline (Debian's setuptools and numpy), and
# cmake --install puts the package beside the library, where it finds the library without being told.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(READ ${SOURCE}/zor/__init__.py init)
string(REGEX MATCH "__version__ = \"([0-9.]+)\"" _ "${init}")
set(version ${CMAKE_MATCH_1})

# A copy of the tree, so that the build pip makes leaves the sources alone.
file(COPY ${SOURCE}/ DESTINATION ${DIR}/source PATTERN "__pycache__" EXCLUDE PATTERN "*.egg-info" EXCLUDE)
run(${PYTHON} -m venv --system-site-packages ${DIR}/venv)
run(${DIR}/venv/bin/pip install --no-build-isolation --no-index --quiet ${DIR}/source)
run(${CMAKE_COMMAND} -E env ZOR_LIBRARY=${LIBRARY} PYTHONPATH= ${DIR}/venv/bin/python -m zor --version)
if(NOT out MATCHES "^zor ${version} \\(libzor ")
  message(FATAL_ERROR "the venv's zor answered: ${out}")
endif()
run(${CMAKE_COMMAND} -E env --unset=ZOR_LIBRARY ${DIR}/venv/bin/python -c
    "import zor, pathlib\nprint(pathlib.Path(zor.__file__).parent.joinpath('py.typed').is_file())")
if(NOT out MATCHES "True")
  message(FATAL_ERROR "py.typed was not installed")
endif()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${DIR}/prefix)
file(GLOB_RECURSE init_files ${DIR}/prefix/*/python3/dist-packages/zor/__init__.py)
list(LENGTH init_files found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "the package was not installed beside the library: ${init_files}")
endif()
get_filename_component(package ${init_files} DIRECTORY)
get_filename_component(dist ${package} DIRECTORY)
run(${CMAKE_COMMAND} -E env --unset=ZOR_LIBRARY PYTHONPATH=${dist} ${PYTHON} -m zor --version)
if(NOT out MATCHES "^zor ${version} \\(libzor ${version}\\)")
  message(FATAL_ERROR "the installed zor answered: ${out}")
endif()
