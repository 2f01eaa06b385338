// Sprite elements: the image-index rule that "layer_sprite_index" applies,
// for callers that set a sprite element's frame themselves. Main thread only.
#pragma once

class CLayerSpriteElement;

// Sets the element's image index. For a sprite whose frames come from a
// sprite-frames sequence track with keyframes, the index is wrapped into the
// keyframe count and the element's sequence position moves to the matching
// point of that keyframe; for any other sprite the index is stored as given.
// A NaN or infinite index is stored as 0 (and, with keyframes, the position
// goes to the start of the first one). A null element does nothing.
void _SetLayerSpriteImageIndex(CLayerSpriteElement* element, float index);
