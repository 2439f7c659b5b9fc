// The ObjectWindows-like classes over the window core: interface objects that own their window,
// dialogs with response tables, the control classes, the scroller, the input dialog and the
// application with its message loop.
//
// Invariants: an object and its window know each other from the window's first message (WM_NCCREATE
// or WM_INITDIALOG) to WM_NCDESTROY, after which HWindow is null; a parent deletes its child objects;
// controls made with the resource-id constructor are bound to the dialog's item of that id when the
// dialog starts and subclassed, so their own tables (a filtering edit's WM_CHAR) see the messages
// first; a modal dialog is ended with EndDialog, a modeless window is destroyed and its object
// deleted once no message of it is being handled.
#pragma once

#include <string>
#include <vector>

#include "platform/owl/response_table.h"
#include "platform/win/win.h"

namespace owl {

// The end code of ExecDialog / Execute for a dialog that could not be made; callers show their
// "insufficient memory" message for it.
constexpr int EXEC_FAILED = -1;
constexpr int EM_INVALIDMAINWINDOW = -3;

// The class library's edit commands, answered by the focused edit.
constexpr UINT CM_EDITCUT = 24320;
constexpr UINT CM_EDITCOPY = 24321;
constexpr UINT CM_EDITPASTE = 24322;
constexpr UINT CM_EDITDELETE = 24323;
constexpr UINT CM_EDITCLEAR = 24324;
constexpr UINT CM_EDITUNDO = 24325;
// The standard exit command of the main window's menu.
constexpr UINT CM_EXIT = 24338;

class TApplication;
class TScroller;

class TWindowsObject {
 public:
  explicit TWindowsObject(TWindowsObject* parent, const char* title = nullptr);
  virtual ~TWindowsObject();
  TWindowsObject(const TWindowsObject&) = delete;
  TWindowsObject& operator=(const TWindowsObject&) = delete;

  HWND HWindow = nullptr;
  TWindowsObject* Parent = nullptr;
  std::string Title;
  int Status = 0;  // non-zero: the object could not be made

  virtual bool Create() = 0;
  // Runs when the window exists and its child objects are bound or created.
  virtual void SetupWindow();
  // Asks the children; a window that must not close yet returns false.
  virtual bool CanClose();
  // The close request: CanClose, then ShutDownWindow.
  virtual void CloseWindow(int result = IDCANCEL);
  virtual void ShutDownWindow(int result = IDCANCEL);
  virtual void Destroy(int result = IDCANCEL);

  void Show(int command);
  void SetCaption(const char* caption);
  TApplication* GetApplication() const;
  HINSTANCE GetInstance() const;
  TWindowsObject* ChildWithId(int id) const;
  const std::vector<TWindowsObject*>& Children() const { return children_; }
  void EnableAutoDelete(bool on) { autoDelete_ = on; }

  static TWindowsObject* FromHandle(HWND window);

  static const TResponseTable& ResponseTable();
  virtual const TResponseTable& GetResponseTable() const { return ResponseTable(); }
  // What happens to a message no table entry takes (or that a handler passes on).
  virtual void DefaultProcessing(TMessage& msg);

  // Default responses.
  void WMClose(TMessage& msg);
  void WMDestroy(TMessage& msg);

  // The window procedures of interface objects.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static BOOL CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  void Bind(HWND window, bool subclass);
  void Unbind();
  void SetupChildren();
  // Dispatches through the tables; false when no entry took the message.
  bool Dispatch(TMessage& msg);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual bool IsModalDialog() const { return false; }
  void AddChild(TWindowsObject* child);
  void RemoveChild(TWindowsObject* child);
  static void EndBinding(TWindowsObject* object);

  WNDPROC previousProc_ = nullptr;  // a subclassed control's own procedure

 private:
  void DeleteWhenIdle();
  std::vector<TWindowsObject*> children_;
  int dispatching_ = 0;
  bool deletePending_ = false;
  bool autoDelete_ = true;
};

struct TWindowAttr {
  DWORD Style = WS_OVERLAPPEDWINDOW;
  DWORD ExStyle = 0;
  int X = CW_USEDEFAULT, Y = 0, W = CW_USEDEFAULT, H = 0;
  std::string Menu;  // menu template name
  int Id = 0;
  LPVOID Param = nullptr;
};

class TWindow : public TWindowsObject {
 public:
  explicit TWindow(TWindowsObject* parent, const char* title = nullptr);
  ~TWindow() override;

  TWindowAttr Attr;
  TScroller* Scroller = nullptr;  // owned

  bool Create() override;
  virtual std::string GetClassName() const { return "OwlWindow"; }
  virtual void GetWindowClass(WNDCLASS& wc);
  bool AssignMenu(const char* menuName);

  void WMHScroll(TMessage& msg);
  void WMVScroll(TMessage& msg);
  void WMSize(TMessage& msg);
  void CMExit(TMessage& msg);
  DECLARE_RESPONSE_TABLE(TWindow);
};

class TDialog : public TWindowsObject {
 public:
  TDialog(TWindowsObject* parent, const char* resourceName);

  std::string ResourceName;
  bool IsModal = false;

  // Modal: the end code, or EXEC_FAILED when the dialog could not be made.
  virtual int Execute();
  // Modeless.
  bool Create() override;
  void ShutDownWindow(int result = IDCANCEL) override;

  virtual void Ok(TMessage& msg);
  virtual void Cancel(TMessage& msg);
  void WMInitDialog(TMessage& msg);
  void DefaultProcessing(TMessage& msg) override;

  DECLARE_RESPONSE_TABLE(TDialog);

 protected:
  bool IsModalDialog() const override { return IsModal; }
};

class TInputDialog : public TDialog {
 public:
  // Edits buffer in place: it is the initial text and, after OK, the typed one (at most room - 1).
  TInputDialog(TWindowsObject* parent, const char* title, const char* prompt, char* buffer, int room);
  static constexpr int ID_PROMPT = 4091;
  static constexpr int ID_INPUT = 4092;
  static constexpr const char* RESOURCE_NAME = "SD_INPUTDIALOG";

  void SetupWindow() override;
  bool CanClose() override;

 private:
  std::string prompt_;
  char* buffer_;
  int room_;
};

// ---- controls ---------------------------------------------------------------------------------

class TControl : public TWindow {
 public:
  // A new control window, made when its parent's window exists.
  TControl(TWindowsObject* parent, int id, const char* title, int x, int y, int w, int h);
  // The interface object of the parent dialog's control with that id.
  TControl(TWindowsObject* parent, int resourceId);

  int Id = 0;
  bool FromResource = false;

  bool Create() override;
  bool BindToResource();
  std::string GetClassName() const override { return controlClass_; }

 protected:
  bool Adopt(HWND window);
  std::string controlClass_ = "STATIC";
};

class TStatic : public TControl {
 public:
  TStatic(TWindowsObject* parent, int id, const char* title, int x, int y, int w, int h, int textLength = 0);
  TStatic(TWindowsObject* parent, int resourceId, int textLength = 0);
  int TextLength = 0;  // the room of the text with its NUL; 0: no limit
  int GetText(char* buffer, int room) const;
  void SetText(const char* text);
  void Clear();
};

class TButton : public TControl {
 public:
  TButton(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault = false);
  TButton(TWindowsObject* parent, int resourceId);
};

class TCheckBox : public TButton {
 public:
  TCheckBox(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, TWindowsObject* group = nullptr);
  TCheckBox(TWindowsObject* parent, int resourceId, TWindowsObject* group = nullptr);
  TWindowsObject* Group = nullptr;
  void Check() { SetCheck(BST_CHECKED); }
  void Uncheck() { SetCheck(BST_UNCHECKED); }
  void Toggle();
  UINT GetCheck() const;
  void SetCheck(UINT state);
};

class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, TWindowsObject* group = nullptr);
  TRadioButton(TWindowsObject* parent, int resourceId, TWindowsObject* group = nullptr);
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h);
  TGroupBox(TWindowsObject* parent, int resourceId);
};

class TEdit : public TStatic {
 public:
  TEdit(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, int textLength, bool multiline);
  TEdit(TWindowsObject* parent, int resourceId, int textLength);

  void SetupWindow() override;
  int GetNumLines() const;
  int GetLineLength(int line) const;
  // The line without its break, cut to room - 1, NUL-terminated.
  int GetLine(char* buffer, int room, int line) const;
  void GetSelection(int& start, int& end) const;
  void SetSelection(int start, int end);
  void Insert(const char* text);  // replaces the selection
  void DeleteSelection();
  bool IsModified() const;
  void ClearModify();
  void SetReadOnly(bool readOnly);
  bool CanUndo() const;
  void Undo();
  void Cut();
  void Copy();
  void Paste();

  void CMEditCut(TMessage& msg);
  void CMEditCopy(TMessage& msg);
  void CMEditPaste(TMessage& msg);
  void CMEditDelete(TMessage& msg);
  void CMEditClear(TMessage& msg);
  void CMEditUndo(TMessage& msg);
  DECLARE_RESPONSE_TABLE(TEdit);
};

class TListBox : public TControl {
 public:
  TListBox(TWindowsObject* parent, int id, int x, int y, int w, int h);
  TListBox(TWindowsObject* parent, int resourceId);

  int AddString(const char* text);
  int InsertString(const char* text, int index);
  int DeleteString(int index);
  void ClearList();
  int GetCount() const;
  // The item's text cut to room - 1, NUL-terminated; its length, or -1 for no such item.
  int GetString(char* buffer, int room, int index) const;
  int GetStringLen(int index) const;
  int FindString(const char* prefix, int start = -1) const;
  int FindExactString(const char* text, int start = -1) const;
  int GetSelIndex() const;
  int SetSelIndex(int index);
  int GetSelString(char* buffer, int room) const;
  int SetSelString(const char* prefix, int start = -1);
  int GetSelCount() const;
  int GetSelIndexes(int* indexes, int max) const;
  int SetSel(int index, bool select);
  DWORD GetItemData(int index) const;
  int SetItemData(int index, DWORD data);
  void SetHorizontalExtent(int extent);
  int GetHorizontalExtent() const;
  void SetColumnWidth(int width);

 protected:
  virtual UINT Msg(UINT listMessage) const { return listMessage; }
};

class TComboBox : public TListBox {
 public:
  TComboBox(TWindowsObject* parent, int id, int x, int y, int w, int h, DWORD style, int textLength);
  TComboBox(TWindowsObject* parent, int resourceId, int textLength);
  int TextLength = 0;

  void SetupWindow() override;
  int GetText(char* buffer, int room) const;
  void SetText(const char* text);
  void ShowList();
  void HideList();

 protected:
  UINT Msg(UINT listMessage) const override;
};

class TScrollBar : public TControl {
 public:
  TScrollBar(TWindowsObject* parent, int id, int x, int y, int w, int h, bool horizontal);
  TScrollBar(TWindowsObject* parent, int resourceId);
  int GetPosition() const;
  void SetPosition(int position);
  void SetRange(int minimum, int maximum);
  void GetRange(int& minimum, int& maximum) const;
};

// Scrolls a window's contents in units over its own scroll bars.
class TScroller {
 public:
  TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange);
  TWindow* Window;
  int XUnit, YUnit;
  long XRange, YRange;
  long XPos = 0, YPos = 0;
  long XLine = 1, YLine = 1;
  long XPage = 1, YPage = 1;

  void SetRange(long xRange, long yRange);
  void SetUnits(int xUnit, int yUnit);
  void SetSBarRange();
  void ScrollTo(long x, long y);
  void ScrollBy(long dx, long dy) { ScrollTo(XPos + dx, YPos + dy); }
  void HScroll(WPARAM code, int thumb);
  void VScroll(WPARAM code, int thumb);
};

// ---- the application --------------------------------------------------------------------------

class TApplication {
 public:
  TApplication(const char* name, HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  std::string Name;
  HINSTANCE hInstance;
  HINSTANCE hPrevInstance;
  LPSTR lpCmdLine;
  int nCmdShow;
  TWindowsObject* MainWindow = nullptr;  // owned
  int Status = 0;

  virtual void InitApplication() {}
  virtual void InitInstance();
  virtual void InitMainWindow();
  // Runs the message loop until the main window ends; the exit status is in Status.
  virtual void Run();
  virtual void MessageLoop();
  // Keyboard handling of the modeless dialogs; true when the message was taken.
  virtual bool ProcessAppMsg(MSG& msg);
  virtual bool CanClose();

  // Runs a modal dialog and deletes it: its end code, or EXEC_FAILED (also for no object).
  int ExecDialog(TWindowsObject* dialog);
  // Creates a window (modeless dialogs included); nullptr, with the object deleted, on failure.
  TWindowsObject* MakeWindow(TWindowsObject* window);

  static TApplication* Current();
};

}  // namespace owl
