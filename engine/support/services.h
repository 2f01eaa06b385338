// The shape every services table shares. A services table holds the functions
// that the code of one layer calls in a later subsystem: the table is declared
// beside its callers, every entry starts as a default that does the least the
// callers need (and reports its first call through StubDefault), and the
// owner's installer (<Subsystem>_InstallServices, run by the program at
// start-up in build order) replaces the entries it provides. No caller tests
// an entry for null.
#pragma once

#include <vector>

// One entry as the start-up check sees it: its table and name, the function it
// holds now and its default.
using OvServiceFn = void (*)();
struct ServiceEntry {
    const char* table;
    const char* name;
    OvServiceFn current;
    OvServiceFn fallback;
};

// The entries of one or more tables, listed by each table's _List function.
struct ServiceEntryList {
    std::vector<ServiceEntry> entries;

    template <typename R, typename... A>
    void Add(const char* table, const char* name, R (*current)(A...), R (*fallback)(A...)) {
        entries.push_back(
            {table, name, reinterpret_cast<OvServiceFn>(current), reinterpret_cast<OvServiceFn>(fallback)});
    }
};

// Each table's source lists its entries once, in the table's order, as an
// X-list of X(field, default), and defines the table from it:
//   #define OV_MY_SERVICES(X) X(first, DefaultFirst) X(second, DefaultSecond)
//   OV_DEFINE_SERVICES(My, "my", OV_MY_SERVICES)
// which makes g_MyServices (holding the defaults from the start),
// MyServices_Restore() (every entry back to its default, for the installer)
// and MyServices_List(list). A list that misses an entry does not compile.
#define OV_SERVICE_DEFAULT(field, fallback) .field = fallback,
#define OV_SERVICE_ONE(field, fallback) +1
#define OV_SERVICE_LISTED(field, fallback) list.Add(ov_table, #field, ov_now.field, ov_defaults.field);
#define OV_DEFINE_SERVICES(Name, label, ENTRIES)                                                             \
    namespace {                                                                                              \
    constexpr Name##Services k##Name##ServiceDefaults = {ENTRIES(OV_SERVICE_DEFAULT)};                       \
    static_assert(sizeof(Name##Services) == (0 ENTRIES(OV_SERVICE_ONE)) * sizeof(OvServiceFn),               \
                  #Name "Services: list every entry");                                                       \
    void Name##Services_Restore() {                                                                          \
        g_##Name##Services = k##Name##ServiceDefaults;                                                       \
    }                                                                                                        \
    }                                                                                                        \
    Name##Services g_##Name##Services = k##Name##ServiceDefaults;                                            \
    void Name##Services_List(ServiceEntryList& list) {                                                       \
        const char* const ov_table = (label);                                                                \
        const Name##Services& ov_now = g_##Name##Services;                                                   \
        const Name##Services& ov_defaults = k##Name##ServiceDefaults;                                        \
        ENTRIES(OV_SERVICE_LISTED)                                                                           \
    }
