# Writes OUTPUT, a Qt resource list of every picture under FOLDER, each under
# "/images/<family>/<name>.png".
file(GLOB_RECURSE pictures RELATIVE ${FOLDER} ${FOLDER}/*.png)
list(SORT pictures)
set(text "<RCC>\n  <qresource prefix=\"/images\">\n")
foreach(picture ${pictures})
  string(APPEND text "    <file alias=\"${picture}\">${FOLDER}/${picture}</file>\n")
endforeach()
string(APPEND text "  </qresource>\n</RCC>\n")
file(WRITE ${OUTPUT} "${text}")
