// Character map: the characters 32..255 of one font in a grid; a click inserts
// the character into a text field or returns its code.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"

class QLabel;

extern int32_t CharMapWidth;   // 480 x ScreenFactor
extern int32_t CharMapHeight;  // 600 x DpiFactor
// Computes the map's size from the factors; after HWposInit.
void HWChar2Init();

class TCharSet : public TForm {
  Q_OBJECT
 public:
  TCharSet(QWidget *owner, QWidget *target, const std::string &fontName, int32_t *result);

  QLabel *Label1;   // large preview, tag 512
  QLabel *Label2;   // code of the previewed character
  QPushButton *BtAbr;
  QWidget *Bevel1;  // hidden
  std::array<QLabel *, 224> Chars{};  // index = code - 32

  void AnyClick(QLabel *label);
  void AnyMove(QLabel *label);
  void BtAbrClick();

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;
  void paintEvent(QPaintEvent *e) override;

 private:
  QWidget *target_;
  std::string fontName_;
  int32_t *result_;
  int cellW_, cellH_;
};

// Shows the map modally at left, top (moved up and left to fit the screen); the
// window is freed afterwards and holder is empty again.
void ShowCharSet(TCharSet *&holder, const std::string &fontName, QWidget *owner, QWidget *target,
                 int32_t left, int32_t top, int32_t *result);
// The chosen code 32..255, or -1 (closed without choice, or empty font name: nothing shown).
int32_t PickCharCode(const std::string &fontName, QWidget *owner);
// Puts ch at the caret of a line edit or memo: one selected character is replaced.
void InsertCharAtCaret(QWidget *target, unsigned char ch);
