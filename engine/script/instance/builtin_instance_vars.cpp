// The instance built-in variable rows, registered in their fixed order, and
// the value dump.
//
// Design notes:
// - Flag rows and plain float fields come from templates over the flag bit or
//   the member, so each behaviour is written once.
// - The physics rows check their preconditions here (room, world, body) and
//   reach the body through the physics world's variable services, so this
//   layer needs none of the world's or the physics library's types.
#include "engine/script/instance/builtin_instance_vars.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/display_state.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/run_state.h"
#include "engine/script/value/conversions.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/script_services.h"
#include "engine/support/ds/ds_handles.h"

namespace {

float ReadFloat(const RValue* v) {
    return (float)v->asReal();
}
int RoundInt(const RValue* v) {
    return OvTruncToInt32(std::nearbyint(v->asReal()));
}
// A flag set if non-zero: the value as float, rounded, against 0.
bool NonZero(const RValue* v) {
    return std::nearbyint(ReadFloat(v)) != 0.0f;
}
bool Positive(const RValue* v) {
    return RoundInt(v) > 0;
}
void SetFlag(CInstance* inst, uint32_t flag, bool on) {
    if (on)
        inst->m_Instflags |= flag;
    else
        inst->m_Instflags &= ~flag;
}
void UpdateDefaultDraw(CInstance* inst) {
    bool plain = inst->i_imagescalex == 1.0f && inst->i_imagescaley == 1.0f && inst->i_imageangle == 0.0f &&
                 inst->i_imageblend == 0xFFFFFF && inst->i_imagealpha == 1.0f;
    SetFlag(inst, INSTFLAG_UNTRANSFORMED, plain);
}

// --- templates -------------------------------------------------------------------
template <float CInstance::*F> bool GV_Float(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->*F);
}
template <float CInstance::*F> bool SV_Float(CInstance* inst, int, RValue* v) {
    inst->*F = ReadFloat(v);
    return true;
}
template <uint32_t Flag> bool GV_InstFlag(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, (inst->m_Instflags & Flag) != 0 ? 1.0 : 0.0);
}
template <uint32_t Flag> bool SV_FlagNonZero(CInstance* inst, int, RValue* v) {
    SetFlag(inst, Flag, NonZero(v));
    return true;
}
template <uint32_t Flag> bool SV_FlagPositive(CInstance* inst, int, RValue* v) {
    SetFlag(inst, Flag, Positive(v));
    return true;
}
template <void (CInstance::*Fn)(float)> bool SV_Call(CInstance* inst, int, RValue* v) {
    (inst->*Fn)(ReadFloat(v));
    return true;
}

// --- position, motion, identity ---------------------------------------------------------
bool SV_X(CInstance* inst, int, RValue* v) {
    inst->SetPosition(ReadFloat(v), inst->i_y);
    return true;
}
bool SV_Y(CInstance* inst, int, RValue* v) {
    inst->SetPosition(inst->i_x, ReadFloat(v));
    return true;
}
bool GV_ObjectIndex(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->i_objectindex);
}
bool GV_Id(CInstance* inst, int, RValue* r) {
    if (inst->m_pClassName != nullptr && strcmp(inst->m_pClassName, "Object") == 0)
        return AnswerReal(r, -1.0);
    r->kind = VALUE_REF;
    r->flags = 0;
    r->v64 = (int64_t)0x7ff8000000000000ULL;
    r->v64 = (int64_t)(((uint64_t)r->v64 & 0xFFFFFFFF00000000ULL) | (uint32_t)inst->i_id);
    return true;
}
int AlarmIndex(int index) {
    return (unsigned)index >= (unsigned)INSTANCE_NUM_TIMERS ? 0 : index;
}
bool GV_Alarm(CInstance* inst, int index, RValue* r) {
    return AnswerReal(r, inst->GetTimer(AlarmIndex(index)));
}
bool SV_Alarm(CInstance* inst, int index, RValue* v) {
    inst->SetTimer(AlarmIndex(index), OvTruncToInt32(v->asReal()));
    return true;
}
bool SV_Solid(CInstance* inst, int, RValue* v) {
    if (NonZero(v)) {
        inst->m_Instflags |= INSTFLAG_SOLID | INSTFLAG_BBOX_DIRTY;
        CollisionMarkDirty(inst);
        return true;
    }
    inst->m_Instflags &= ~INSTFLAG_SOLID;
    uint32_t objFlags = inst->m_pObject != nullptr ? inst->m_pObject->m_Flags : 0;
    if (!g_fast_collision_add_all_objects &&
        (objFlags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)) == 0)
        CollisionRemove(inst);
    return true;
}
bool SV_Depth(CInstance* inst, int, RValue* v) {
    float depth = ReadFloat(v);
    if (depth != inst->i_depth) {
        inst->i_depth = depth;
        g_InstanceChangeDepth.AddUnique(inst);
    }
    return true;
}
template <int Edge> bool GV_BBox(CInstance* inst, int, RValue* r) {
    if ((inst->m_Instflags & INSTFLAG_BBOX_DIRTY) != 0) inst->Compute_BoundingBox(true);
    const float edges[4] = {inst->i_bbox.left, inst->i_bbox.right, inst->i_bbox.top, inst->i_bbox.bottom};
    return AnswerReal(r, edges[Edge]);
}

// --- sprite and image -------------------------------------------------------------------
bool GV_SpriteIndex(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->i_spriteindex);
}
bool SV_SpriteIndex(CInstance* inst, int, RValue* v) {
    inst->SetSpriteIndex(INT32_RValue(v));
    return true;
}
bool GV_ImageIndex(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->GetImageIndex());
}
bool GV_ImageSingle(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->i_imagespeed != 0.0f ? -1.0 : (double)inst->GetImageIndex());
}
bool SV_ImageSingle(CInstance* inst, int, RValue* v) {
    double d = v->asReal();
    if (d < 0) {
        inst->i_imagespeed = 1.0f;
        return true;
    }
    inst->i_imageindex = (float)d;
    inst->i_imagespeed = 0.0f;
    return true;
}
bool GV_ImageNumber(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->GetImageNumber());
}
// Sprite size or origin times the scale, in single precision; 0 without sprite.
template <int Which> bool GV_SpriteMetric(CInstance* inst, int, RValue* r) {
    CSprite* sprite = Sprite_Exists(inst->i_spriteindex) ? Sprite_Data(inst->i_spriteindex) : nullptr;
    if (sprite == nullptr) return AnswerReal(r, 0.0);
    const int32_t values[4] = {sprite->i_width, sprite->i_height, sprite->i_xOrigin, sprite->i_yOrigin};
    float scale = (Which % 2 == 0) ? inst->i_imagescalex : inst->i_imagescaley;
    return AnswerReal(r, (float)values[Which] * scale);
}
bool SV_ImageAlpha(CInstance* inst, int, RValue* v) {
    inst->i_imagealpha = ReadFloat(v);
    UpdateDefaultDraw(inst);
    return true;
}
bool GV_ImageBlend(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->i_imageblend);
}
bool SV_ImageBlend(CInstance* inst, int, RValue* v) {
    inst->i_imageblend = OvGetUint32(v, 0);
    UpdateDefaultDraw(inst);
    return true;
}
bool GV_MaskIndex(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->i_maskindex);
}
bool SV_MaskIndex(CInstance* inst, int, RValue* v) {
    inst->Set_MaskIndex((int)std::nearbyint(ReadFloat(v)));
    return true;
}

// --- path and timeline --------------------------------------------------------------------
template <typename T, T CPathAndTimeline::*F, int Missing> bool GV_Path(CInstance* inst, int, RValue* r) {
    return AnswerReal(r, inst->pPath != nullptr ? (double)(inst->pPath->*F) : (double)Missing);
}
template <float CPathAndTimeline::*F> bool SV_PathFloat(CInstance* inst, int, RValue* v) {
    inst->GetPathRecord()->*F = ReadFloat(v);
    return true;
}
template <int32_t CPathAndTimeline::*F> bool SV_PathInt(CInstance* inst, int, RValue* v) {
    inst->GetPathRecord()->*F = (int32_t)std::nearbyint(ReadFloat(v));
    return true;
}

// --- event data, display, layer, sequence ------------------------------------------------------
template <int32_t* F> bool GV_IntState(CInstance*, int, RValue* r) {
    return AnswerReal(r, *F);
}
bool GV_DisplayAA(CInstance*, int, RValue* r) {
    return AnswerReal(r, Graphics::m_MultisampleAvail);
}
bool GV_DeltaTime(CInstance*, int, RValue* r) {
    return AnswerReal(r, (double)g_DeltaTime);
}
bool GV_One(CInstance*, int, RValue* r) {
    return AnswerReal(r, 1.0);
}
bool GV_Layer(CInstance* inst, int, RValue* r) {
    if ((inst->m_Instflags & INSTFLAG_ON_LAYER) == 0) return AnswerReal(r, -1.0);
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, inst->m_nLayerID);
    return AnswerReal(r, layer != nullptr && !layer->m_dynamic ? inst->m_nLayerID : -1);
}
bool SV_Layer(CInstance* inst, int, RValue* v) {
    CLayerManager::RemoveInstance(Run_Room, inst);
    inst->m_nLayerID = OvTruncToInt32(v->asReal());
    if (CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, inst->m_nLayerID))
        CLayerManager::AddInstanceToLayer(Run_Room, layer, inst);
    return true;
}
bool GV_SequenceInstance(CInstance* inst, int, RValue* r) {
    if (inst->m_pSequenceInstance == nullptr) return AnswerUndefined(r);
    InitObject(*r, inst->m_pSequenceInstance);
    return true;
}
bool SV_DrawnBySequence(CInstance* inst, int, RValue* v) {
    SetFlag(inst, INSTFLAG_SEQUENCE_DRAWN, OvGetBool(v, 0));
    return true;
}

// --- physics ------------------------------------------------------------------------------
const char kNoWorld[] = "Can not set any physics properties as physics has not been in this room.";

bool ReportNoBody(CInstance* inst) {
    OvError("Can not set the physics property for object \"%s\", as physics have not been enabled for this "
            "object.",
            Object_Name(inst->i_objectindex));
    return false;
}

bool PhysicsWorldPresent() {
    return Run_Room != nullptr && Run_Room->m_pPhysicsWorld != nullptr;
}

// Getter preconditions: room and world (NeedsRoomWorld), the physics object
// (NeedsBody); a failure, or a body without the value, reads undefined.
template <int Var, bool NeedsRoomWorld, bool NeedsBody> bool GV_Physics(CInstance* inst, int, RValue* r) {
    if (NeedsRoomWorld && !PhysicsWorldPresent()) return AnswerUndefined(r);
    if (NeedsBody && inst->m_pPhysicsObject == nullptr) return AnswerUndefined(r);
    double value = 0.0;
    if (!g_ScriptServices.physicsVarGet(inst, Var, 0, &value)) return AnswerUndefined(r);
    return AnswerReal(r, value);
}
// Setters: the position, velocity and speed rows need a room (none: nothing
// happens) and its world; every row needs the physics object.
template <int Var, bool NeedsRoomWorld> bool SV_Physics(CInstance* inst, int, RValue* v) {
    if (NeedsRoomWorld && Run_Room == nullptr) return true;
    if (NeedsRoomWorld && !CheckPhysicsError(inst, false, true)) return false;
    if (inst->m_pPhysicsObject == nullptr) return ReportNoBody(inst);
    g_ScriptServices.physicsVarSet(inst, Var, v->asReal());
    return true;
}
// Contact point N of the running collision event: a negative N is refused;
// without a world the value is undefined; a point that does not exist leaves
// the result unset.
template <int Var, const char* Name> bool GV_PhysicsContact(CInstance* inst, int index, RValue* r) {
    if (index < 0 && index != ARRAY_INDEX_NO_INDEX) {
        OvError("Invalid index passed to %s %d", Name, index);
        return false;
    }
    if (!PhysicsWorldPresent()) return AnswerUndefined(r);
    double value = 0.0;
    if (g_ScriptServices.physicsVarGet(inst, Var, index < 0 ? 0 : index, &value)) return AnswerReal(r, value);
    return true;
}
constexpr char kCollisionX[] = "phy_collision_x";
constexpr char kCollisionY[] = "phy_collision_y";
constexpr char kNormalX[] = "phy_col_normal_x";
constexpr char kNormalY[] = "phy_col_normal_y";

struct InstanceRow {
    const char* name;
    OvBuiltinVarFn getter;
    OvBuiltinVarFn setter;
};

#define FLOAT_ROW(name, field)                                                                               \
    { name, GV_Float<&CInstance::field>, SV_Float<&CInstance::field> }
#define PHY_ROW(name, var, roomWorld, settable)                                                              \
    { name, GV_Physics<var, roomWorld, true>, settable ? SV_Physics<var, roomWorld> : nullptr }

const InstanceRow kInstanceRows[] = {
    {"x", GV_Float<&CInstance::i_x>, SV_X},
    {"y", GV_Float<&CInstance::i_y>, SV_Y},
    FLOAT_ROW("xprevious", i_xprevious),
    FLOAT_ROW("yprevious", i_yprevious),
    FLOAT_ROW("xstart", i_xstart),
    FLOAT_ROW("ystart", i_ystart),
    {"hspeed", GV_Float<&CInstance::i_hspeed>, SV_Call<&CInstance::SetHspeed>},
    {"vspeed", GV_Float<&CInstance::i_vspeed>, SV_Call<&CInstance::SetVspeed>},
    {"direction", GV_Float<&CInstance::i_direction>, SV_Call<&CInstance::SetDirection>},
    {"speed", GV_Float<&CInstance::i_speed>, SV_Call<&CInstance::SetSpeed>},
    FLOAT_ROW("friction", i_friction),
    FLOAT_ROW("gravity", i_gravity),
    FLOAT_ROW("gravity_direction", i_gravitydir),
    {"in_collision_tree", GV_InstFlag<INSTFLAG_IN_COLLISION_TREE>, nullptr},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", GV_InstFlag<INSTFLAG_SOLID>, SV_Solid},
    {"visible", GV_InstFlag<INSTFLAG_VISIBLE>, SV_FlagNonZero<INSTFLAG_VISIBLE>},
    {"managed", GV_InstFlag<INSTFLAG_MANAGED>, nullptr},
    {"persistent", GV_InstFlag<INSTFLAG_PERSISTENT>, SV_FlagNonZero<INSTFLAG_PERSISTENT>},
    {"depth", GV_Float<&CInstance::i_depth>, SV_Depth},
    {"bbox_left", GV_BBox<0>, nullptr},
    {"bbox_right", GV_BBox<1>, nullptr},
    {"bbox_top", GV_BBox<2>, nullptr},
    {"bbox_bottom", GV_BBox<3>, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_Float<&CInstance::i_imageindex>},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteMetric<0>, nullptr},
    {"sprite_height", GV_SpriteMetric<1>, nullptr},
    {"sprite_xoffset", GV_SpriteMetric<2>, nullptr},
    {"sprite_yoffset", GV_SpriteMetric<3>, nullptr},
    {"image_xscale", GV_Float<&CInstance::i_imagescalex>, SV_Call<&CInstance::SetImageScaleX>},
    {"image_yscale", GV_Float<&CInstance::i_imagescaley>, SV_Call<&CInstance::SetImageScaleY>},
    {"image_angle", GV_Float<&CInstance::i_imageangle>, SV_Call<&CInstance::SetImageAngle>},
    {"image_alpha", GV_Float<&CInstance::i_imagealpha>, SV_ImageAlpha},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    FLOAT_ROW("image_speed", i_imagespeed),
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GV_Path<int32_t, &CPathAndTimeline::i_pathindex, -1>, nullptr},
    {"path_position", GV_Path<float, &CPathAndTimeline::i_pathposition, 0>,
     SV_Call<&CInstance::SetPathPosition>},
    {"path_positionprevious", GV_Path<float, &CPathAndTimeline::i_pathpositionprevious, 0>,
     SV_Call<&CInstance::SetPathPositionPrevious>},
    {"path_speed", GV_Path<float, &CPathAndTimeline::i_pathspeed, 0>,
     SV_PathFloat<&CPathAndTimeline::i_pathspeed>},
    {"path_scale", GV_Path<float, &CPathAndTimeline::i_pathscale, 0>,
     SV_PathFloat<&CPathAndTimeline::i_pathscale>},
    {"path_orientation", GV_Path<float, &CPathAndTimeline::i_pathorientation, 0>,
     SV_PathFloat<&CPathAndTimeline::i_pathorientation>},
    {"path_endaction", GV_Path<int32_t, &CPathAndTimeline::i_pathend, 0>,
     SV_PathInt<&CPathAndTimeline::i_pathend>},
    {"timeline_index", GV_Path<int32_t, &CPathAndTimeline::i_timelineindex, -1>,
     SV_PathInt<&CPathAndTimeline::i_timelineindex>},
    {"timeline_position", GV_Path<float, &CPathAndTimeline::i_timelineposition, -1>,
     SV_PathFloat<&CPathAndTimeline::i_timelineposition>},
    {"timeline_speed", GV_Path<float, &CPathAndTimeline::i_timelinespeed, -1>,
     SV_PathFloat<&CPathAndTimeline::i_timelinespeed>},
    {"timeline_running", GV_InstFlag<INSTFLAG_TIMELINE_RUNNING>, SV_FlagPositive<INSTFLAG_TIMELINE_RUNNING>},
    {"timeline_loop", GV_InstFlag<INSTFLAG_TIMELINE_LOOPS>, SV_FlagPositive<INSTFLAG_TIMELINE_LOOPS>},
    {"async_load", GV_IntState<&g_HTTP_AsyncLoad>, nullptr},
    {"event_data", GV_IntState<&g_EventDataMap>, nullptr},
    {"iap_data", GV_IntState<&g_IAPDataMap>, nullptr},
    PHY_ROW("phy_rotation", PHY_VAR_ROTATION, false, true),
    PHY_ROW("phy_position_x", PHY_VAR_POSITION_X, true, true),
    PHY_ROW("phy_position_y", PHY_VAR_POSITION_Y, true, true),
    PHY_ROW("phy_angular_velocity", PHY_VAR_ANGULAR_VELOCITY, false, true),
    PHY_ROW("phy_linear_velocity_x", PHY_VAR_LINEAR_VELOCITY_X, true, true),
    PHY_ROW("phy_linear_velocity_y", PHY_VAR_LINEAR_VELOCITY_Y, true, true),
    PHY_ROW("phy_speed_x", PHY_VAR_SPEED_X, true, true),
    PHY_ROW("phy_speed_y", PHY_VAR_SPEED_Y, true, true),
    PHY_ROW("phy_angular_damping", PHY_VAR_ANGULAR_DAMPING, false, true),
    PHY_ROW("phy_linear_damping", PHY_VAR_LINEAR_DAMPING, false, true),
    PHY_ROW("phy_bullet", PHY_VAR_BULLET, false, true),
    PHY_ROW("phy_fixed_rotation", PHY_VAR_FIXED_ROTATION, false, true),
    PHY_ROW("phy_active", PHY_VAR_ACTIVE, false, true),
    PHY_ROW("phy_mass", PHY_VAR_MASS, false, false),
    PHY_ROW("phy_inertia", PHY_VAR_INERTIA, false, false),
    PHY_ROW("phy_com_x", PHY_VAR_COM_X, true, false),
    PHY_ROW("phy_com_y", PHY_VAR_COM_Y, true, false),
    PHY_ROW("phy_speed", PHY_VAR_SPEED, true, false),
    PHY_ROW("phy_dynamic", PHY_VAR_DYNAMIC, false, false),
    PHY_ROW("phy_kinematic", PHY_VAR_KINEMATIC, false, false),
    PHY_ROW("phy_sleeping", PHY_VAR_SLEEPING, false, false),
    {"phy_position_xprevious", GV_Physics<PHY_VAR_POSITION_XPREVIOUS, true, true>, nullptr},
    {"phy_position_yprevious", GV_Physics<PHY_VAR_POSITION_YPREVIOUS, true, true>, nullptr},
    {"phy_collision_points", GV_Physics<PHY_VAR_COLLISION_POINTS, true, false>, nullptr},
    {"phy_collision_x", GV_PhysicsContact<PHY_VAR_COLLISION_X, kCollisionX>, nullptr},
    {"phy_collision_y", GV_PhysicsContact<PHY_VAR_COLLISION_Y, kCollisionY>, nullptr},
    {"phy_col_normal_x", GV_PhysicsContact<PHY_VAR_COL_NORMAL_X, kNormalX>, nullptr},
    {"phy_col_normal_y", GV_PhysicsContact<PHY_VAR_COL_NORMAL_Y, kNormalY>, nullptr},
    {"display_aa", GV_DisplayAA, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_One, nullptr},
    {"layer", GV_Layer, SV_Layer},
    {"in_sequence", GV_InstFlag<INSTFLAG_IN_SEQUENCE>, nullptr},
    {"sequence_instance", GV_SequenceInstance, nullptr},
    {"drawn_by_sequence", GV_InstFlag<INSTFLAG_SEQUENCE_DRAWN>, SV_DrawnBySequence},
};
static_assert(sizeof(kInstanceRows) / sizeof(kInstanceRows[0]) == 91, "the instance rows are 91");

#undef FLOAT_ROW
#undef PHY_ROW

void OutputArray(tagIConsole* console, const RValue* value) {
    console->Output("{ ");
    RefDynamicArrayOfRValue* array = value->pRefArray;
    int length = array != nullptr ? array->length : 0;
    int shown = length < 30 ? length : 30;
    for (int i = 0; i < shown; ++i) {
        if (i > 0) console->Output(" ,");
        OutputValue(console, &array->m_Array[i]);
    }
    if (length > 30) console->Output(" ... ");
    console->Output(" }");
}

} // namespace

void InitLocalVariables() {
    for (const InstanceRow& row : kInstanceRows)
        Variable_BuiltIn_Add(row.name, row.getter, row.setter, row.setter != nullptr);
}

bool CheckPhysicsError(CInstance* inst, bool needsBody, bool needsWorld) {
    if (needsWorld && (Run_Room == nullptr || Run_Room->m_pPhysicsWorld == nullptr)) {
        OvError("%s", kNoWorld);
        return false;
    }
    if (needsBody && inst->m_pPhysicsObject == nullptr) return ReportNoBody(inst);
    return true;
}

void OutputValue(tagIConsole* console, const RValue* value) {
    switch (value->kind) {
    case VALUE_REAL:
        if (value->val == std::nearbyint(value->val) && std::fabs(value->val) < 2147483648.0)
            console->Output("%d", (int)value->val);
        else
            console->Output("%f", value->val);
        break;
    case VALUE_STRING:
        console->Output("\"%s\"", value->pRefString != nullptr && value->pRefString->get() != nullptr
                                      ? value->pRefString->get()
                                      : "");
        break;
    case VALUE_ARRAY:
        OutputArray(console, value);
        break;
    case VALUE_PTR:
        console->Output("%p", value->ptr);
        break;
    case VALUE_UNDEFINED:
        console->Output("undefined");
        break;
    case VALUE_OBJECT:
        console->Output("[[Object %p]]", static_cast<void*>(value->pObj));
        break;
    case VALUE_INT32:
    case VALUE_REF:
        console->Output("%d", value->v32);
        break;
    case VALUE_INT64:
        console->Output("%ld", (long)value->v64);
        break;
    case VALUE_BOOL:
        console->Output(value->val != 0.0 ? "true" : "false");
        break;
    case VALUE_ITERATOR:
        console->Output("iterator");
        break;
    case VALUE_UNSET:
        console->Output("unset");
        break;
    default:
        console->Output("UNKNOWN TYPE!!!");
        break;
    }
}
