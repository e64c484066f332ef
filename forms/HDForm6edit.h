// Layout editor: the form window built in design mode. The geometry of every control lives
// in the session's layout (the window mirrors it), so selecting, nudging, the object
// properties, saving and exporting run without a window; forms/win adds dragging, the
// highlight and the property box.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "forms/HDForm6.h"

constexpr int32_t kLayoutHighlight = 0xFF8000;  // BGR, as the form stores colours

// What the property box shows for the selected object and hands back.
struct ObjectProperties {
  std::string headline;
  std::string page, left, top, width, height;   // mask edits: page 1..16, the rest 0..9999
  bool positionEnabled = true;
  bool deleteEnabled = true;
  std::array<std::string, 3> captions;          // Windows-1252
  bool captionsEnabled = false;
  std::string fontNo, fontSize;
  bool fontEnabled = true;
  int32_t colour = 0;                           // the sample (BGR); grey when font is off
  uint8_t result = 0;                           // 0 nothing, 1 apply, 2 delete
};
constexpr int32_t kPropertyGrey = 0xC0C0C0;

// Arrow keys of the editor.
enum LayoutKey : int { lkLeft = 1, lkUp, lkRight, lkDown };

class LayoutEditor {
 public:
  FormSession s;                 // the window's session, design mode
  std::string target;            // the file Save writes (extension FRM)
  int selected = 0;
  bool propertiesCreated = false;
  ObjectProperties props;

  // True when the object can be selected: it has a control, or it is a page of the form.
  bool Selectable(int object) const;
  // True when the object's control may be dragged (mouse down starts a drag).
  bool Draggable(int object) const;
  // Selects the object: the old one gets its look back, the new one the highlight; the
  // property box is refreshed with Save enabled.
  void SelectLayoutObject(int object);
  // Fills props for the selected object; enableSave also enables Save.
  void ShowObjectProperties(bool enableSave);
  // Applies props.result (1 apply, 2 delete) to the selected object; result back to 0.
  void ApplyObjectProperties();
  // Arrow keys: move, or with resize (Ctrl) change the size; big (Shift) takes 5 pixels.
  // True when the key was used.
  bool KeyDown(int key, bool big, bool resize);
  // A control dropped with its top left corner at (x, y) of page (1..).
  void Dropped(int object, int page, int x, int y);
  // Copies the controls' geometry and font sizes back into the FormDef.
  void CopyLayoutBack();
};

// Writes form to target (extension FRM): the new file is made first; only then does the old
// file get a second name, its first free ~FRMn backup, and the new one takes its place in one
// rename. 0 or the error id (31120400 when the backup failed: the old file stays as it was).
int32_t SaveFormLayout(WorkArea *area, FormDef &form, const std::string &target);

// Opens the layout editor on the table of workArea: the form is loaded unless formDef is
// given, built in design mode and (interactive) shown; Save writes target (empty: the
// table's form file). 0 on success, also when cancelled; else the error id.
int32_t EditFormLayout(WorkArea *area, FormDef *&formDef, void *owner, const std::string &targetFile,
                       bool reservedMovable, bool freeAfter, bool nonInteractive, const std::string &caption);
// The form as Save writes it at the present size class, without a window and without a
// file: loaded from the table's form file unless formDef is given, built in design mode and
// its geometry copied back. 0 or the error id.
int32_t LayoutFormForWrite(WorkArea *area, FormDef *&formDef, void *owner, bool reservedMovable);
// DISPLAY FORM TO file: rewrites the table's form into targetFile without a window.
int32_t ExportFormFile(void *owner, WorkArea *area, const std::string &targetFile, int spare = 0);

// Shows the editor's window modally; the session's result says 1 save, 0 cancel. Set by
// the window library; the headless default cancels.
extern void (*LayoutEditorWindowHook)(LayoutEditor &editor);
