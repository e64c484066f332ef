// Form window of the data-entry forms, without the window: the size class and geometry of a
// window, one control layout per form object, the window's state and the transfer of
// values between the record buffer and a view model of its controls. forms/win makes Qt
// widgets from these and connects through FormWindowHook.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/HDFrRW2.h"
#include "support/hserr2.h"

struct WorkArea;
struct NExType;
struct IndexHandle;

// Start check 11: defines the integer symbols "LBPARAM" and "IMPARAM" (owner 1031), in
// this order; the first failure's error id, 0 on success.
int32_t DefineFormSymbols();

// ---- size classes
constexpr int kFallbackSizeClass = 5;
// The class to use on a screen of screenWidth x screenHeight pixels, starting from cls.
int PickFormSizeClass(int cls, bool askLargest, bool designMode, int screenWidth, int screenHeight);
// The screen as the window library sees it; the headless default answers 1024 x 768.
extern void (*FormScreenSizeHook)(int &width, int &height);
// Keeps setting 6 (FormSize) valid for the screen.
void ChooseFormSizeClass(bool askLargest, bool designMode);

// ---- geometry and control layouts
struct FormRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool operator==(const FormRect &) const = default;
};

// Mode flags of one window.
struct FormWindowMode {
  bool design = false;
  bool query = false;
  bool append = false;
  bool displayOnly = false;
  bool writeBack = false;
  bool connections = false;
  bool runEntryProgram = false;
  bool reservedMovable = false;
};

enum FormButton { fbSave = 0, fbCancel, fbBack, fbNext, fbEdit, kFormButtonCount };
constexpr int kFormButtonTags[kFormButtonCount] = {2, 3, 4, 5, 0};

// Window geometry; client = window (the window library draws no frame into it).
struct FormGeometry {
  int sizeClass = 0;
  int left = 0, top = 0, width = 0, height = 0;
  int headlineReserve = 0;       // breadcrumb headline above the pages
  FormRect pages;                // the page control
  double verticalScale = 1.0;    // kept per window: nested forms do not rescale their owner
  int designWidth = 800;
  int editWidth = 0, editHeight = 0;  // layout editor bounds
  int lineHeight = 24;
  std::array<FormRect, kFormButtonCount> buttons{};
  FormRect help;                 // Label1
  int helpFontSize = 8;

  int ScaleX(int x) const;
  int ScaleY(int y) const;
};

enum class FormControlKind : uint8_t {
  None, Memo, Button, CheckBox, Label, Bevel, Image, ListBox, SimpleCombo, ComboBox
};

struct FormControlSpec {
  int object = 0;
  int tag = 0;                   // object + 100
  FormControlKind kind = FormControlKind::None;
  int page = 1;
  FormRect rect;
  bool hidden = false;
  std::string fontName;          // Windows-1252 face name
  int fontSize = 0;              // 0: the window's size
  uint8_t fontStyle = 0;         // 1 bold, 2 italic, 4 underline, 8 strike-out
  int32_t textColour = 0;        // BGR as the form stores it
  int32_t backColour = -1;       // -1: none (transparent label, standard edit)
  bool readOnly = false;
  bool enabled = true;
  bool rightAlign = false;
  bool wordWrap = false;
  bool tabStop = false;
  bool autoSize = false;
  int tabOrder = 0;
  int maxLength = 0;             // 0: no limit
  int bevelStyle = 0;            // 1 raised box, 2 lowered box, 3 raised frame, 4 lowered frame
  int itemHeight = 0;            // combo boxes; list boxes: adjustment
  int dropDownCount = 0;
  bool horizontalScroll = false; // list boxes: 1000 px range
  std::string caption;           // Windows-1252
  std::string hint;
  std::vector<std::string> items;
};

struct FormLayout {
  FormGeometry geo;
  std::string windowCaption;     // design mode
  std::string helpText;          // Label1
  bool helpShown = false;
  std::array<std::string, kFormButtonCount> buttonCaptions;
  int buttonFontSize = 10;
  std::vector<std::string> tabCaptions;  // one per page
  std::string tabFontName;
  int tabFontSize = 10;
  uint8_t tabFontStyle = 0;
  int32_t windowColour = 0;
  std::vector<FormControlSpec> controls;
  std::array<int, kFormSlots + 1> controlOf{};  // object -> index in controls + 1, 0 none
  int firstFocus = 0;            // object number
  bool hasReplaceRules = false;
  std::string eventProgram;

  FormControlSpec *Spec(int object) {
    int i = controlOf[static_cast<size_t>(object)];
    return i ? &controls[static_cast<size_t>(i - 1)] : nullptr;
  }
  const FormControlSpec *Spec(int object) const {
    int i = controlOf[static_cast<size_t>(object)];
    return i ? &controls[static_cast<size_t>(i - 1)] : nullptr;
  }
};

constexpr int kDisabledFieldSlots = 245;
using DisabledFields = std::array<int32_t, kDisabledFieldSlots>;

// The caption of an object in the current language (English stands in for an empty Spanish one).
std::string ObjectCaption(const FormObject &o);
// Pages, geometry and one layout per object. On failure the FormDef is freed and the
// error id returned (31020101 ... 31020701); objects on a page the form lacks are skipped
// with the notice 31020601. Graph fields rewrite their companions in the FormDef.
int32_t BuildFormLayout(FormDef *&form, WorkArea *area, const FormWindowMode &mode, int screenWidth,
                        int screenHeight, int left, int top, const DisabledFields *disabledFields,
                        FormLayout &out);

// ---- the window's state and the view model of its controls
struct FormControlView {
  std::string text;              // Windows-1252
  int checked = 0;               // check boxes: 0, 1, 2 greyed
  int itemIndex = 0;             // combo boxes
  bool enabled = true;
  bool readOnly = false;
  bool bold = false;
  bool invalid = false;          // stored text could not be shown as it should (kept on save)
  bool keepStored = false;       // the control does not write its field back
  bool colourSet = false;
  int32_t colour = 0, fontColour = 0;
  std::string fontName;          // chosen by a field (FontNo 32 + n); empty: the layout's
  std::string entryText;         // the text on entry, to undo an invalid entry
  // List boxes and combo boxes filled by programs; Windows-1252.
  std::vector<std::string> items;
  int selected = -1;
  int columns = 1;
  bool sorted = false;
  std::string caption;           // buttons whose caption the form changes (counts, rules)
  bool captionSet = false;
  std::string picture;           // ShowImage objects: the picture file shown now
  std::string hint;              // image objects: the hint a program gave
  std::string pendingPicture;    // image objects: a picture a program gave before the window was built
};

class HostControl;

struct FormSession {
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;     // record buffer; owned by the entry point's caller
  FormDef *form = nullptr;
  FormLayout layout;
  FormWindowMode mode;
  void *owner = nullptr;
  int left = 0, top = 0;
  int32_t record = 0, startRecord = 0, previousRecord = 0;
  uint8_t direction = 0;         // 0 next, 1 previous, 2 stop, 3 no navigation
  int32_t result = -1;
  int scopeMode = 0;
  int32_t scopeRecord = 0;
  NExType *condition = nullptr;
  bool changed = false, ready = false, programRunning = false;
  bool breadcrumbPushed = false;
  std::string caption;           // one-shot caption from the caller
  std::array<FormControlView, kFormSlots + 1> view{};
  // Buttons and caption as the window shows them; open: the window stays after a display.
  bool open = false;
  bool saveEnabled = false;
  bool backVisible = true, nextVisible = true, backEnabled = true, nextEnabled = true;
  int cancelCaptionMsg = 170;
  std::string windowCaption;

  // Shows records and closes: 1 first display, 2 save and close, 3 close without saving,
  // 4 save and move one step in the direction. The window closes when open turns false.
  // 0 or the error id that was shown.
  int32_t Anzeigen(int displayMode);
  void SetSaveState(bool isChanged);
  void SetFormCaption();
  void PrepareFormShow();
  void RememberFieldValues();
  // An edit of an object's view (the window calls it on every change).
  void AnyChange(int object);
  // An object loses the focus: invalid numbers and dates go back to their entry text, and a
  // number its field cannot hold is refused with a message naming the field. False when a
  // value was refused: what left the field (a save, a move) does not go on.
  bool AnyExit(int object);
  // The four window buttons.
  void SaveClick();
  void CancelClick();
  void MoveClick(bool back);

  // Keys of the window as commands; object is the object under the focus (0 none).
  // wholeSelected: a numeric field's text is selected whole. True when the key is swallowed.
  int focus = 0;                 // the object that has (or should get) the focus
  int page = 1;                  // the page the window shows; Page Up and Down go back to the first
  bool swallowPlus = false;      // the "+" right after the copy-value key
  bool KeyDown(int key, int object, bool wholeSelected = false);
  // Esc, and the close box: asks before changes are dropped (unless RequestSave says not to).
  void EscapePressed();
  // The nearest enabled object on the same page along the NEXT (or PREVIOUS) links.
  int NeighbourObject(int object, bool forward) const;
  // The object that takes the focus when a page (1..) is shown; 0 none.
  int FirstObjectOnPage(int page) const;
  // Copies the remembered (else the previous record's) value of the object's field.
  bool CopyValue(int object);
  // Characters typed on an object: Enter, Space, Ctrl+V (0x16) and type-ahead on reference
  // fields. True when the character is swallowed.
  bool KeyPress(char ch, int object);
  int caret = -1;                // caret in the focused text (F2 inserts there); -1 the end
  // The record selection on a reference field, starting with startText; true when a record
  // was chosen (then stored and the record changed). The display is recomputed always.
  bool SelectReferenceValue(int object, const std::string &startText);
  // A reference field's display: its SHOW expression for the record, else the record number.
  void ShowComputedField(int object);

  // The table, the record buffer, the owner window and the window's place.
  void Attach(WorkArea *workArea, uint8_t *recordBuffer, void *ownerWindow, int x, int y);
  // Record -> view model; 0 or the error id.
  int32_t RecordToControls();
  // View model -> record (object 0: all); errors are shown at the end. 0, or the id of the
  // first value that could not be stored.
  int32_t ControlsToRecord(int object, bool showPicture);
  // What was typed, into the record buffer: every control, before anything reads the buffer
  // or redisplays from it, so that a redisplay never drops typing. A value its field cannot
  // hold is left out here without a word; leaving the field and saving refuse it.
  void TypedToRecord();
  // The error id of the last save or move whose write failed (0 after a good one): the
  // window stayed open on the typed record, and a command that opened it is not told OK.
  int32_t saveError = 0;
  // Remembers the text an object has when it takes the focus.
  void EnterObject(int object);

  // ---- field actions and form programs (HDForm6act.cpp)
  ~FormSession();
  FormSession() = default;
  FormSession(const FormSession &) = delete;
  FormSession &operator=(const FormSession &) = delete;
  bool eventsOn = true;          // a failing event program switches events off
  bool fieldEventDone = false;
  bool ignoreListDblClick = false;
  // The reference a program gets for an object's list, label or picture (0 none); valid
  // while the window lives.
  int32_t ControlReference(int object);
  // Runs a form program on recordBuffer; true when it ended without error.
  bool RunFormProgram(const std::string &programFile, uint8_t *recordBuffer);
  bool RunEntryProgram();
  // False when the exit program refuses leaving (only when leaving was asked).
  bool RunExitProgram(bool leaving);
  void RunFieldEvent(int object, int field);
  void ShowImageObject(int object);
  void ShowImageClick(int object);
  void FillListBox(int object);
  // Every list on the page that is filled when shown.
  void FillPageLists(int page);
  void ListClick(int object);
  void ListDblClick(int object);
  void RunListAction(int object);
  void ApplyReplaceRules(int object, int forcedField, bool forced);
  void MemoClick(int object);
  void GraphButtonClick(int object);
  void CheckBoxClick(int object);
  // A double-click on an object (reference fields).
  void AnyDbClick(int object);
  // Asks to save a changed or new record first; false when something failed. answer: 6 yes.
  bool AskSaveRecord(int &answer, int32_t &error, bool forced);
  void OpenConnection(int object);
  void ShowConnectionCount(int object);
  int32_t CountConnections(int object);
  // After a display: counts, memo buttons, ShowImage objects.
  void RefreshActingObjects();

 private:
  struct LentControl {
    int object;
    HostControl *control;
    int32_t reference;
  };
  std::vector<LentControl> lent_;
};

// Keys the form window reacts to; the window maps its key events to these.
enum FormKey : int {
  fkBackspace = 1, fkDelete, fkPageUp, fkPageDown, fkUp, fkDown, fkInsert, fkNumPlus, fkF1, fkF2, fkF3,
  fkF7, fkF8, fkF10, fkF12, fkAltC, fkEsc
};
constexpr char kCtrlV = 0x16;
// The help line of form windows (F1); the switch holds for every later window of the run.
extern bool FormHelpLineShown;
// The question box: caption, question, an extra message appended (0 none) and the check-box
// text; 6 yes, 7 no, 2 cancel; check is set on yes and no. Headless default: 2.
extern int (*AskFormQuestionHook)(int captionMsg, int questionMsg, int extraMsg, int checkMsg, void *owner,
                                  int &check);

// The record selection of a reference field: the chosen record number of the linked table,
// 0 for none. The default asks SelectLinkedRecordHook (no New, no recent list).
extern int32_t (*SelectReferenceHook)(WorkArea *area, int field, const std::string &startText, bool queryMode,
                                      void *owner);
// F2: the character picker for a font; the chosen code (Windows-1252) or -1. Headless: -1.
extern int32_t (*PickCharacterHook)(const std::string &fontName, void *owner);
// The sorted choice list, shown modally over the form window; the chosen entry or "" when
// closed without a choice. Headless default: "".
extern std::string (*ChoiceListHook)(const std::vector<std::string> &entries, void *owner);

// F3 in query mode: the distinct values (case ignored) of a field whose upper-case form
// contains text, sorted; a table of 20 records or fewer shows nothing and keeps text.
// Otherwise text becomes the chosen entry, or empty.
void ShowChoiceList(WorkArea *area, int field, std::string &text, void *owner);
// The entries ShowChoiceList offers (Windows-1252, sorted); false when a record could not
// be read.
bool ChoiceListEntries(WorkArea *area, int field, const std::string &text, std::vector<std::string> &entries);

// Errors pending on the stack, oldest first, and the stack set back to them.
std::vector<ErrorEntry> PendingErrors();
void RestoreErrors(const std::vector<ErrorEntry> &list);
// Shows the stack after a window for one record, warnings included; the user's cancel
// (class 05: the window closed without saving) is no error and is dropped. The ShowError
// answer: 0 when nothing was shown.
int ShowErrorsAfterRecordWindow(void *owner);

// Copies the previous-record buffer of the area into buffer; memo fields become blanks so a
// copy never shares a memo.
void CopyPreviousRecord(WorkArea *area, uint8_t *buffer);

// Shows the picture file named by a graph field in that field's image (object
// imageObject) and describes it in info; false when nothing was shown. Set by the window
// library; the headless default shows nothing.
extern bool (*FormPictureHook)(FormSession &session, int imageObject, const std::string &fileName,
                               std::string &info);

// Shows the window of a built session modally: set by the window library. The headless
// default closes at once as a user who cancels.
extern void (*FormWindowHook)(FormSession &session);
// The message box of an out-of-range combo value goes through ShowMsgBox.

// The album with one picture (ShowImage click); headless: nothing.
extern void (*FormAlbumHook)(const std::string &fileName, void *owner);
// A picture file for a graph button: extended selects the own file dialog. The full name
// chosen, or "" when none. folder is the folder to start in and comes back as the folder
// to keep. Headless: "".
extern std::string (*FormPictureFileHook)(bool extended, std::string &folder, void *owner);

// ---- breadcrumb of open forms
constexpr int kBreadcrumbMax = 64;
bool PushBreadcrumb(const std::string &aliasAnsi);  // false when full
void PopBreadcrumb();
std::string BreadcrumbText();                        // Windows-1252, joined by " > "
int BreadcrumbDepth();

// ---- entry points
// EDIT (displayOnly 0) and DISPLAY (1); recordText "ALL", a record number or empty. True
// when an error was shown.
bool ShowTableForm(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                   NExType *condition, bool displayOnly, const std::string &caption, void *owner,
                   int top, int left);
// APPEND without FROM: new records one after another; errors go to the error window.
void AppendWithForm(WorkArea *area, const std::string &caption, void *owner, int left, int top);
// EDIT, DISPLAY and APPEND of the command executor: as ShowTableForm and AppendWithForm, but
// an error that keeps the window from opening is left on the stack and returned, for the
// executor to report the command as failed; 0 when the window opened (it reports the rest).
int32_t OpenTableForm(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                      NExType *condition, bool displayOnly, const std::string &caption, void *owner, int top,
                      int left);
int32_t OpenAppendForm(WorkArea *area, const std::string &caption, void *owner, int left, int top);
// Edits recordBuffer in place; result 1 when left with Save, else 0. 0 or the error id.
int32_t EditRecordWithForm(WorkArea *area, uint8_t *recordBuffer, void *owner, const std::string &caption,
                           int32_t &result, int32_t recordNumber, bool connectionsAllowed, bool displayOnly,
                           bool queryMode, bool writeBack, bool appendMode, int top, int left, int spare,
                           const DisabledFields *disabledFields);
// A new record of a linked table entered in its form. After a good save the key of the new
// record goes into index, else into the table's key index (.SFX) when it exists; without one
// the key index is marked for a rebuild. result 1 and newRecordNumber after a save, else 0
// and 0. 0 or the error id; a second append into the same table is refused (31050701).
int32_t AppendRecordWithForm(WorkArea *area, uint8_t *recordBuffer, IndexHandle *index, bool useCarryOn,
                             const DisabledFields *disabledFields, int spare, int left, int top, int32_t &result,
                             int32_t &newRecordNumber, bool connectionsAllowed, const std::string &caption,
                             void *owner, NExType *keyExpression);
// A value field cannot take, told to the person: message, the field's name and the value.
void TellValueRefused(const WorkArea *area, int field, int message, const std::string &value, void *owner);
// Whether the record number fits field as it is stored (a wider number would be cut).
bool RecordNumberFits(const WorkArea *area, int field, int32_t record);
// Insert on a reference field: edits the linked record, or, when the field is 0, appends a
// new linked record and stores its number in the field. True when a new record was linked.
bool EditLinkedRecord(WorkArea *area, uint8_t *recordBuffer, int field, bool readOnly, bool displayOnly,
                      bool connectionsAllowed, void *owner);

// EDIT, DISPLAY and APPEND of the command executor reach these entry points.
void InstallFormCommandHooks();
