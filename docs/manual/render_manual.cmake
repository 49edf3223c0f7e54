# Turns one Markdown manual into a page a browser opens from disk:
#   cmake -DMARKDOWN=<markdown_py> -DIN=manual.md -DOUT=manual.html -DLANG=en -P render_manual.cmake
# The page's title is the Markdown's first heading; the style is inline, so the
# page needs nothing but its images folder beside it.
execute_process(COMMAND ${MARKDOWN} -x toc -x tables -o html -e utf-8 ${IN}
                OUTPUT_VARIABLE body RESULT_VARIABLE status ERROR_VARIABLE problem)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot render ${IN}: ${problem}")
endif()
file(READ ${IN} text)
string(REGEX MATCH "^# [^\n]*" heading "${text}")
string(REGEX REPLACE "^# " "" title "${heading}")
file(WRITE ${OUT} "<!DOCTYPE html>
<html lang=\"${LANG}\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { font-family: sans-serif; line-height: 1.5; max-width: 52em; margin: 1em auto; padding: 0 1em; color: #222; }
img { max-width: 100%; border: 1px solid #ccc; }
code { background: #f3f3f3; padding: 0 0.2em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
.toc { background: #f7f7f7; padding: 0.2em 1em; }
</style>
</head>
<body>
${body}
</body>
</html>
")
