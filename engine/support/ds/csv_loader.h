// LoadCSV: reads a comma-separated text file into a new script grid of strings.
//
// Lines are the maximal runs of characters that are neither CR nor LF (so
// CR LF pairs and empty lines make no rows); the text ends at its end or its
// first zero byte. The first line fixes the column count; extra fields of
// later lines are dropped and missing ones leave the number 0. Fields are
// stored as strings, never converted to numbers.
//
// Quotes, per line, left to right:
//   - a double quote at the line's start or right after a field-ending comma
//     opens a quoted part (not copied); commas inside it are text;
//   - inside a quoted part, a double quote followed by a comma or the line's
//     end closes it (not copied);
//   - any other double quote toggles a pending flag kept for the whole line:
//     the first of a pair copies nothing, the second copies one quote.
//
// Main thread only.
#pragma once

// Loads the file (save area first, then the bundle) into a new grid and
// returns its index in the grid table; -1 for a missing or empty file, a file
// whose rows x columns exceed the grid size limit (logged), or a grid that
// could not be made.
int LoadCSV(const char* fileName);
