// What the object-type editor shows and how its edits change an entry, apart from the
// window: the scale lists, the type list, the controls each data type has, and an edit
// session over a caller's array of entries.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapContext.h"

// The scale denominators of the four scale lists, in their order.
extern const std::array<int32_t, 25> ScaleSteps;
// The list position of a stored scale; a value not in the list shows the first.
int ScaleStepIndex(int32_t value);

// A colour panel's caption: message text, a blank and the colour in upper-case
// hexadecimal ("000000" for black).
std::string TypeColorText(int32_t colour);

// One item of the type list; the number travels with the item, never read back from the text.
struct TypeListItem {
  int32_t Number = 0;
  std::string Text;
};
// Items for the entries 1..count whose class is not 0, sorted by their text.
std::vector<TypeListItem> ObjectTypeListItems(const ObjectTypeDef *entries, int32_t count, int32_t language);

// The controls the editor shows for an entry.
enum TypeEditControl : uint32_t {
  kCtlLine = 1,          // line label, size field, style label and list, line colour panel
  kCtlSymbolHeading = 2,
  kCtlSymbolKind = 4,    // kind list, symbol colour panel, symbol size label and field
  kCtlSymbolChar = 8,    // character button and symbol font label
  kCtlTextFont = 16,     // text font label and label heading
  kCtlLabelShow = 32,    // label show box and label scale lists
  kCtlLabelColor = 64,
};
uint32_t TypeEditControls(int32_t dataType, int32_t symbolNum);

// The edits of the editor on a caller's array (entry i has the type number i).
class ObjectTypeEditSession {
 public:
  ObjectTypeEditSession(ObjectTypeDef *entries, int32_t count, int32_t language)
      : entries_(entries), count_(count), language_(language) {}
  // Makes number current; the entry left goes back first (a Text entry with its object
  // scales copied to its label scales). False for a number outside the array.
  bool Select(int32_t number);
  // OK: the working copy goes back as it is.
  void Commit();
  int32_t Current() const { return current_; }
  ObjectTypeDef &Working() { return working_; }
  // The name of the language (German for language 0).
  std::string Name() const;
  // Leaving the name field: an empty text keeps the stored name. Returns the text shown.
  std::string SetName(const std::string &text);
  // Line size text; returns whether the style list stays enabled.
  bool SetLineSize(const std::string &text);
  bool StyleEnabled() const { return styleEnabled_; }
  // Symbol kind 0..7: SymbolNum keeps its character.
  void SetSymbolKind(int32_t kind);
  // A number field: an integer is taken, other text gives the stored value back (shown).
  std::string SetNumber(int32_t &field, const std::string &text);

 private:
  ObjectTypeDef *entries_;
  int32_t count_, language_;
  int32_t current_ = 0;
  ObjectTypeDef working_;
  bool styleEnabled_ = true;
};
