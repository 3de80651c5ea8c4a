# Packs the demo: stage the scripts, the compiled message descriptions and the bundles,
# then make the packages and "zip.json". Run by demo/CMakeLists.txt.
foreach(var SOURCE STAGE OUT PROTOC CONTENT_PACK PACKAGES)
  if(NOT ${var})
    message(FATAL_ERROR "pack.cmake: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo: ${ARGN} failed (${rc}):\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Lua/Demo ${STAGE}/AssetBundle ${STAGE}/Data)
file(COPY ${SOURCE}/lua/ DESTINATION ${STAGE}/Lua)
file(COPY ${SOURCE}/data/ DESTINATION ${STAGE}/Data)
run(${PROTOC} --proto_path=${SOURCE}/proto --descriptor_set_out=${STAGE}/Lua/Demo/demo.pb demo.proto)
run(${CONTENT_PACK} ${SOURCE}/assets ${STAGE}/AssetBundle)

# The old packages go first, so a smaller content leaves no stale package behind.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
run(${PACKAGES} ${STAGE} ${OUT}/)
