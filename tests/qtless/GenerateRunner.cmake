# cmake -DSOURCE=Suite.cpp -DOUTPUT=Suite.moc -P GenerateRunner.cmake
cmake_minimum_required(VERSION 3.25)
# Writes what moc and QTEST_MAIN give a QtTest suite, for a build without Qt: the test
# functions of the class, read from its "private slots:" section as moc reads them, and main().
file(READ "${SOURCE}" text)
string(REGEX MATCH "class[ \t\n]+([A-Za-z_0-9]+)[ \t\n]*:[ \t\n]*public[ \t\n]+QObject" found "${text}")
if(NOT found)
  message(FATAL_ERROR "${SOURCE}: no class derived from QObject")
endif()
set(class "${CMAKE_MATCH_1}")

# From the slots on, drop comments and string literals, then every balanced pair of braces from
# the inside out (inline bodies); the class's own closing brace is then the first one left.
string(FIND "${text}" "private slots:" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${SOURCE}: no 'private slots:' section")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
string(REPLACE ";" "@" text "${text}")
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)*'" "''" text "${text}")
set(previous "")
while(NOT text STREQUAL previous)
  set(previous "${text}")
  string(REGEX REPLACE "{[^{}]*}" "@" text "${text}")
endwhile()
string(REGEX REPLACE "}.*" "" text "${text}")
string(REGEX REPLACE "^private slots:" "" text "${text}")
string(REGEX REPLACE "(public|protected|private|signals)[ \t]*(slots)?[ \t]*:.*" "" text "${text}")
string(REGEX MATCHALL "void[ \t\n]+[A-Za-z_0-9]+[ \t\n]*\\([ \t\n]*\\)" declarations "${text}")

set(special initTestCase cleanupTestCase init cleanup)
set(names "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "void[ \t\n]+([A-Za-z_0-9]+).*" "\\1" name "${declaration}")
  list(APPEND names ${name})
endforeach()

set(body "")
foreach(name IN LISTS names)
  if(name IN_LIST special)
    string(APPEND body "  suite.${name} = [&] { test.${name}(); };\n")
  elseif(NOT name MATCHES "_data$")
    if("${name}_data" IN_LIST names)
      string(APPEND body "  suite.add({\"${name}\", [&] { test.${name}(); }, [&] { test.${name}_data(); }});\n")
    else()
      string(APPEND body "  suite.add({\"${name}\", [&] { test.${name}(); }, {}});\n")
    endif()
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${SOURCE} by GenerateRunner.cmake: the suite's test functions and main().
struct QtLessRunner {
  static int run(int argc, char** argv) {
  ${class} test;
  QTest::Suite suite(\"${class}\", argc, argv);
${body}  return suite.exec();
  }
};

int main(int argc, char** argv) { return QtLessRunner::run(argc, argv); }
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
