# The page in one file: cmake -DPAGE=folder -DMODULE=module.js -DOUTPUT=page.html -P this.
# Each <script src="NAME"> and <link rel="stylesheet" href="NAME"> of the page becomes an
# element holding that file's text; "rollvex.js" becomes the module with its .wasm inside.
file(READ ${PAGE}/index.html page)
string(REGEX MATCHALL "<script src=\"[a-z]+\\.js\"></script>" scripts "${page}")
foreach(element ${scripts})
    string(REGEX REPLACE "<script src=\"([a-z]+\\.js)\"></script>" "\\1" name "${element}")
    if(name STREQUAL "rollvex.js")
        file(READ ${MODULE} text)
    else()
        file(READ ${PAGE}/${name} text)
    endif()
    # A script's text must not end its element early.
    string(REPLACE "</script" "<\\/script" text "${text}")
    string(REPLACE "${element}" "<script>\n${text}</script>" page "${page}")
endforeach()
string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[a-z]+\\.css\">" styles "${page}")
foreach(element ${styles})
    string(REGEX REPLACE ".*href=\"([a-z]+\\.css)\">" "\\1" name "${element}")
    file(READ ${PAGE}/${name} text)
    string(REPLACE "${element}" "<style>\n${text}</style>" page "${page}")
endforeach()
file(WRITE ${OUTPUT}.partial "${page}")
file(RENAME ${OUTPUT}.partial ${OUTPUT})
