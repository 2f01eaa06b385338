// Instances on layers: every instance of the running room sits on exactly one
// layer through an instance element (kind 2). An instance made by depth, or
// whose depth changes, goes onto a dynamic layer of exactly its depth (made
// when needed, removed once empty); deactivated instances stay on their layer
// behind every other element.
//
// The operations are CLayerManager statics (declared in layer_manager.h,
// defined in layer_instances.cpp):
//   static void AddInstance(CRoom* room, CInstance* instance);
//   static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
//   static void RemoveInstance(CRoom* room, CInstance* instance);
//   static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
//   static void RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int instanceID);
//   static void ChangeInstanceDepth(CRoom* room, CInstance* instance);
//   static void UpdateInstanceActivation(CRoom* room, CInstance* instance);
//   static void SortDeactivatedInstances(CLayer* layer);
//   static int GetLayerIDForInstance(CRoom* room, int instanceID);
//
// Rules kept by all of them:
// - an instance on a layer has flag 0x400, m_nLayerID the layer's id, and
//   exactly one element in the room's m_instanceElementMap, on that layer;
// - a layer's element list holds active instances, then other elements, then
//   deactivated instances (and those in the room's deactivated list);
// - AddInstance and UpdateInstanceActivation do nothing outside the newer
//   runner mode (g_isTarsel).
// Depths are truncated towards zero when matched against layer depths.
//
// Failures: a missing room, layer, instance or element ends an operation with
// no effect. Two console lines report a model that does not add up, leaving
// it unchanged: "Attempting to add instance %d multiple times to a layer" and
// "Layer system integrity compromised, instance %d not on layer %d".
// A reused element (made from room data before its instance existed) that
// lies on another layer than the one asked for is moved to the asked layer,
// so the instance's layer id and its element's layer always agree.
// Main thread only.
#pragma once

// A dynamic layer follows its only instance to a new depth (instead of the
// instance moving to another layer) while the depth changes by less than this.
constexpr float LayerFollowInstanceDepthRange = 20.0f;
