// MGraph2 driven as a user drives it: its window started and shown, and the error boxes a
// chart run brings read and answered.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "chartapp/ChartKinds.h"
#include "chartapp/win/MGMain.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSfil2.h"
#include "support/win/HWError3.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/chartapp/win/real_chart_windows.h"

// Every error box that comes up is read and answered with its OK button, as a user closes
// it; what each said ("message | details") is kept.
class ErrorBoxes {
 public:
  ErrorBoxes() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto *box = qobject_cast<TErrorMes *>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || box == last_) return;
      last_ = box;
      said.push_back(ToWin1252(box->Label2->text()) + " | " + ToWin1252(box->Label3->text()));
      wintest::DriveWindow::Click(box->OKBut);
    });
    timer_.start(5);
  }
  std::vector<std::string> said;

 private:
  QTimer timer_;
  QPointer<QWidget> last_;
};

// MGraph2 started with args, up and shown; main holds its window.
inline void StartMGraph2(QPointer<Tpmainmenu> &main, const std::vector<std::string> &args, MGraphStartEnv *env) {
  FreeErrorNames();  // a start loads them again, as the program does once
  main = new Tpmainmenu(nullptr, args, env);
  ASSERT_EQ(main->StartError(), 0);
  main->show();
  ASSERT_TRUE(wintest::WaitUntil([&] { return main && main->isVisible(); }));
}

// A file of the folder chosen with MGraph2's load button in its file dialog, by the name shown
// below the dialog's list, as a person picks it.
inline void LoadByFileSelect(Tpmainmenu *main, const std::string &folder, const std::string &file) {
  SourcePath = folder + "/";
  bool listed = false;
  wintest::ModalAnswer dialog("TFileSelect", [&](QWidget *w) {
    auto *d = static_cast<TFileSelect *>(w);
    wintest::DriveWindow drive(w);
    for (int i = 0; i < d->ListBox1->count() && !listed; ++i) {
      ASSERT_TRUE(drive.ClickRow(d->ListBox1, i));
      listed = GetText(d->eRealName).ends_with(file);
    }
    ASSERT_TRUE(listed) << file << " is not listed";
    drive.Click(d->Button1);
  });
  ASSERT_TRUE(wintest::DriveWindow(main).Click(main->Button1));
  EXPECT_TRUE(dialog.Done());
}

// The active chart window is closed by its frame, unless it is of the class keep or is
// except: a window another one opens (an analysis's chart) goes as it comes.
inline void CloseOtherChartWindow(const QString &keep, const QWidget *except = nullptr) {
  QWidget *w = QApplication::activeModalWidget();
  if (!w || !w->isVisible() || w == except || w->objectName() == keep) return;
  for (int c = 0; c < kChartWindowClassCount; ++c)
    if (w->objectName() == ChartWindowClassName(static_cast<ChartWindowClass>(c)))
      wintest::DriveWindow(w).CloseByFrame();
}

// What a test of MGraph2 with its real chart windows sets, put back when it goes: a screen of
// 1600 x 1200, the real error box, and any other box a failure.
class MGraph2Session {
 public:
  MGraph2Session() : screen_(ChartScreenSizeHook) {
    saved_ = std::make_unique<SavedMGraphState>();
    windows_ = std::make_unique<RealChartWindows>();
    ChartScreenSizeHook = [] { return QSize(1600, 1200); };
    ErrorDialogHook = &ShowErrorDialog;
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      ADD_FAILURE() << "unexpected box " << caption << ": " << text;
      return kIdOk;
    };
  }
  ~MGraph2Session() {
    windows_.reset();
    ChartScreenSizeHook = screen_;
    saved_.reset();
  }
  MGraph2Session(const MGraph2Session &) = delete;
  MGraph2Session &operator=(const MGraph2Session &) = delete;

 private:
  QSize (*screen_)();
  std::unique_ptr<SavedMGraphState> saved_;
  std::unique_ptr<RealChartWindows> windows_;
};
