// CCameraManager: owns every camera, by id (a camera's id is its slot index),
// the active camera the draw phase draws through, the instance camera scripts
// run on, and the cameras of the current room. One global, g_CM, constructed
// before the program starts and destroyed at exit.
//
// Slots: slots below the script-slot start belong to the rooms' views (the
// room loader sets the start after making them); new cameras take the first
// empty slot at or above it, doubling the capacity when none is empty. The
// nine room camera slots cache the default camera (0) and the cameras of the
// current room's views 0 to 7 (1 to 8) for lookups.
//
// Callers (newer runner mode, g_isTarsel): the loader (Clean), room loading
// and copying (CreateCameraFromView, CloneCamera), the room lifecycle
// (StartRoom, EndRoom through the runner's services), the room drawing
// (SetActiveCamera, GetCamera), surfaces (GetActiveCamera), the camera
// builtins and the saved game state (Serialize, DeSerialize). Main thread only.
#pragma once

#include <cstdint>

class CCamera;
class CInstance;
class CRoom;
class IBuffer;
struct OvRoomView;

// Id of the default camera (the whole window, rooms without views, surfaces);
// -1 until made. camera_set_default replaces it.
extern int32_t g_DefaultCameraID;

class CCameraManager {
public:
    static constexpr int kRoomCameraSlots = 9;

    // One empty slot, no active camera, no script instance, last lookup -1.
    CCameraManager();
    // Frees every camera and both slot arrays. The collector's objects are gone
    // by then, so proxies are only forgotten.
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // A new camera in its initial state in the first free slot at or above the
    // script-slot start (the capacity doubles when there is none); its id and
    // the last lookup become that slot. Never null.
    CCamera* CreateCamera();
    // The camera with that id, or null (always null for -1): the last-lookup
    // slot, the nine room slots, then a scan that updates the last lookup.
    CCamera* GetCamera(int id);
    // Slot index of the camera with that id, or -1 (last lookup, then a scan
    // that updates the last lookup).
    int FindCameraInList(int id);
    // Destroys and frees the camera: it stops being the active camera, its
    // proxy is detached, its slot emptied; then the room slots are rebuilt.
    // Nothing for -1 or an unknown id.
    void DestroyCamera(int id);
    CCamera* GetActiveCamera() const { return m_pActiveCamera; }
    // Active camera := GetCamera(id) (null for -1 or an unknown id); returns it.
    CCamera* SetActiveCamera(int id);
    // Stores camera under id: -1 (any negative id) picks a slot as CreateCamera
    // does; an id past the capacity grows it (to twice the capacity, or
    // id + 16 when that is not enough); a camera already there is destroyed.
    // Null is ignored.
    void AddCameraToList(CCamera* camera, int id);
    // A camera for a room view record: rectangle, speeds, borders and target
    // object from the record, angle 0, its 2D view built. Null for null.
    CCamera* CreateCameraFromView(const OvRoomView* view);
    // A copy of a camera (rectangle, speeds, borders, angle, target, scripts,
    // matrices, keep flag) marked as a clone; null for an unknown id.
    CCamera* CloneCamera(int id);
    // With a current room: room slot 0 := the default camera, 1 + i := the
    // camera of view i (empty where the id names none).
    void BuildRoomCameraList();
    // Room start: a script instance when there is none (the dummy object's, at
    // (0, 0), id 0), then BuildRoomCameraList.
    void StartRoom();
    // Room end: the script instance is deleted unless the collector owns it,
    // and forgotten; clones at or above the script-slot start without the keep
    // flag are destroyed; the room slots are emptied.
    void EndRoom();
    // Destroys every camera and empties every slot; no active camera; the
    // script instance is forgotten (not destroyed); last lookup -1.
    void Clean();

    // The saved game state's camera section (camera_serialise.cpp): s32 slot
    // count N, then per slot s32 1 and the camera record, or s32 0.
    void Serialize(IBuffer* buffer);
    // Reads the section written by Serialize. Everything is read and checked
    // first: a slot count or id outside the section, or a section cut short,
    // raises "Save game is damaged (cameras)" and answers false with the
    // cameras as they were. Otherwise every existing camera is destroyed, the
    // saved ones are stored under their ids, and the answer is true.
    bool DeSerialize(IBuffer* buffer);
    // Reads and checks the section as DeSerialize does, with the same answer,
    // and changes no camera. Instead of raising, it puts the error's text in
    // *error.
    static bool Check(IBuffer* buffer, const char** error);

    // Registers the camera and view builtins (camera_builtins.cpp).
    static void SetupFRLFunctions();

    // The instance camera scripts run on (a dynamic root of every collection
    // while a room runs), or null.
    CInstance* GetScriptInstance() const { return m_pScriptInstance; }
    int GetCapacity() const { return m_capacity; }
    int GetLastLookup() const { return m_lastLookup; }
    int GetScriptSlotStart() const { return m_scriptSlotStart; }
    // The room loader's call after making the views' cameras.
    void SetScriptSlotStart(int start) { m_scriptSlotStart = start; }
    // Room slot i (0 default camera, 1 + v view v), or null.
    CCamera* GetRoomCamera(int i) const;

    // Back to the start state (tests): Clean, one slot, script-slot start 0.
    void Reset();

private:
    void Grow(int capacity);
    int FreeSlot();
    void FreeCamera(CCamera* camera, bool detachProxy);
    CCamera* LookupNoRoomSlots(int id);

    CCamera* m_pActiveCamera = nullptr;
    CInstance* m_pScriptInstance = nullptr;
    CCamera** m_ppCameras = nullptr;
    CCamera* m_roomCameras[kRoomCameraSlots] = {};
    int m_capacity = 0;
    int m_scriptSlotStart = 0;
    int m_lastLookup = -1;
};

extern CCameraManager g_CM;

// The runner's room hooks (its services table) and the outside-view test.
// Room start: g_CM.StartRoom().
void Camera_RoomStart();
// Room end: the keep flag of the cameras of the room's eight views := the
// room's persistence; then, in the newer runner mode, g_CM.EndRoom().
void Camera_RoomEnd(CRoom* room);
// The corners (-1, 1), (1, 1), (1, -1), (-1, -1) through the camera's inverse
// view-projection (a dirty view is updated first); false for an unknown id.
bool Camera_ViewCorners(int cameraID, float cornerX[4], float cornerY[4]);

// Back to the start values (tests): g_CM.Reset(), g_DefaultCameraID -1.
void CameraManager_Reset();
