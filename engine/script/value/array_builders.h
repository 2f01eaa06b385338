// Small builders for builtins that return arrays. Main thread only.
#pragma once

struct RValue;
class RefDynamicArrayOfRValue;

// Makes result a new array of count numbers (the doubles that follow).
void CreateArray(RValue* result, int count, ...);
// Makes result a new array of count elements, each given as a double and a
// text (const char*): a copy of the text when it is not null, else the number.
void CreateArrayValOrString(RValue* result, int count, ...);
// Lengthens the array by one and stores a copy of value (the copy rule) in
// the new last element.
void AddRValueToArray(RefDynamicArrayOfRValue* array, const RValue* value);
// The same for a value holding the array; nothing unless both are given and
// the first holds an array.
void AddRValueToArray(RValue* array, const RValue* value);
