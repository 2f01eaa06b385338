// Sounds, audio data and audio groups as the data-file loader calls them. Main thread.
#pragma once

#include <cstdint>

// The new audio system is on: "AGRP" chunks are read.
extern bool g_UseNewAudio;

bool Audio_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
bool Audio_WAVs(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize,
                int group);
bool AudioGroup_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                     uint32_t imageSize);
void Audio_Init();
void Audio_Prepare();
