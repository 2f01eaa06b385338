// Timelines, animation curves and sequences as the data-file loader calls them. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

class CSequence;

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
// Fills a sequence from its record (size bytes at record; texts at base +
// offset); nothing when an argument is null or the record does not fit.
void LoadSequence(CSequence* sequence, const unsigned char* record, size_t size, const unsigned char* base);
