// Instance commands: creation in the current room (at a position, at a depth,
// on a layer), destruction, change of object, the at-point commands, setting
// the sprite, and counting, nearest and furthest over a target. The world
// builtins and the sequence player call them; main thread only.
//
// Events run through Perform_Event with the instance as self and other.
// Errors go through OvError (a script exception once the game runs); the
// command then does nothing further.
//
// Instance flags touched (instance.h): 0x4 created (set once the create event
// has run), 0x80 destroy performed (set before the destroy event), 0x1 marked
// for removal, and for instances owned by a sequence 0x10000, 0x20000 (read
// by scripts as in_sequence) and 0x800000.
//
// Targets as in collision_queries.h: -3 all, 100000 and above an instance id,
// otherwise an object index covering its descendants.
#pragma once

class CInstance;
class OvObjectBase;

// Creates an instance of the object at (x, y) with the object's depth: pre-
// create event, create event, created flag. Null without a current room or
// for an object that does not exist ("Creating instance for non-existing
// object: <index>").
CInstance* Command_Create(int object, float x, float y);
// The same at a depth. A sequence instance (or null) becomes the owner; the
// variables struct (or null) is copied into the instance between the pre-
// create and the create event (ShallowCopyVars).
CInstance* Command_Create_Depth(int object, float x, float y, int depth, OvObjectBase* sequenceInstance,
                                OvObjectBase* variables);
// The same on the layer with that id (a missing layer: "Specified layer does
// not exist" on the debug console, null) or on the first layer with that name,
// ignoring case (a missing layer raises "instance_create_layer :: specified
// layer "<name>" does not exist", null).
CInstance* Command_Create_Layer(int object, float x, float y, int layerID, OvObjectBase* sequenceInstance,
                                OvObjectBase* variables);
CInstance* Command_Create_Layer(int object, float x, float y, const char* layerName,
                                OvObjectBase* sequenceInstance, OvObjectBase* variables);

// Writes each variable of source into the same slot of destination (built-in
// setters apply). A method of source bound to source arrives in destination
// as a new method bound to destination; source's own method is unchanged.
void ShallowCopyVars(OvObjectBase* destination, OvObjectBase* source);

// Destroys an instance once: destroy event, clean-up event, then marked for
// removal (counted in CInstance::ms_markedCount) and the list it sits in
// marked dirty; the room deletes it later (CRoom::RemoveMarked). An object
// that is not an instance raises "not an instance"; a second destroy, also
// from inside its own events, does nothing.
void Command_Destroy(OvObjectBase* instance);
// Changes the instance into the object; nothing when it already is one. With
// runEvents: destroy and clean-up events (unless its destroy was performed),
// the change, then the pre-create and create events. Errors: "Asking to
// change into non-existing object: <index>", "not an instance".
void Command_Change(OvObjectBase* instance, int object, bool runEvents);
// Destroys (changes) every active instance whose precise mask holds the point.
void Command_DestroyAt(float x, float y);
void Command_ChangeAt(float x, float y, int object, bool runEvents);
// Whether an instance of the target holds the point (precise).
bool Command_ObjectAt(float x, float y, int target);
// Sets the sprite index; a sprite that does not exist raises "Setting
// instance to non-existing sprite: <index>".
void Command_SetSprite(CInstance* instance, int sprite);

// Active instances of the target, counting instances whose object or
// activation changed during this step under their new state.
int Command_InstanceNumber(int target);
// The active instance of the target (-3 or an object index; an instance id
// gives null) whose position is nearest to (x, y) / furthest from it; the
// first of equal ones wins. Null when there is none.
CInstance* Command_InstanceNearest(float x, float y, int target);
CInstance* Command_InstanceFurthest(float x, float y, int target);
