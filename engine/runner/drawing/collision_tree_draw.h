// Debug drawing of the collision tree: every box the tree holds within the
// device rectangle, as four lines each. Nothing in the frame loop calls it.
// Main thread, while drawing.
#pragma once

// Internal nodes of level l draw their children's boxes widened by l pixels
// in that level's colour; leaves draw their entries' boxes in white. Only
// branches overlapping (0, 0)-(device width, device height) are entered.
// Nothing while the tree does not exist.
void DrawCollisionTree();
