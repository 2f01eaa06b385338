// What HTTP tests compare: a delivered event's map as texts, and a complete
// HTTP/1.1 answer for a loopback server's handler. Header-only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"

namespace testhttp {

// Every entry of map index as text (numbers without decimals); empty when
// there is no such map.
inline std::map<std::string, std::string> DsMapTexts(int index) {
    std::map<std::string, std::string> texts;
    if (CDS_Map* map = GetDsMap(index))
        for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
            const RValue& v = map->Find(key)->m_value;
            texts[key->pRefString->get()] =
                v.kind == VALUE_STRING ? v.pRefString->get() : std::to_string((long long)v.val);
        }
    return texts;
}

// "HTTP/1.1 <status>" with the body and its length; the connection closes.
inline std::string HttpAnswer(const std::string& status, const std::vector<uint8_t>& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body.begin(), body.end());
}

} // namespace testhttp
