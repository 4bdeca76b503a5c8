# Writes OUT, the README as it is installed: the part of IN above the line that marks where the
# developers' part begins, with the links to docs/ pointing beside it, where those notes are installed.
file(READ ${IN} text)
string(FIND "${text}" "<!-- installed README ends here -->" cut)
if(cut LESS 0)
  message(FATAL_ERROR "${IN} has no line that ends the installed README")
endif()
string(SUBSTRING "${text}" 0 ${cut} text)
string(REPLACE "](docs/" "](" text "${text}")
string(REPLACE "`docs/" "`" text "${text}")
file(WRITE ${OUT} "${text}")
