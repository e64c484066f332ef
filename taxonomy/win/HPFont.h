// The font settings dialog (TMRVFont): fonts, sizes and heights of all windows, shown at
// once on blue samples; Cancel puts back what the settings held on opening.
#pragma once
#include "platform/qt/VxForm.h"
#include "taxonomy/HPFont.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QScrollBar;
class TClickLabel;

class TMRVFont : public TForm {
  Q_OBJECT
 public:
  explicit TMRVFont(QWidget *owner);

  QLabel *LbBtPt = nullptr, *LabelTop = nullptr, *LabelBox1 = nullptr, *LabelBox2 = nullptr, *Label1 = nullptr,
         *Lbheight = nullptr, *LbBtHeight = nullptr;
  TClickLabel *LabelStandard = nullptr, *LabelField = nullptr;
  QPushButton *Button2 = nullptr, *FormButton = nullptr, *BtOK = nullptr, *BtAbbr = nullptr;
  QLineEdit *EditFields = nullptr, *EdHeight = nullptr, *EdBtH = nullptr, *EdListHeight = nullptr,
            *EdBtHeight = nullptr, *EdBtPt = nullptr;
  QListWidget *ListBox = nullptr;
  QGroupBox *rGroup = nullptr;
  QRadioButton *rbStandard = nullptr, *rbOwner = nullptr;
  // The up-downs of the edits: up adds one.
  QScrollBar *Wip = nullptr, *WipBt = nullptr, *wiplb = nullptr, *StBtWip = nullptr, *WipPt = nullptr;

  // A sample was clicked: the font dialog for its tag.
  void Button2Click(QWidget *sample);
  void EditExit(QLineEdit *edit);
  void UpDownChanged(QScrollBar *upDown);
  void rbStandardClick();
  void rbOwnerClick();
  void BtOKClick();
  void ApplyFontPreview();

 protected:
  void FormClose(CloseAction &action) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormCreate();
  QScrollBar *UpDownOf(QLineEdit *edit) const;
  FontEdit EditKind(QLineEdit *edit) const;

  FontSettingsCopy saved_;
  bool okPressed_ = false;
  bool closed_ = false;
  bool filling_ = false;
  bool previewing_ = false;
};

// Shows the dialog modally with owner; the caller saves the settings file.
void ShowFontSettings(QWidget *owner);
// The start screen shows the dialog at the first start of the program.
void InstallFontSettings();
