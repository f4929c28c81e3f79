# glyphgrid_releases(FILE): reads the list of releases (see the file's header) and sets, in the
# caller's scope, GLYPHGRID_RELEASES_XML, the AppStream <release> elements newest first, and
# GLYPHGRID_RELEASE_DATE, the date of project()'s version, empty if the list lacks it. A line
# that is not VERSION DATE NOTES stops the configuration.
function(glyphgrid_releases file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines ENCODING UTF-8)
    set(xml "")
    set(date "")
    set(d "[0-9]")
    foreach(line IN LISTS lines)
        if(line MATCHES "^#" OR line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^(${d}+(\\.${d}+)*) (${d}${d}${d}${d}-${d}${d}-${d}${d}) ([^ ].*)$")
            message(FATAL_ERROR "${file}: not VERSION YYYY-MM-DD NOTES: ${line}")
        endif()
        set(version ${CMAKE_MATCH_1})
        set(when ${CMAKE_MATCH_3})
        set(notes "${CMAKE_MATCH_4}")
        string(REPLACE "&" "&amp;" notes "${notes}")
        string(REPLACE "<" "&lt;" notes "${notes}")
        string(REPLACE ">" "&gt;" notes "${notes}")
        string(APPEND xml "    <release version=\"${version}\" date=\"${when}\">\n"
                          "      <description>\n"
                          "        <p>${notes}</p>\n"
                          "      </description>\n"
                          "    </release>\n")
        if(version STREQUAL PROJECT_VERSION)
            set(date ${when})
        endif()
    endforeach()
    string(REGEX REPLACE "\n$" "" xml "${xml}")
    set(GLYPHGRID_RELEASES_XML "${xml}" PARENT_SCOPE)
    set(GLYPHGRID_RELEASE_DATE "${date}" PARENT_SCOPE)
endfunction()
