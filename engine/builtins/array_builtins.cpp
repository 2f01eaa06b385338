// The array builtins.
#include "engine/builtins/array_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/script/code/builtin_args.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/value/value_compare.h"

namespace {

using Array = RefDynamicArrayOfRValue;

// The value a pointer argument leads to, else the argument itself.
RValue* Follow(RValue* v) {
    if (v->kind == VALUE_PTR && v->ptr != nullptr) return static_cast<RValue*>(v->ptr);
    return v;
}

bool IsImmutable(const Array* a) {
    return (a->m_arrayFlags & RefDynamicArrayOfRValue::kFlagImmutable) != 0;
}

// Writes into an argument array run as its owner, so they never copy it.
class OwnerScope {
public:
    explicit OwnerScope(const Array* a) : m_saved(g_CurrentArrayOwner) {
        if (a != nullptr) g_CurrentArrayOwner = a->m_Owner;
    }
    ~OwnerScope() { g_CurrentArrayOwner = m_saved; }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    int64_t m_saved;
};

// Refuses an element count beyond the limit before anything is allocated.
bool SizeOk(const char* name, int64_t size) {
    if (size <= kArrayMaxLength) return true;
    OvError("%s :: array size %lld is too large (limit %d)", name, static_cast<long long>(size),
            kArrayMaxLength);
    return false;
}

// result becomes a new empty array of the current owner.
Array* NewArray(RValue& result) {
    Array* a = ARRAY_RefAlloc();
    Array_SetOwner(a);
    InitArray(result, a);
    return a;
}

// Element index of the array `holder` holds gets a copy of v (reference
// counts, write barrier and growth by the value layer).
void Store(RValue* holder, int index, const RValue& v) {
    SET_RValue_Array(holder, const_cast<RValue*>(&v), nullptr, index);
}

// Calls f with the given values (copied for the call) into result.
void CallFunction(CInstance* self, CInstance* other, const RValue& f, OvRValue& result,
                  std::initializer_list<const RValue*> values) {
    OvRValue argv[3];
    OvRValue* ptrs[3];
    int n = 0;
    for (const RValue* v : values) {
        COPY_RValue(&argv[n], v);
        ptrs[n] = &argv[n];
        ++n;
    }
    OvFRL_CallMethod(self, other, result, n, static_cast<const OvRValue&>(f), ptrs);
}

RValue NumberValue(double d) {
    RValue v;
    InitReal(v, d);
    return v;
}

// f(element, index) read as a bool.
bool Decide(CInstance* self, CInstance* other, const RValue& f, const RValue& element, int index) {
    OvRValue r;
    RValue idx = NumberValue(index);
    CallFunction(self, other, f, r, {&element, &idx});
    return BOOL_RValue(&r);
}

// The visited element, or null once a callback has shortened the array past it.
RValue* Visited(RValue& holder, int index) {
    if (!ArrayOf(holder) || index < 0 || index >= holder.pRefArray->length) return nullptr;
    return holder.pRefArray->m_Array + index;
}

// The array a resizing builtin changes, or null after reporting a value that
// is not an array or an array that is immutable.
Array* ResizableArray(const char* name, int argc, RValue* args) {
    Array* array = ArrayArg(argc, args, 0, name);
    if (array != nullptr && IsImmutable(array)) {
        OvError("Unable to resize an immutable array");
        return nullptr;
    }
    return array;
}

// Argument checks shared by the functional builtins; false after a report.
bool CheckFunctional(const char* name, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, name)) return false;
    if (argc < 2 || !IsFunctionArg(args[1])) {
        OvError("%s :: argument 1 is neither a method or a function", name);
        return false;
    }
    return true;
}

// --- distinct-value sets -----------------------------------------------------------

struct ValueLess {
    bool operator()(const RValue* a, const RValue* b) const {
        return OvCompareVal(*a, *b, g_FRLMathEpsilon, true) == -1;
    }
};
using ValueSet = std::set<const RValue*, ValueLess>;

// result becomes a new array of the set, ascending (written from the largest
// down, so the array grows once).
void WriteSet(RValue& result, const ValueSet& set) {
    NewArray(result);
    int i = static_cast<int>(set.size());
    for (auto it = set.rbegin(); it != set.rend(); ++it)
        Store(&result, --i, **it);
}

// --- sorting ------------------------------------------------------------------------

// A bottom-up merge sort: runs of width 1, 2, 4, ... merged pairwise, the right
// element taken only when it is less than the left one (stable). Every loop is
// bounded by its ranges, so a comparison that is inconsistent (a script
// function, or the tolerance that makes nearby numbers equal) cannot drive it
// outside the items; and both sorting paths below share it, so the same
// comparison outcomes give the same order.
template <typename T, typename Less> void MergeSort(std::vector<T>& items, Less less) {
    size_t n = items.size();
    std::vector<T> tmp(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Written without a branch on the comparison, which random
                // data would mispredict half the time.
                bool right = less(items[j], items[i]);
                tmp[k++] = *(right ? &items[j] : &items[i]);
                j += right;
                i += !right;
            }
            while (i < mid)
                tmp[k++] = items[i++];
            while (j < hi)
                tmp[k++] = items[j++];
        }
        items.swap(tmp);
    }
}

// Sorts element positions, then permutes the block once all comparisons are
// done, so an error thrown by one leaves the array intact.
template <typename Less> void SortArray(Array* a, Less less) {
    int n = a->length;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // Elements are re-read through the array: a script comparison that grows
    // the array may move its block.
    MergeSort(order, [a, &less](int x, int y) { return less(a->m_Array[x], a->m_Array[y]); });
    if (a->length != n) return; // the comparison changed the array: leave it as it is now
    std::vector<RValue> moved(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        moved[static_cast<size_t>(i)] = a->m_Array[order[static_cast<size_t>(i)]];
    if (n > 0) memcpy(static_cast<void*>(a->m_Array), moved.data(), sizeof(RValue) * static_cast<size_t>(n));
}

// The order-argument sort when every element is a number with the same flags
// word (as numbers have): the same merge over the bare doubles, which gives
// the general path's order. False (nothing done) for any other array.
bool SortNumbers(Array* a, bool ascending) {
    const int n = a->length;
    if (n == 0) return true;
    const uint32_t flags = a->m_Array[0].flags;
    std::vector<double> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const RValue& v = a->m_Array[i];
        if ((v.kind & MASK_KIND_RVALUE) != VALUE_REAL || v.flags != flags) return false;
        values[static_cast<size_t>(i)] = v.val;
    }
    const double tolerance = g_FRLMathEpsilon;
    if (tolerance >= 0) {
        // Then x orders before y ascending exactly when x - y < -tolerance: a
        // NaN difference is never before (it compares as 0 or as 2 x tolerance).
        // Descending, x - y > tolerance, and a NaN difference of numbers that
        // are not both infinite counts as 2 x tolerance.
        if (ascending)
            MergeSort(values, [tolerance](double x, double y) { return x - y < -tolerance; });
        else
            MergeSort(values, [tolerance](double x, double y) {
                double d = x - y;
                if (d != d) [[unlikely]]
                    return OvCompareNumbers(x, y, tolerance) > 0;
                return d > tolerance;
            });
    } else if (ascending) {
        MergeSort(values, [tolerance](double x, double y) { return OvCompareNumbers(x, y, tolerance) < 0; });
    } else {
        MergeSort(values, [tolerance](double x, double y) { return OvCompareNumbers(x, y, tolerance) > 0; });
    }
    for (int i = 0; i < n; ++i)
        a->m_Array[i].val = values[static_cast<size_t>(i)];
    return true;
}

bool EqualArrays(Array* a, Array* b, int depth) {
    if (a == b) return true;
    if (a->length != b->length) return false;
    if (depth > 512) {
        OvError("array_equals :: arrays nested too deeply");
        return false;
    }
    for (int i = 0; i < a->length; ++i) {
        RValue& x = a->m_Array[i];
        RValue& y = b->m_Array[i];
        if (ArrayOf(x) && ArrayOf(y)) {
            if (!EqualArrays(x.pRefArray, y.pRefArray, depth + 1)) return false;
        } else if (OvCompareVal(x, y, g_FRLMathEpsilon, false) != 0) {
            return false;
        }
    }
    return true;
}

// Makes room for k zero elements at position i (moved, not copied: the
// values keep their counts).
bool OpenGap(Array* a, int i, int k) {
    int n = a->length;
    if (!Array_SetLength(a, n + k)) return false;
    memmove(static_cast<void*>(a->m_Array + i + k), a->m_Array + i,
            sizeof(RValue) * static_cast<size_t>(n - i));
    for (int x = i; x < i + k; ++x)
        InitReal(a->m_Array[x], 0);
    return true;
}

} // namespace

ArrayVisit computeIterationValues(int argc, RValue* args, int offsetArg, int n) {
    ArrayVisit v{0, 0, 1};
    if (n <= 0) return v;
    double offset = RealArgOr(argc, args, offsetArg, 0.0);
    double length = RealArgOr(argc, args, offsetArg + 1, static_cast<double>(n));
    if (std::isnan(offset)) offset = 0;
    if (std::isnan(length)) length = 0;
    offset = std::min(std::max(offset, -static_cast<double>(n)), static_cast<double>(n - 1));
    int s = static_cast<int>(std::trunc(offset));
    if (s < 0) s += n;
    v.start = s;
    if (length >= 0) {
        v.step = 1;
        v.count = static_cast<int>(std::trunc(std::min(s + length, static_cast<double>(n)))) - s;
    } else {
        v.step = -1;
        v.count = static_cast<int>(std::trunc(std::min(static_cast<double>(s) + 1, -length)));
    }
    if (v.count < 0) v.count = 0;
    return v;
}

// --- lengths and element access ----------------------------------------------------

void F_ArrayLength(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && ArrayOf(args[0])) InitReal(r, args[0].pRefArray->length);
}

void F_ArrayLength2D(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int i = OvGetInt32(a.get(), 1);
    InitReal(r, 0);
    if (!ArrayOf(a[0]) || i < 0 || i >= a[0].pRefArray->length) return;
    RValue& e = a[0].pRefArray->m_Array[i];
    if (ArrayOf(e)) InitReal(r, e.pRefArray->length);
}

void F_ArrayHeight2D(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(r, argc == 1 && ArrayOf(args[0]) ? args[0].pRefArray->length : 0);
}

void F_ArrayGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    RValue* arr = Follow(&a[0]);
    if (arr->kind != VALUE_ARRAY) {
        OvError("array_get :: argument 0 is not an array %d(%08x)", (int)arr->kind, arr->kind);
        return;
    }
    if (arr->pRefArray == nullptr) {
        OvError("array_get :: takes 2 arguments");
        return;
    }
    int i = OvGetInt32(a.get(), 1);
    bool prepare = argc >= 3 && BOOL_RValue(&args[2]);
    if (!GET_RValue(&r, arr, reinterpret_cast<OvObjectBase*>(self), i, prepare, false))
        OvError("array_get :: Index [%d] out of range [%d]", i, g_nMaxIndexRange1);
}

void OvFRL_array_get(RValue& result, RValue& a, int index, bool prepare) {
    RValue* arr = Follow(&a);
    if (!ArrayOf(*arr)) {
        SetUndefined(result);
        return;
    }
    if (!GET_RValue(&result, arr, nullptr, index, prepare, false))
        OvError("array_get :: Index [%d] out of range [%d]", index, g_nMaxIndexRange1);
}

namespace {

// The writes of array_set and its pre form; false after a report.
bool SetElement(const char* name, int argc, int need, RValue* args) {
    RValue* arr = Follow(&args[0]);
    if (argc != need || arr->kind != VALUE_ARRAY || arr->pRefArray == nullptr) {
        if (args[0].kind == VALUE_ARRAY || arr->kind == VALUE_ARRAY)
            OvError("%s :: takes 3 arguments", name);
        else
            OvError("%s :: argument 0 is not an array", name);
        return false;
    }
    int i = OvGetInt32(args, 1);
    if (i < 0) {
        OvError("%s :: variable Index [%d] out of range [%d]", name, i, arr->pRefArray->length);
        return false;
    }
    if (!SizeOk(name, static_cast<int64_t>(i) + 1)) return false;
    OwnerScope owner(arr->pRefArray);
    Store(arr, i, args[2]);
    return true;
}

// Element i of a 2D array, readied for a write: the value layer grows the
// outer array to hold it and makes it a row when it is not one yet.
RValue* Row2D(const char* notArrayText, RValue* arr, int i, const char* rangeText) {
    Array* outer = arr->pRefArray;
    if (i < 0) {
        OvError(rangeText, i, outer->length);
        return nullptr;
    }
    if (!SizeOk("array_set_2d", static_cast<int64_t>(i) + 1)) return nullptr;
    OwnerScope owner(outer);
    RValue place;
    InitReal(place, 0);
    if (!GET_RValue(&place, arr, nullptr, i, true, true) || place.kind != VALUE_PTR) {
        OvError(rangeText, i, g_nMaxIndexRange1);
        return nullptr;
    }
    RValue* row = static_cast<RValue*>(place.ptr);
    if (!ArrayOf(*row)) {
        OvError("%s", notArrayText);
        return nullptr;
    }
    return row;
}

// The 2D writes; result receives the written value (pre) or the old one (post).
void Set2D(const char* base, const char* firstText, int argc, RValue* args, RValue* result, bool post,
           bool nullIsError) {
    if (!TakesArgs(argc, 4, base)) return;
    RValue* arr = Follow(&args[0]);
    if (arr->kind != VALUE_ARRAY) {
        OvError("%s :: argument 0 is not an array", base);
        return;
    }
    if (arr->pRefArray == nullptr) {
        if (nullIsError) OvError("%s :: takes 4 arguments", base);
        return;
    }
    char text[96];
    snprintf(text, sizeof text, "%s :: variable Index [%%d] out of range [%%d]", base);
    int i = OvGetInt32(args, 1);
    int j = OvGetInt32(args, 2);
    RValue* row = Row2D(firstText, arr, i, text);
    if (row == nullptr) return;
    if (j < 0) {
        OvError(text, j, row->pRefArray->length);
        return;
    }
    if (!SizeOk(base, static_cast<int64_t>(j) + 1)) return;
    if (post && result != nullptr) {
        if (j < row->pRefArray->length)
            COPY_RValue(result, &row->pRefArray->m_Array[j]);
        else
            InitReal(*result, 0);
    }
    OwnerScope owner(row->pRefArray);
    Store(row, j, args[3]);
    if (!post && result != nullptr) COPY_RValue(result, &args[3]);
}

} // namespace

void F_ArraySet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    SetElement("array_set", argc, 3, a.get());
}

void OvFRL_array_set(RValue& a, int index, RValue& value) {
    RValue* arr = Follow(&a);
    if (arr->kind != VALUE_ARRAY) {
        OvError("array_set :: argument 0 is not an array");
        return;
    }
    if (arr->pRefArray == nullptr) {
        OvError("array_set :: takes 3 arguments");
        return;
    }
    if (index < 0) {
        OvError("array_set :: variable Index [%d] out of range [%d]", index, arr->pRefArray->length);
        return;
    }
    if (!SizeOk("array_set", static_cast<int64_t>(index) + 1)) return;
    OwnerScope owner(arr->pRefArray);
    Store(arr, index, value);
}

void F_ArraySetPre(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    if (SetElement("array_set_pre", argc, 3, a.get())) COPY_RValue(&r, &a[2]);
}

void F_ArraySetPost(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    RValue* arr = Follow(&a[0]);
    if (!ArrayOf(*arr)) {
        OvError("array_set_post :: argument 0 is not an array");
        return;
    }
    int i = OvGetInt32(a.get(), 1);
    if (i < 0 || i >= arr->pRefArray->length) {
        OvError("array_set_post :: variable Index [%d] out of range [%d]", i, arr->pRefArray->length);
        return;
    }
    COPY_RValue(&r, &arr->pRefArray->m_Array[i]);
    OwnerScope owner(arr->pRefArray);
    Store(arr, i, a[2]);
}

void F_ArrayGet2D(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    RValue* arr = Follow(&a[0]);
    if (argc < 3 || !ArrayOf(*arr)) {
        if (arr->kind == VALUE_ARRAY)
            OvError("array_get_2D :: takes 3 arguments");
        else
            OvError("array_get_2D :: argument 0 is not an array");
        return;
    }
    int i = OvGetInt32(a.get(), 1);
    int j = OvGetInt32(a.get(), 2);
    Array* outer = arr->pRefArray;
    if (i < 0 || i >= outer->length) {
        OvError("array_get_2d :: variable Index [%d] out of range [%d]", i, outer->length);
        return;
    }
    RValue& row = outer->m_Array[i];
    if (!ArrayOf(row)) {
        OvError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (j < 0 || j >= row.pRefArray->length) {
        OvError("array_get_2d :: variable Index [%d] out of range [%d]", j, row.pRefArray->length);
        return;
    }
    COPY_RValue(&r, &row.pRefArray->m_Array[j]);
}

void F_ArraySet2D(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!TakesArgs(argc, 4, "array_set_2d")) return;
    OvFRL_array_set_2D(args[0], OvGetInt32(args, 1), OvGetInt32(args, 2), args[3]);
}

void OvFRL_array_set_2D(RValue& a, int i, int j, RValue& value) {
    RValue argv[4];
    argv[0] = a;
    InitReal(argv[1], i);
    InitReal(argv[2], j);
    argv[3] = value;
    Set2D("array_set_2d", "array_set_2D :: first referenced entry is not an array", 4, argv, nullptr, false,
          false);
}

void F_ArraySet2DPre(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Set2D("array_set_2d_pre", "array_set_2D_pre :: first referenced entry is not an array", argc, args, &r,
          false, true);
}

void F_ArraySet2DPost(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Set2D("array_set_2d_post", "array_set_2D_post :: first referenced entry is not an array", argc, args, &r,
          true, true);
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) g_CurrentArrayOwner = OvGetInt64(args, 0);
}

// --- construction, copying, comparison -------------------------------------------------

void F_ArrayCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    int n = Int32ArgOr(argc, args, 0, 0);
    if (n > 0 && !SizeOk("array_create", n)) return;
    NewArray(r);
    if (n <= 0) return;
    RValue zero = NumberValue(0);
    const RValue& v = argc >= 2 ? args[1] : zero;
    for (int i = n - 1; i >= 0; --i)
        Store(&r, i, v);
}

void F_ArrayCreateExt(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    int n = Int32ArgOr(argc, args, 0, 0);
    if (argc >= 1 && (argc < 2 || !IsFunctionArg(args[1]))) {
        OvError("array_create_ext :: argument 1 is neither a method or a function");
        return;
    }
    if (n >= 1 && !SizeOk("array_create_ext", n)) return;
    NewArray(r);
    for (int i = n - 1; i >= 0; --i) {
        OvRValue value;
        RValue idx = NumberValue(i);
        CallFunction(self, other, args[1], value, {&idx});
        Store(&r, i, value);
    }
}

void F_ArrayCopy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!TakesArgs(argc, 5, "array_copy") || !ArrayArg(argc, args, 0, "array_copy") ||
        !ArrayArg(argc, args, 2, "array_copy"))
        return;
    int di = OvGetInt32(args, 1), si = OvGetInt32(args, 3), length = OvGetInt32(args, 4);
    if (length <= 0) return;
    int64_t srcLength = args[2].pRefArray->length;
    // Only source elements that exist are copied, so the destination grows at
    // most to the last of those.
    int64_t lastK = std::min<int64_t>(length - 1, srcLength - 1 - si);
    if (lastK >= 0 && !SizeOk("array_copy", static_cast<int64_t>(di) + lastK + 1)) return;
    OwnerScope owner(args[0].pRefArray);
    for (int64_t k = length - 1; k >= 0; --k) {
        int64_t from = si + k, to = di + k;
        Array* src = args[2].pRefArray;
        if (from < 0 || from >= src->length || to < 0) continue;
        // A copy first: source and destination may be the same array.
        RValue v;
        COPY_RValue(&v, &src->m_Array[from]);
        Store(&args[0], static_cast<int>(to), v);
        FREE_RValue(&v);
    }
}

void F_ArrayEquals(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!TakesArgs(argc, 2, "array_equals") || !ArrayArg(argc, args, 0, "array_equals") ||
        !ArrayArg(argc, args, 1, "array_equals"))
        return;
    InitBool(r, EqualArrays(args[0].pRefArray, args[1].pRefArray, 0));
}

// --- editing ---------------------------------------------------------------------------

void F_ArrayResize(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int n = OvGetInt32(a.get(), 1);
    Array* arr = ResizableArray("array_resize", argc, a.get());
    if (arr == nullptr) return;
    if (n < 0) n = 0; // a negative size empties the array
    if (!SizeOk("array_resize", n)) return;
    Array_SetLength(arr, n);
}

void F_ArrayPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, "array_push")) return;
    Array* a = args[0].pRefArray;
    if (argc < 2) return;
    if (IsImmutable(a)) {
        OvError("Unable to resize an immutable array");
        return;
    }
    int n = a->length;
    if (!SizeOk("array_push", static_cast<int64_t>(n) + argc - 1)) return;
    OwnerScope owner(a);
    for (int k = argc - 1; k >= 1; --k)
        Store(&args[0], n + k - 1, args[k]);
}

void F_ArrayPop(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, "array_pop")) return;
    Array* a = args[0].pRefArray;
    if (a->length <= 0) return;
    COPY_RValue(&r, &a->m_Array[a->length - 1]);
    Array_SetLength(a, a->length - 1);
}

void F_ArrayInsert(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int i = OvGetInt32(a.get(), 1);
    if (i < 0) {
        OvError("array_insert :: base index cannot be negative");
        return;
    }
    Array* arr = ResizableArray("array_insert", argc, a.get());
    if (arr == nullptr) return;
    int k = argc - 2;
    if (k <= 0) return;
    int n = arr->length;
    if (!SizeOk("array_insert", static_cast<int64_t>(std::max(i, n)) + k)) return;
    OwnerScope owner(arr);
    if (i < n && !OpenGap(arr, i, k)) return;
    for (int x = k - 1; x >= 0; --x)
        Store(&args[0], i + x, args[2 + x]);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    int i = OvGetInt32(a.get(), 1);
    int count = OvGetInt32(a.get(), 2);
    if (i < 0) {
        OvError("array_delete :: base index cannot be negative");
        return;
    }
    if (count < 0) {
        OvError("array_delete :: count delete cannot be negative");
        return;
    }
    Array* arr = ResizableArray("array_delete", argc, a.get());
    if (arr == nullptr) return;
    int n = arr->length;
    if (i > n) {
        OvError("array_delete :: index is not within the array bounds");
        return;
    }
    count = std::min(count, n - i);
    if (count == 0) return;
    for (int x = i; x < i + count; ++x)
        FREE_RValue(&arr->m_Array[x]);
    memmove(static_cast<void*>(arr->m_Array + i), arr->m_Array + i + count,
            sizeof(RValue) * static_cast<size_t>(n - i - count));
    // The tail now holds moved copies; they are cleared, not released.
    for (int x = n - count; x < n; ++x)
        InitReal(arr->m_Array[x], 0);
    Array_SetLength(arr, n - count);
}

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    Array* arr = ResizableArray("array_sort", argc, a.get());
    if (arr == nullptr) return;
    const RValue& order = a[1];
    if (IsFunctionArg(order)) {
        SortArray(arr, [&](const RValue& x, const RValue& y) {
            OvRValue r;
            CallFunction(self, other, order, r, {&x, &y});
            return INT32_RValue(&r) < 0;
        });
        return;
    }
    bool ascending = BOOL_RValue(&order);
    if (SortNumbers(arr, ascending)) return;
    SortArray(arr, [ascending](const RValue& x, const RValue& y) {
        int c = OvCompareVal(x, y, g_FRLMathEpsilon, false);
        return ascending ? c < 0 : -c < 0;
    });
}

void F_ArrayFirst(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, "array_first")) return;
    Array* a = args[0].pRefArray;
    if (a->length > 0) COPY_RValue(&r, &a->m_Array[0]);
}

void F_ArrayLast(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, "array_last")) return;
    Array* a = args[0].pRefArray;
    if (a->length > 0) COPY_RValue(&r, &a->m_Array[a->length - 1]);
}

// --- functional --------------------------------------------------------------------------

void F_ArrayFindIndex(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    InitReal(r, -1);
    if (!CheckFunctional("array_find_index", argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        if (Decide(self, other, args[1], *e, i)) {
            InitReal(r, i);
            return;
        }
    }
}

namespace {
// array_any / array_all: stops at the first call whose answer is `stopOn`.
void AnyAll(const char* name, bool stopOn, RValue& r, CInstance* self, CInstance* other, int argc,
            RValue* args) {
    InitBool(r, !stopOn);
    if (!CheckFunctional(name, argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        if (Decide(self, other, args[1], *e, i) == stopOn) {
            InitBool(r, stopOn);
            return;
        }
    }
}

// array_filter and array_copy_while: the kept elements in visiting order.
void Collect(const char* name, bool stopAtFirstFalse, RValue& r, CInstance* self, CInstance* other, int argc,
             RValue* args) {
    NewArray(r);
    if (!CheckFunctional(name, argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    if (v.count > 0) Array_SetLength(r.pRefArray, v.count);
    int kept = 0;
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        RValue element;
        COPY_RValue(&element, e);
        bool keep = Decide(self, other, args[1], element, i);
        if (keep) Store(&r, kept++, element);
        FREE_RValue(&element);
        if (!keep && stopAtFirstFalse) break;
    }
    Array_SetLength(r.pRefArray, kept);
}
} // namespace

void F_ArrayAny(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    AnyAll("array_any", true, r, self, other, argc, args);
}

void F_ArrayAll(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    AnyAll("array_all", false, r, self, other, argc, args);
}

void F_ArrayForEach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!CheckFunctional("array_foreach", argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        OvRValue result;
        RValue idx = NumberValue(i);
        CallFunction(self, other, args[1], result, {e, &idx});
    }
}

void F_ArrayReduce(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!CheckFunctional("array_reduce", argc, args)) return;
    bool hasInit = argc >= 3;
    ArrayVisit v = computeIterationValues(argc, args, 3, args[0].pRefArray->length);
    if (v.count <= 0) return;
    OvRValue acc;
    int n = 0, i = v.start;
    if (hasInit) {
        COPY_RValue(&acc, &args[2]);
    } else {
        COPY_RValue(&acc, &args[0].pRefArray->m_Array[i]);
        ++n;
        i += v.step;
    }
    for (; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        OvRValue next;
        RValue idx = NumberValue(i);
        CallFunction(self, other, args[1], next, {&acc, e, &idx});
        ASSIGN_RValue(&acc, &next);
    }
    COPY_RValue(&r, &acc);
}

void F_ArrayFilter(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    Collect("array_filter", false, r, self, other, argc, args);
}

void F_ArrayCopyWhile(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    Collect("array_copy_while", true, r, self, other, argc, args);
}

void F_ArrayFilterExt(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    InitReal(r, 0);
    if (!CheckFunctional("array_filter", argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    int kept = 0;
    OwnerScope owner(args[0].pRefArray);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        RValue element;
        COPY_RValue(&element, e);
        if (Decide(self, other, args[1], element, i)) {
            Store(&args[0], v.start + kept * v.step, element);
            ++kept;
        }
        FREE_RValue(&element);
    }
    InitReal(r, kept);
}

void F_ArrayMap(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    NewArray(r);
    if (!CheckFunctional("array_map", argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        OvRValue mapped;
        RValue idx = NumberValue(i);
        CallFunction(self, other, args[1], mapped, {e, &idx});
        Store(&r, n, mapped);
    }
}

void F_ArrayMapExt(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    InitReal(r, 0);
    if (!CheckFunctional("array_map_ext", argc, args)) return;
    ArrayVisit v = computeIterationValues(argc, args, 2, args[0].pRefArray->length);
    int visited = 0;
    OwnerScope owner(args[0].pRefArray);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step) {
        RValue* e = Visited(args[0], i);
        if (e == nullptr) break;
        OvRValue mapped;
        RValue idx = NumberValue(i);
        CallFunction(self, other, args[1], mapped, {e, &idx});
        Store(&args[0], i, mapped);
        ++visited;
    }
    InitReal(r, visited);
}

// --- distinct values, reversal, combination ------------------------------------------

namespace {
// The distinct values of the visited run, ascending; false after a report.
bool UniqueOfRun(int argc, RValue* args, ValueSet& set, ArrayVisit& v) {
    if (!ArrayArg(argc, args, 0, "array_unique")) return false;
    v = computeIterationValues(argc, args, 1, args[0].pRefArray->length);
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step)
        set.insert(&args[0].pRefArray->m_Array[i]);
    return true;
}
} // namespace

void F_ArrayUnique(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    ValueSet set;
    ArrayVisit v;
    if (UniqueOfRun(argc, args, set, v)) WriteSet(r, set);
}

void F_ArrayUniqueExt(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    ValueSet set;
    ArrayVisit v;
    if (!UniqueOfRun(argc, args, set, v)) return;
    // The set points into the array being rewritten: take counted copies first.
    std::vector<RValue> values;
    values.reserve(set.size());
    for (const RValue* p : set) {
        RValue c;
        COPY_RValue(&c, p);
        values.push_back(c);
    }
    OwnerScope owner(args[0].pRefArray);
    int at = v.start;
    for (RValue& c : values) {
        Store(&args[0], at, c);
        FREE_RValue(&c);
        at += v.step;
    }
    InitReal(r, static_cast<double>(values.size()));
}

void F_ArrayReverse(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, "array_reverse")) return;
    ArrayVisit v = computeIterationValues(argc, args, 1, args[0].pRefArray->length);
    NewArray(r);
    // The last visited element comes first.
    for (int n = 0, i = v.start; n < v.count; ++n, i += v.step)
        Store(&r, v.count - 1 - n, args[0].pRefArray->m_Array[i]);
}

void F_ArrayReverseExt(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!ArrayArg(argc, args, 0, "array_reverse_ext")) return;
    Array* a = args[0].pRefArray;
    ArrayVisit v = computeIterationValues(argc, args, 1, a->length);
    InitReal(r, v.count);
    int lo = v.step > 0 ? v.start : v.start - v.count + 1;
    int hi = lo + v.count - 1;
    while (lo < hi)
        std::swap(a->m_Array[lo++], a->m_Array[hi--]);
}

namespace {
// At least two arguments, every one an array; false after a report.
bool CheckCombination(const char* name, int argc, RValue* args) {
    if (!NeedsAtLeast(argc, 2, name)) return false;
    for (int k = 0; k < argc; ++k)
        if (!ArrayArg(argc, args, k, name)) return false;
    return true;
}
} // namespace

void F_ArrayConcat(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckCombination("array_concat", argc, args)) return;
    int64_t total = 0;
    for (int k = 0; k < argc; ++k)
        total += args[k].pRefArray->length;
    if (!SizeOk("array_concat", total)) return;
    NewArray(r);
    if (total > 0) Array_SetLength(r.pRefArray, static_cast<int>(total));
    int at = 0;
    for (int k = 0; k < argc; ++k)
        for (int i = 0; i < args[k].pRefArray->length; ++i)
            Store(&r, at++, args[k].pRefArray->m_Array[i]);
}

void F_ArrayUnion(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckCombination("array_union", argc, args)) return;
    ValueSet set;
    for (int k = 0; k < argc; ++k)
        for (int i = 0; i < args[k].pRefArray->length; ++i)
            set.insert(&args[k].pRefArray->m_Array[i]);
    WriteSet(r, set);
}

void F_ArrayIntersection(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckCombination("array_intersection", argc, args)) return;
    std::map<const RValue*, int, ValueLess> counts;
    for (int k = 0; k < argc; ++k) {
        ValueSet seen;
        for (int i = 0; i < args[k].pRefArray->length; ++i) {
            const RValue* e = &args[k].pRefArray->m_Array[i];
            if (seen.insert(e).second) ++counts[e];
        }
    }
    ValueSet common;
    for (auto& [value, count] : counts)
        if (count == argc) common.insert(value);
    WriteSet(r, common);
}
