/*
 * Finds the handler for a message by walking the object's message maps along their base links
 * until a null one, as in the empty root map here.
 */
#include "framework/cmd_target.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The zero message ends OnCmdMsg's scan of a table.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

bool CCmdTarget::OnCmdMsg(UINT message, UINT code, UINT id, LRESULT* result) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->message != 0; ++entry) {
      // The first match wins, so a map's entry hides equal ones further along the base links.
      if (entry->message != message || entry->code != code || entry->id != id) continue;
      if (entry->on_cursor != nullptr) {
        *result = reinterpret_cast<LRESULT>((this->*entry->on_cursor)());
      } else {
        (this->*entry->on_void)();
        *result = 0;
      }
      return true;
    }
  }
  // Without a match, *result stays unwritten.
  return false;
}
