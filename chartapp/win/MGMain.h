// MGraph2's main window: the list of recent chart data files, the caption and kind of the
// selected one, and the buttons that run charts, load another file, set the chart font and
// end the program. Its settings live in "MGRAPH.INI", its list in "MGRAPH2.PCK".
#pragma once
#include <QFont>
#include <memory>
#include <string>
#include <vector>

#include "chartapp/MGraphMain.h"
#include "platform/qt/VxForm.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class ListWidgetPicks;

class Tpmainmenu : public TForm {
  Q_OBJECT
 public:
  // Runs the start checks in env (the program's own folder and the screen when nullptr);
  // args[1], when given, is a chart file that is run as soon as the window shows.
  Tpmainmenu(QWidget *owner, const std::vector<std::string> &args, const MGraphStartEnv *env = nullptr);
  ~Tpmainmenu() override;

  QLabel *Image1 = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Label3 = nullptr;
  QListWidget *Lb1 = nullptr;
  QPushButton *Button3 = nullptr, *Button1 = nullptr, *Button4 = nullptr, *Button2 = nullptr;
  QLabel *lbLang = nullptr;
  QComboBox *cbLang = nullptr;
  QLabel *lwerte = nullptr;
  QFrame *Bevel2 = nullptr;

  // 0 when the program started; otherwise the start error (the window is not to be shown).
  int StartError() const { return startError_; }

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Lb1Click();
  void Lb1DblClick();
  void Lb1KeyPress(int key);
  void cbLangChange(int index);
  // Redraws the chart window that is open; several requests in one turn give one redraw.
  void FormActivate();

  int ReadIniFile(const std::string &name);
  bool WriteIniFile(const std::string &name);
  void SetCaptions();

 protected:
  void FormClose(CloseAction &action) override;
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  void FormCreate(const std::vector<std::string> &args, const MGraphStartEnv &env);
  void FormShow();
  void PlaceLanguageBox();
  void RunEntry(const std::string &entry);
  void RedrawOpenCharts();
  void SaveAll();
  QFont ChartFont() const;

  std::unique_ptr<ListWidgetPicks> picks_;
  std::string startEntry_;  // the command line's file, run once the window shows
  int startError_ = 0;
  bool saved_ = false;       // the settings are written once, at the first close
  bool noSave_ = false;      // a failed start or message reload ends without saving
  bool redrawPending_ = false;
  bool redrawing_ = false;
};

// The dialogs the main window opens, replaceable by tests. The file selection returns the
// chosen folder (with its separator), file name and the entry as the dialog listed it.
using MGraphFileSelectFn = bool (*)(QWidget *owner, std::string &folder, std::string &file, std::string &shown);
extern MGraphFileSelectFn MGraphFileSelectHook;
// The font dialog: starts with font, leaves the chosen one in it (unchanged on cancel).
extern void (*MGraphFontDialogHook)(QWidget *owner, QFont &font);
