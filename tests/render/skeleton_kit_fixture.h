// Hand-written skeleton and atlas texts shared by the kit's tests, fuzz
// seeds and bench.
#pragma once

#include <string>

#include "engine/render/skeleton_kit/skeleton_kit.h"

// Two pages; "arm" is stored turned in its page, "head" uses the
// one-line bounds form.
inline const char* const kKitAtlas = R"(
page1.png
size: 64,32
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 20, 20
  offset: 2, 2
  index: -1
arm
  rotate: true
  xy: 16, 0
  size: 8, 16
  orig: 8, 16
  offset: 0, 0
  index: -1

page2.png
size: 32,32
head
  bounds: 0, 0, 32, 32
)";

// root -> arm -> hand; slots body (root), arm (arm), clip (root), hitbox
// (hand); a default and a "red" skin; animations walk (linear rotation,
// two events), stepped, bez (a bezier whose x runs linearly, so that y =
// t^3), up (a constant pose), colours and order.
inline const char* const kKitSkeleton = R"({
"skeleton": {"hash": "h", "x": -10, "y": -5, "width": 40, "height": 50},
"bones": [
  {"name": "root"},
  {"name": "arm", "parent": "root", "length": 20, "x": 10, "rotation": 90, "scaleX": 2},
  {"name": "hand", "parent": "arm", "x": 5, "transform": "noScale"}
],
"slots": [
  {"name": "body", "bone": "root", "attachment": "body"},
  {"name": "arm", "bone": "arm", "attachment": "arm", "color": "ff800080", "dark": "102030", "blend": "additive"},
  {"name": "clip", "bone": "root", "attachment": "clip"},
  {"name": "hitbox", "bone": "hand", "attachment": "box"}
],
"skins": [
  {"name": "default", "attachments": {
    "body": {"body": {"x": 1, "y": 2, "width": 20, "height": 20}},
    "arm": {"arm": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                    "vertices": [1, 0, 0, 0, 1, 2, 1, 0, 10, 0.5, 2, 0, 10, 0.5, 1, 2, 0, 10, 1],
                    "hull": 3, "width": 8, "height": 16}},
    "clip": {"clip": {"type": "clipping", "end": "arm", "vertexCount": 4,
                      "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}},
    "hitbox": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-2, -2, 2, -2, 2, 2, -2, 2]}}
  }},
  {"name": "red", "attachments": {
    "body": {"body": {"name": "head", "width": 32, "height": 32, "color": "ff0000ff"}}
  }}
],
"events": {"step": {"int": 1, "float": 0.5, "string": "dflt"}},
"animations": {
  "walk": {
    "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
    "events": [{"time": 0.25, "name": "step"}, {"time": 0.75, "name": "step", "int": 2, "string": "second"}]
  },
  "stepped": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 90}]}}},
  "bez": {"bones": {"arm": {"rotate": [
    {"time": 0, "angle": 0, "curve": 0.3333333, "c2": 0, "c3": 0.6666667, "c4": 0}, {"time": 1, "angle": 100}]}}},
  "up": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 40}], "translate": [{"time": 0, "x": 3, "y": 4}]}}},
  "colours": {"slots": {
    "body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}],
             "attachment": [{"time": 0.5, "name": null}]},
    "arm": {"twoColor": [{"time": 0, "light": "ff0000ff", "dark": "00ff00"}]}
  },
  "drawOrder": [{"time": 0.5, "offsets": [{"slot": "body", "offset": 3}]}]}
}
})";

// A loaded atlas and skeleton data, freed at the end of the scope.
struct KitFixture {
    spAtlas* atlas = nullptr;
    spSkeletonJson* json = nullptr;
    spSkeletonData* data = nullptr;

    KitFixture() {
        atlas = spAtlas_create(kKitAtlas, static_cast<int>(std::string(kKitAtlas).size()), "dir/", nullptr);
        if (!atlas) return;
        json = spSkeletonJson_create(atlas);
        data = spSkeletonJson_readSkeletonData(json, kKitSkeleton);
    }
    ~KitFixture() {
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(json);
        spAtlas_dispose(atlas);
    }
    KitFixture(const KitFixture&) = delete;
    KitFixture& operator=(const KitFixture&) = delete;
};
