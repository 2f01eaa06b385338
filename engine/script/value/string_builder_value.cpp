// String builder: appending the text form of a value. Built once the value
// conversions and the compiled-code value type exist.
#if __has_include("engine/script/value/conversions.h") && __has_include("engine/script/value/ov_rvalue.h")
#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"

OvStrBuilder& OvStrBuilder::operator<<(const OvRValue& value) {
    int capacity = 256;
    char* text = static_cast<char*>(OvAlloc(capacity));
    text[0] = 0;
    char* pos = text;
    STRING_RValue(&pos, &text, &capacity, &value);
    int len = static_cast<int>(strlen(text));
    char* at = ensureSpace(len + 1);
    memcpy(at, text, static_cast<size_t>(len) + 1);
    m_len += len;
    OvFree(text);
    return *this;
}
#endif
