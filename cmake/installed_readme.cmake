# Writes OUT, the README as it is installed: the part of IN above the line that marks where the
# developers' part begins, less the parts for developers marked within it, with the links to docs/
# pointing beside it, where those notes are installed.
file(READ ${IN} text)
string(FIND "${text}" "<!-- installed README ends here -->" cut)
if(cut LESS 0)
  message(FATAL_ERROR "${IN} has no line that ends the installed README")
endif()
string(SUBSTRING "${text}" 0 ${cut} text)
# Each part for developers above it, between its two marker lines, is left out too.
string(REGEX REPLACE "<!-- not installed -->[^<]*<!-- installed again -->\n\n?" "" text "${text}")
if(text MATCHES "<!-- (not installed|installed again) -->")
  message(FATAL_ERROR "${IN} has a part for developers whose marker lines do not pair")
endif()
string(REPLACE "](docs/" "](" text "${text}")
string(REPLACE "`docs/" "`" text "${text}")
file(WRITE ${OUT} "${text}")
