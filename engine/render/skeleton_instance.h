// One instance's animation of a skeleton sprite: a kit skeleton posed from
// the sprite's shared skeleton data, an animation state with tracks and
// mixes, the bounds of the pose, the skin shown and the attachments the user
// created. Posing turns the engine's frame-based animation (image_index
// advancing by image_speed) into time steps of the animation state. Main
// thread only.
#pragma once

#include <cstdint>

#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"

class CDS_List;
class CInstance;
class CSkeletonSkin;
class CSprite;
struct OvBBox;

// The kit listener of every skeleton instance's animation state: relays to
// CSkeletonInstance::EventCallback of the state's renderer object.
void _spAnimationCallback(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event);

class CSkeletonInstance {
public:
    // Empty, then set up on the sprite's skeleton data when it has some.
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    // A copy of another instance's animation, skin, created attachments,
    // slots, mixes and pose.
    explicit CSkeletonInstance(CSkeletonInstance* source);
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance();

    // Builds the skeleton, the state data, the state and the bounds, and
    // selects the first animation and the default skin.
    void SetupSkeletonData(spSkeletonData* data);

    // --- animations and tracks ---------------------------------------------
    bool SelectAnimation(const char* name, bool loop, CInstance* inst);
    // name null: the first animation (track 0). True only on track 0 when the
    // new entry mixes in.
    bool SelectAnimationExt(const char* name, int track, bool loop, CInstance* inst);
    void ClearAnimation(int track);
    void SetAnimationMix(const char* from, const char* to, float duration);
    // The animation's name on a track; "" when out of range or empty.
    const char* GetAnimation(int track) const;
    // Seconds, and frames at the whole rate; 0 with a warning when missing.
    float GetDuration(const char* name) const;
    int GetFrames(const char* name) const;
    // Frame count of the animation on a track at the posing rate.
    float FrameCount(CSprite* sprite, int track) const;
    // Frame position of a track, and setting it (returns the time set).
    float ImageIndex(int track) const;
    float SetImageIndex(int track, float frame);
    bool Looping(int track) const;
    bool Finished(int track) const;
    // New array (delete[]) of the frames of an event in an animation, or null.
    float* GetAnimationEventFrames(const char* animation, const char* event, int& count) const;

    // Poses the skeleton at a frame with a transform; with an instance, runs
    // its animation-update event and relays animation events to the drawing
    // instance.
    void SetAnimationTransform(float frame, float x, float y, float xscale, float yscale, float angle,
                               CInstance* inst, CSprite* sprite);
    void SetAnimationTransformTime(float time, float x, float y, float xscale, float yscale, float angle);
    void EventCallback(int track, spEventType type, spEvent* event, int loopCount);

    // --- bones ---------------------------------------------------------------
    // Copy between a bone and the map at an index; false when either is missing.
    bool GetBoneData(const char* bone, int map);
    bool SetBoneData(const char* bone, int map);
    bool GetBoneState(const char* bone, int map);
    bool SetBoneState(const char* bone, int map);

    // --- skins, attachments and slots (skeleton_skin_ops.cpp) ----------------
    void SelectSkin(const char* name);
    void SelectSkin(CSkeletonSkin* skin);
    const char* GetSkin() const;
    CSkeletonSkin* CreateSkinFromSkins(const char* name, const char** names, int count);
    void SetAttachment(const char* slot, const char* name, bool createdOnly);
    const char* GetAttachment(const char* slot) const;
    const char* FindAttachment(const char* slot, const char* name, bool createdOnly);
    void CreateAttachment(const char* name, const char* page, short texture, int width, int height,
                          float left, float top, float right, float bottom, float x, float y, float xscale,
                          float yscale, float rotation, spColor colour, bool replace);
    void CreateAttachment(const char* name, const char* page, short texture, int width, int height,
                          float left, float top, float right, float bottom, float x, float y, float xscale,
                          float yscale, float rotation, unsigned int colour, float alpha, bool replace);
    void CreateAttachment(const char* name, CSprite* sprite, int frame, float xorigin, float yorigin,
                          float xscale, float yscale, float rotation, unsigned int colour, float alpha,
                          bool replace);
    void ReplaceSlotAttachments(spAttachment* before, spAttachment* after);
    void StoreAttachment(spAttachment* attachment, spAtlas* atlas);
    void CloneAttachment(spAttachment* attachment, spAtlas* atlas);
    bool DestroyAttachment(const char* name);
    void SetSlotColour(const char* slot, unsigned int colour);
    void SetSlotAlpha(const char* slot, float alpha);
    unsigned int GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void GetSlotData(CDS_List* list);

    // --- bounds and collisions (skeleton_collision.cpp) ----------------------
    // Writes the extent of the bounding-box attachments when posed at the
    // given frame and transform; false when the skeleton has none.
    bool ComputeBoundingBox(OvBBox& box, int frame, float x, float y, float xscale, float yscale,
                            float angle);
    // Extent of the current pose; false without bounds or polygon.
    bool GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY);
    int GetNumBoundingBoxAttachments();
    // The polygon at index: name, point count and 2 x count floats (each
    // output may be null); false for an index out of range.
    bool GetBoundingBoxAttachment(int index, const char** name, int* count, float* points);

    // Polygon tests of the posed skeleton: true on contact with a point,
    // rectangle, ellipse, line, another skeleton or a sprite's mask.
    bool PointCollision(int frame, float x, float y, float xscale, float yscale, float angle, float px,
                        float py);
    bool RectangleCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2);
    bool EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                          const OvBBox& rect);
    bool LineCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                       float y1, float x2, float y2);
    bool SkeletonCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, int otherFrame, float ox, float oy, float oxscale,
                           float oyscale, float oangle);
    bool SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                         CSprite* sprite, int spriteFrame, const OvBBox& box, int sx, int sy, float sxscale,
                         float syscale, float sangle);

    float m_framePosition = 0.0f; // the frame of the last posing
    int32_t m_lastDirection = 0;  // -1, 0, +1: direction of the last step below half a loop
    bool m_drawCollision = false; // drawing also draws the bounding boxes
    bool m_force = false;         // the next posing updates the state even when nothing changed
    float m_lastAngle = 0.0f;     // angle of the last posing, after the sign rule
    int32_t m_numAttachments = 0; // created attachments and their one-region atlases
    spAttachment** m_ppAttachments = nullptr;
    spAtlas** m_ppAtlases = nullptr;
    spSkeleton* m_skeleton = nullptr;
    spSkeletonBounds* m_bounds = nullptr;
    spAnimation* m_currAnimation = nullptr; // last selected on track 0
    spAnimationState* m_state = nullptr;
    spAnimationStateData* m_stateData = nullptr;
    spSkeletonData* m_skeletonData = nullptr;
    CSkeletonSkin* m_pCustomSkin = nullptr;

private:
    spTrackEntry* Track(int track) const;
    void ReleaseCustomSkin();
};

// Frame rates of skeleton timing: the game timer's rate in the newer runner
// mode, else the room speed (30 without a room); the posing rate takes the
// playback speed of a sprite whose speed is not per game frame.
float SkeletonTimerRate();
float SkeletonPosingRate(CSprite* sprite);
