// Shared by the JSON sources (json_read.cpp, json_builtins.cpp): the map
// building step of "json_decode".
#pragma once

struct json_object;

// Under "DsMutex": a new map of the object's members (nested objects and
// arrays become marked maps and lists, which take their slots first); its
// handle, or -1 when a table cannot grow.
int JsonMapFromTree(json_object* json);
