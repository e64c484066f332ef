// Date picker: a month calendar whose weeks begin on Monday, with month and year boxes.
// The creator sets the fields, shows it modally and reads the day number back.
#pragma once
#include <cstdint>

#include "platform/qt/VxForm.h"

class QCalendarWidget;
class QComboBox;

class TCalender : public TForm {
  Q_OBJECT
 public:
  explicit TCalender(QWidget *owner);

  QCalendarWidget *Cal;
  QComboBox *cbMonat;
  QComboBox *cbJahr;
  QPushButton *BtOK;
  QPushButton *BtCancel;

  int32_t *DayNumberVar = nullptr;  // in: the day to show; out: the chosen day, 0 on cancel
  int32_t FirstYear = 1900;
  int32_t FurtherYears = 150;

  void cbMonatChange();
  void cbJahrChange();
  void BtOKClick();
  void BtCancelClick();

 protected:
  void showEvent(QShowEvent *e) override;
  // The window system's close (the frame, Alt+F4) is a cancel, as Esc is.
  void closeEvent(QCloseEvent *e) override;
};
