// Edits that filter what is typed into them, character by character (WM_CHAR): a set of allowed
// characters, digits up to a maximum value, and file names. A refused character beeps and leaves
// the text as it was. The installer's digit and drive-letter fields use TCharSetEdit as well.
//
// Each is built on a dialog's edit of that id; the text limit counts characters.
#pragma once

#include <string>

#include "platform/owl/owl.h"

namespace console {

class TCharSetEdit : public owl::TEdit {
 public:
  // Characters above 31 that are not in `allowed` are refused; control characters pass.
  TCharSetEdit(owl::TWindowsObject* parent, int resourceId, int textLimit, const char* allowed);
  void FilterChar(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TCharSetEdit);

 private:
  std::string allowed_;
};

class TNumberEdit : public owl::TEdit {
 public:
  // Only digits; a digit that would make the whole text greater than maximum is taken out again
  // and the selection it replaced is put back.
  TNumberEdit(owl::TWindowsObject* parent, int resourceId, int textLimit, long maximum);
  void FilterChar(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TNumberEdit);

 private:
  long maximum_;
};

class TFileNameEdit : public owl::TEdit {
 public:
  // Refuses the characters a DOS base name may not hold, '.', '\\' and the blank among them.
  TFileNameEdit(owl::TWindowsObject* parent, int resourceId, int textLimit);
  void FilterChar(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TFileNameEdit);
};

}  // namespace console
