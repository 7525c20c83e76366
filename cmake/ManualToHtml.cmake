# Turns docs/manual.md into a standalone HTML page: cmark when it is installed, otherwise the
# Markdown text itself, preformatted, which still reads well.
# Arguments: -DMARKDOWN=<source> -DHTML=<output> [-DCMARK=<cmark program>]
file(READ "${MARKDOWN}" markdown)

if(CMARK AND EXISTS "${CMARK}")
    execute_process(COMMAND "${CMARK}" "${MARKDOWN}" OUTPUT_VARIABLE body RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmark failed on ${MARKDOWN}")
    endif()
else()
    string(REPLACE "&" "&amp;" body "${markdown}")
    string(REPLACE "<" "&lt;" body "${body}")
    string(REPLACE ">" "&gt;" body "${body}")
    set(body "<pre>${body}</pre>")
endif()

file(WRITE "${HTML}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>Hoopvane User Manual</title>
<style>
body { background: #151515; color: #d0d0d0; font-family: sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }
h1, h2, h3 { color: #ff8800; }
a { color: #ffaa33; }
code, pre { background: #1e1e1e; padding: 0.1em 0.3em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #353535; padding: 0.3em 0.6em; text-align: left; }
</style>
</head>
<body>
${body}
</body>
</html>
")
