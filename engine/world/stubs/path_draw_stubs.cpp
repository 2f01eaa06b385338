// Stand-in for path drawing until paths are drawn: accepts the call and
// reports it (stub_log.h).
#include "engine/support/stub_log.h"
#include "engine/world/path.h"

void CPath::Draw(float, float, bool) {
    StubCall("CPath::Draw");
}
