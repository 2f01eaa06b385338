// The sequence table and the sequence instance table.
#include "engine/sequence/sequence_instances.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/sequence/sequence.h"

namespace {
struct SequenceSlot {
    CSequence* sequence;
    std::string name;
};
std::vector<SequenceSlot>& Sequences() {
    static std::vector<SequenceSlot> table;
    return table;
}
// Freed slots stay empty: ids are never reused while the game runs.
std::vector<std::unique_ptr<CSequenceInstance>>& Instances() {
    static std::vector<std::unique_ptr<CSequenceInstance>> table;
    return table;
}
} // namespace

int Sequence_Add(CSequence* sequence, const char* name) {
    Sequences().push_back(SequenceSlot{sequence, name != nullptr ? name : ""});
    return (int)Sequences().size() - 1;
}

CSequence* Sequence_Data(int index) {
    if (index < 0 || index >= (int)Sequences().size()) return nullptr;
    return Sequences()[(size_t)index].sequence;
}

int Sequence_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < Sequences().size(); ++i)
        if (Sequences()[i].sequence != nullptr && Sequences()[i].name == name) return (int)i;
    return -1;
}

int Sequence_IndexFromValue(const RValue& value) {
    const uint32_t kind = KindOf(value);
    if (kind == VALUE_STRING) return Sequence_Find(OvGetString(&value, 0));
    if (!RValueIsNumericKind(kind)) return -1;
    const int index = OvGetInt32(&value, 0);
    return Sequence_Data(index) != nullptr ? index : -1;
}

CSequenceInstance* SequenceInstance_Create(int sequenceIndex, float headPosition, float speedScale) {
    if (Sequence_Data(sequenceIndex) == nullptr) return nullptr;
    auto instance = std::make_unique<CSequenceInstance>();
    instance->m_id = (int32_t)Instances().size();
    instance->m_sequence = sequenceIndex;
    instance->m_headPosition = instance->m_lastHeadPosition = headPosition;
    instance->m_speedScale = speedScale;
    Instances().push_back(std::move(instance));
    return Instances().back().get();
}

CSequenceInstance* SequenceInstance_Find(int id) {
    if (id < 0 || id >= (int)Instances().size()) return nullptr;
    return Instances()[(size_t)id].get();
}

void SequenceInstance_Free(int id) {
    if (SequenceInstance_Find(id) != nullptr) Instances()[(size_t)id].reset();
}

void SequenceTables_Reset() {
    Sequences().clear();
    Instances().clear();
}
