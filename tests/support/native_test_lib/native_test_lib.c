/* A native library for the native-library tests. Every function records the
 * arguments it received in a log ("d<number>," for a double, "t<text>," or
 * "tnull," for a text) that native_log() returns. Functions are named after
 * their signature: n_<argument kinds>_<result kind>, d a double and t a text,
 * "v" for no arguments; r<count>_<result kind> take <count> doubles.
 * A double result is the sum of the double arguments plus 0.25; a text result
 * is the log itself. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static char g_log[2048];
static double g_sum;

static void log_reset(void) {
    g_log[0] = '\0';
    g_sum = 0.25;
}
static void log_d(double x) {
    size_t n = strlen(g_log);
    snprintf(g_log + n, sizeof g_log - n, "d%g,", x);
    g_sum += x;
}
static void log_t(const char* text) {
    size_t n = strlen(g_log);
    snprintf(g_log + n, sizeof g_log - n, "t%s,", text != NULL ? text : "null");
}

const char* native_log(void) {
    return g_log;
}
const char* returns_null(void) {
    return NULL;
}

#define A_d double
#define A_t const char*
#define L_d(x) log_d(x)
#define L_t(x) log_t(x)
#define R_d double
#define R_t const char*
#define RET_d return g_sum;
#define RET_t return g_log;

#define F0(r)                                                                                                \
    R_##r n_v_##r(void) {                                                                                    \
        log_reset();                                                                                         \
        RET_##r                                                                                              \
    }
#define F1(a, r)                                                                                             \
    R_##r n_##a##_##r(A_##a x0) {                                                                            \
        log_reset();                                                                                         \
        L_##a(x0);                                                                                           \
        RET_##r                                                                                              \
    }
#define F2(a, b, r)                                                                                          \
    R_##r n_##a##b##_##r(A_##a x0, A_##b x1) {                                                               \
        log_reset();                                                                                         \
        L_##a(x0);                                                                                           \
        L_##b(x1);                                                                                           \
        RET_##r                                                                                              \
    }
#define F3(a, b, c, r)                                                                                       \
    R_##r n_##a##b##c##_##r(A_##a x0, A_##b x1, A_##c x2) {                                                  \
        log_reset();                                                                                         \
        L_##a(x0);                                                                                           \
        L_##b(x1);                                                                                           \
        L_##c(x2);                                                                                           \
        RET_##r                                                                                              \
    }
#define F4(a, b, c, e, r)                                                                                    \
    R_##r n_##a##b##c##e##_##r(A_##a x0, A_##b x1, A_##c x2, A_##e x3) {                                     \
        log_reset();                                                                                         \
        L_##a(x0);                                                                                           \
        L_##b(x1);                                                                                           \
        L_##c(x2);                                                                                           \
        L_##e(x3);                                                                                           \
        RET_##r                                                                                              \
    }

#define ALL1(r) F1(d, r) F1(t, r)
#define ALL2(r) F2(d, d, r) F2(d, t, r) F2(t, d, r) F2(t, t, r)
#define ALL3(r)                                                                                              \
    F3(d, d, d, r)                                                                                           \
    F3(d, d, t, r) F3(d, t, d, r) F3(d, t, t, r) F3(t, d, d, r) F3(t, d, t, r) F3(t, t, d, r) F3(t, t, t, r)
#define ALL4_FROM(a, r)                                                                                      \
    F4(a, d, d, d, r)                                                                                        \
    F4(a, d, d, t, r)                                                                                        \
    F4(a, d, t, d, r)                                                                                        \
    F4(a, d, t, t, r) F4(a, t, d, d, r) F4(a, t, d, t, r) F4(a, t, t, d, r) F4(a, t, t, t, r)
#define ALL(r) F0(r) ALL1(r) ALL2(r) ALL3(r) ALL4_FROM(d, r) ALL4_FROM(t, r)

/* clang-format off */
ALL(d)
ALL(t)
typedef int mixed_signatures_end;
/* clang-format on */

#define P5 double x0, double x1, double x2, double x3, double x4
#define P6 P5, double x5
#define P7 P6, double x6
#define P8 P7, double x7
#define P9 P8, double x8
#define P10 P9, double x9
#define P11 P10, double x10
#define P12 P11, double x11
#define P13 P12, double x12
#define P14 P13, double x13
#define P15 P14, double x14
#define P16 P15, double x15
#define L5                                                                                                   \
    log_d(x0);                                                                                               \
    log_d(x1);                                                                                               \
    log_d(x2);                                                                                               \
    log_d(x3);                                                                                               \
    log_d(x4);
#define L6 L5 log_d(x5);
#define L7 L6 log_d(x6);
#define L8 L7 log_d(x7);
#define L9 L8 log_d(x8);
#define L10 L9 log_d(x9);
#define L11 L10 log_d(x10);
#define L12 L11 log_d(x11);
#define L13 L12 log_d(x12);
#define L14 L13 log_d(x13);
#define L15 L14 log_d(x14);
#define L16 L15 log_d(x15);
#define FR(n, res)                                                                                           \
    R_##res r##n##_##res(P##n) {                                                                             \
        log_reset();                                                                                         \
        L##n RET_##res                                                                                       \
    }
#define FRBOTH(n) FR(n, d) FR(n, t)

/* clang-format off */
FRBOTH(5) FRBOTH(6) FRBOTH(7) FRBOTH(8) FRBOTH(9) FRBOTH(10) FRBOTH(11) FRBOTH(12) FRBOTH(13) FRBOTH(14)
FRBOTH(15) FRBOTH(16)
typedef int signatures_end;
/* clang-format on */

/* The engine's script value (16 bytes) and shared string record, as far as the
 * builtin-signature functions below read and write them. */
struct RefString {
    const char* text;
    int32_t count;
    int32_t length;
};
struct RValue {
    union {
        double val;
        struct RefString* str;
    };
    uint32_t flags;
    uint32_t kind;
};

/* Exported under the linker name of "builtin" with the builtin signature:
 * answers argc + 100 x (length of the first argument when it is a string). */
void _Z7builtinR6RValueP9CInstanceS2_iPS_(struct RValue* result, void* self, void* other, int argc,
                                          struct RValue* args) {
    (void)self;
    (void)other;
    double n = argc;
    if (argc > 0 && args[0].kind == 1 && args[0].str != NULL && args[0].str->text != NULL)
        n += 100.0 * (double)strlen(args[0].str->text);
    result->kind = 0;
    result->val = n;
}

/* Initialisation functions: a plain one and one with the builtin signature. */
void init_plain(const char* argument) {
    log_reset();
    log_t(argument);
}
void _Z12init_builtinR6RValueP9CInstanceS2_iPS_(struct RValue* result, void* self, void* other, int argc,
                                                struct RValue* args) {
    (void)result;
    (void)self;
    (void)other;
    log_reset();
    log_t(argc == 1 && args[0].kind == 1 && args[0].str != NULL ? args[0].str->text : NULL);
}

/* Keeps the callbacks it is handed and uses them in callbacks_use(). */
typedef void (*AsyncEventFn)(int, int);
typedef int (*CreateMapFn)(int, ...);
typedef void (*MapAddRealFn)(int, const char*, double);
typedef void (*MapAddTextFn)(int, const char*, const char*);
static AsyncEventFn g_async;
static CreateMapFn g_createMap;
static MapAddRealFn g_addReal;
static MapAddTextFn g_addText;

void test_RegisterCallbacks(void* async, void* createMap, void* addReal, void* addText) {
    g_async = (AsyncEventFn)async;
    g_createMap = (CreateMapFn)createMap;
    g_addReal = (MapAddRealFn)addReal;
    g_addText = (MapAddTextFn)addText;
}

/* Makes a map {a: 1, b: "x"}, adds c = 2.5 and d = "y", queues event 70 with
 * it and answers the map index. */
double callbacks_use(void) {
    if (g_createMap == NULL) return -100.0;
    int map = g_createMap(2, "a", 1.0, (const char*)NULL, "b", 0.0, "x");
    g_addReal(map, "c", 2.5);
    g_addText(map, "d", "y");
    g_async(map, 70);
    return map;
}
