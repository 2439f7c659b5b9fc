// The DDE parameter packing: two words in the low 32 bits of lParam, as 16-bit Windows had it.
#include "platform/win/dde.h"

LPARAM PackDDElParam(UINT, UINT_PTR low, UINT_PTR high) { return MAKELPARAM(low, high); }

BOOL UnpackDDElParam(UINT, LPARAM lParam, UINT_PTR* low, UINT_PTR* high) {
  if (low != nullptr) *low = LOWORD(lParam);
  if (high != nullptr) *high = HIWORD(lParam);
  return TRUE;
}

BOOL FreeDDElParam(UINT, LPARAM) { return TRUE; }

LPARAM ReuseDDElParam(LPARAM, UINT, UINT messageOut, UINT_PTR low, UINT_PTR high) {
  return PackDDElParam(messageOut, low, high);
}
