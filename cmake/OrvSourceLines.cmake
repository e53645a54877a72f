# The lines of the sources (relative to ROOT) that match the pattern, one
# "  source: line" each, into the variable out.
function(orv_source_lines out root pattern)
  set(found "")
  foreach(source IN LISTS ARGN)
    file(STRINGS ${root}/${source} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND found "  ${source}: ${line}\n")
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
