// Timelines, animation curves and sequences as the data-file loader calls them. Main thread.
#pragma once

#include <cstdint>

void TimeLine_Init();
bool TimeLine_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                   uint32_t imageSize);
bool TimeLine_Prepare();
void TimeLine_Quit();
bool AnimCurve_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                    uint32_t imageSize);
bool Sequence_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                   uint32_t imageSize);
bool Sequence_Prepare();
