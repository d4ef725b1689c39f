# Strips every program file and DLL of the staged installation, keeping
# their debugging information apart for crash analysis: each file's
# symbols go to <file>.debug (linked from the file, so a debugger given the
# symbols folder finds them) and all of them into one archive beside the
# installer. Run by the installer target:
#   cmake -DSTAGE=dir -DSYMBOLS=dir -DARCHIVE=file.zip -DOBJCOPY=… -DSTRIP=… -P StripStage.cmake
file(REMOVE_RECURSE ${SYMBOLS})
file(GLOB_RECURSE binaries LIST_DIRECTORIES false RELATIVE ${STAGE}
     ${STAGE}/*.dll ${STAGE}/*.exe ${STAGE}/*.com)
foreach(binary ${binaries})
  set(in ${STAGE}/${binary})
  set(debug ${SYMBOLS}/${binary}.debug)
  get_filename_component(folder ${debug} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${in} ${debug} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy could not keep the symbols of ${binary}")
  endif()
  execute_process(COMMAND ${STRIP} --strip-debug --strip-unneeded ${in} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed on ${binary}")
  endif()
  execute_process(COMMAND ${OBJCOPY} --add-gnu-debuglink=${debug} ${in}
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy could not link ${binary} to its symbols")
  endif()
endforeach()
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip .
                WORKING_DIRECTORY ${SYMBOLS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the symbols archive ${ARCHIVE} could not be written")
endif()
