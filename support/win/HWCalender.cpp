#include "support/win/HWCalender.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QLocale>
#include <algorithm>

#include "platform/qt/VxText.h"
#include "support/HSCalendar.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"

// messages: 179
TCalender::TCalender(QWidget *owner) : TForm(owner, "TCalender") {
  SetCloseAction(CloseAction::Free);
  setWindowFlag(Qt::FramelessWindowHint);
  auto *bevel = MakeControl<QFrame>(this, "Bevel1");
  bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  cbMonat = MakeControl<QComboBox>(this, "cbMonat");
  cbJahr = MakeControl<QComboBox>(this, "cbJahr");
  Cal = MakeControl<QCalendarWidget>(this, "Cal");
  Cal->setFirstDayOfWeek(Qt::Monday);
  Cal->setNavigationBarVisible(false);
  Cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtCancel = MakeControl<QPushButton>(this, "BtCancel");
  ApplyDialogConventions(this, true);
  SetText(BtOK, "OK");
  SetText(BtCancel, MsgText(179));
  // Enter takes the day (OK), in the grid too; the grid has the keyboard from the start, so
  // the arrows move the day at once.
  BtOK->setDefault(true);
  SetCancelButton(BtCancel);
  const int w = 360;
  cbMonat->setGeometry(12, 12, 200, cbMonat->height());
  cbJahr->setGeometry(222, 12, w - 234, cbJahr->height());
  Cal->setGeometry(12, BottomOf(cbMonat) + 8, w - 24, 220);
  BtOK->setGeometry(12, BottomOf(Cal) + 12, (w - 36) / 2, BtOK->height());
  BtCancel->setGeometry(RightOf(BtOK) + 12, BtOK->y(), BtOK->width(), BtOK->height());
  resize(w, BottomOf(BtOK) + 12);
  bevel->setGeometry(0, 0, w, height());
  bevel->lower();
  CenterOnOwner(owner, this);
  connect(cbMonat, &QComboBox::activated, this, [this](int) { cbMonatChange(); });
  connect(cbJahr, &QComboBox::activated, this, [this](int) { cbJahrChange(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
  connect(Cal, &QCalendarWidget::activated, this, [this](QDate) { BtOKClick(); });
  // The boxes say the month the grid shows, however the day got there (a grey day of the
  // month before or after clicked, an arrow past a month's end).
  // Each box follows while it lives (the grid may tell a page while the window goes).
  // A page turned without the day (the mouse wheel over the grid) takes the day along, as the
  // month box does: the day OK gives is one of the month shown and the boxes say.
  connect(Cal, &QCalendarWidget::currentPageChanged, Cal, [cal = Cal](int year, int month) {
    const QDate d = cal->selectedDate();
    if (d.year() == year && d.month() == month) return;
    cal->setSelectedDate(QDate(year, month, std::min(d.day(), QDate(year, month, 1).daysInMonth())));
  });
  connect(Cal, &QCalendarWidget::currentPageChanged, cbMonat, [box = cbMonat](int, int month) {
    const QSignalBlocker b(box);
    if (month >= 1 && month <= box->count()) box->setCurrentIndex(month - 1);
  });
  connect(Cal, &QCalendarWidget::currentPageChanged, cbJahr, [this, box = cbJahr](int year, int) {
    const QSignalBlocker b(box);
    if (year >= FirstYear && year - FirstYear < box->count()) box->setCurrentIndex(year - FirstYear);
  });
  SetActiveControl(Cal);
}

void TCalender::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  const QSignalBlocker b1(cbMonat), b2(cbJahr);
  int32_t day = 1, month = 1, year = FirstYear;
  if (DayNumberVar && *DayNumberVar >= 1) SplitDayNumber(*DayNumberVar, day, month, year);
  // The year box reaches the day it is given, so that OK on it gives that day back.
  if (FurtherYears < 0) FurtherYears = 0;
  if (year >= 1 && year <= 9999) {
    if (year < FirstYear) {
      FurtherYears += FirstYear - year;
      FirstYear = year;
    }
    FurtherYears = std::max(FurtherYears, year - FirstYear);
  }
  cbJahr->clear();
  for (int32_t y = FirstYear; y <= FirstYear + FurtherYears; ++y) cbJahr->addItem(QString::number(y));
  cbMonat->clear();
  // Weekday names in the language of the month names.
  Cal->setLocale(QLocale(Language == 0   ? QLocale::German
                         : Language == 2 ? QLocale::Spanish
                                         : QLocale::English));
  Cal->setFirstDayOfWeek(Qt::Monday);  // a locale brings its own first day
  for (int m = 1; m <= 12; ++m) cbMonat->addItem(FromWin1252(MonthName(Language, m)));
  // A day no calendar shows (before year 1, after 9999) is shown in the nearest year the box holds.
  const int32_t index = YearBoxIndex(year, FirstYear, FurtherYears);
  if (year != FirstYear + index) {
    year = FirstYear + index;
    day = std::min(day, 28);
  }
  Cal->setDateRange(QDate(FirstYear, 1, 1), QDate(FirstYear + FurtherYears, 12, 31));
  Cal->setSelectedDate(QDate(year, month, day));
  cbMonat->setCurrentIndex(month - 1);
  cbJahr->setCurrentIndex(index);
}

void TCalender::cbMonatChange() {
  const QDate d = Cal->selectedDate();
  const int month = cbMonat->currentIndex() + 1;
  const QDate first(d.year(), month, 1);
  Cal->setSelectedDate(QDate(d.year(), month, std::min(d.day(), first.daysInMonth())));
  Cal->setCurrentPage(d.year(), month);
}

void TCalender::cbJahrChange() {
  const QDate d = Cal->selectedDate();
  const int year = cbJahr->currentIndex() + FirstYear;
  const QDate first(year, d.month(), 1);
  Cal->setSelectedDate(QDate(year, d.month(), std::min(d.day(), first.daysInMonth())));
  Cal->setCurrentPage(year, d.month());
}

void TCalender::BtOKClick() {
  const QDate d = Cal->selectedDate();
  if (DayNumberVar) *DayNumberVar = DayNumber(d.day(), d.month(), d.year());
  SetModalResult(mrOk);
}

void TCalender::closeEvent(QCloseEvent *e) {
  if (ModalResultValue() == mrNone && DayNumberVar) *DayNumberVar = 0;
  TForm::closeEvent(e);
}

void TCalender::BtCancelClick() {
  if (DayNumberVar) *DayNumberVar = 0;
  SetModalResult(mrCancel);
}
