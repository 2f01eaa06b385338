// The built-in shader variations: the program that draws a vertex format
// (the user program when one is in effect), bound and prepared for a draw.
// Main thread only.
#pragma once

struct GLSLShader;

// Chooses, binds and prepares the program for a vertex format and enables
// the attribute arrays the format feeds; null when no program fits (nothing
// is drawn then).
GLSLShader* StartShaderBlock(int format);
// Disables the attribute arrays StartShaderBlock enabled.
void EndShaderBlock();
