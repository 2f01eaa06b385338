// String builder: appending the text form of a value. Built once the value
// conversions and the compiled-code value type exist.
#if __has_include("engine/script/value/conversions.h") && __has_include("engine/script/value/ov_rvalue.h")
#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/scoped_block.h"

OvStrBuilder& OvStrBuilder::operator<<(const OvRValue& value) {
    int capacity = 256;
    // Freed also when a report unwinds through the text form.
    ScopedBlock<char> text(static_cast<char*>(OvAlloc(capacity)));
    text.get()[0] = 0;
    char* pos = text.get();
    STRING_RValue(&pos, text.slot(), &capacity, &value);
    int len = static_cast<int>(strlen(text.get()));
    char* at = ensureSpace(len + 1);
    memcpy(at, text.get(), static_cast<size_t>(len) + 1);
    m_len += len;
    return *this;
}
#endif
