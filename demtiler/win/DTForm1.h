// demtiler's one window: choose a GTOPO30 tile or all of them, convert them into their
// sets, and assemble the band tiles. The work runs on a worker thread and reports through
// queued signals, so the window keeps drawing; Close during a run cancels it.
#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "demtiler/DTConv.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class TForm1 : public TForm {
  Q_OBJECT
 public:
  explicit TForm1(QWidget *owner);
  ~TForm1() override;

  QLabel *Label1;  // "Inputfile"
  QLineEdit *Edit1;
  QPushButton *Button1;  // "..."
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
  QLineEdit *Edit2, *Edit3, *Edit4;
  QProgressBar *Gauge1, *Gauge2, *Gauge3;
  QLabel *Label2, *Label3, *Label4;
  QCheckBox *cball;      // "Convert all files"
  QPushButton *Button2;  // "Start"
  QPushButton *Button4;  // "V.2.0 -> V.2.1"
  QPushButton *Button3;  // "Close"

  // The open dialog and the folder chooser (tests script them): the chosen name, or ""
  // on cancel.
  std::function<std::string(QWidget *owner, const std::string &startFolder)> OpenDemDialog;
  std::function<std::string(QWidget *owner)> ChooseFolderDialog;
  // Tile sizes of the conversion (tests use small tiles).
  DemGeometry Geometry;

  bool Running() const { return worker_.joinable(); }
  const std::string &RememberedFolder() const { return folder_; }

  void FormCreate();
  void Button1Click();
  void Edit1Change();
  void cballClick();
  void Button2Click();
  void Button3Click();
  void Button4Click();

 signals:
  void StepLabel(int step, QString text);
  void StepGaugeMax(int step, int max);
  void StepGauge(int step, int pos);
  void StepBox(int step, bool checked);
  void TileFields(QString input, QStringList outputs);
  void InputCleared();
  void WorkEnded();

 protected:
  void FormClose(CloseAction &action) override;

 private:
  void StartWork(std::function<void(const DemProgress &)> work);
  void EndWork();
  void SetRunning(bool on);
  QLabel *StepLabelOf(int step) const;
  QProgressBar *GaugeOf(int step) const;
  QCheckBox *BoxOf(int step) const;

  std::string folder_;  // remembered folder of the open dialog
  bool startAllowed_ = false;
  bool inEdit1Change_ = false;
  bool walkShowsTile_ = false;  // the walk over all tiles puts its tile into the input
  std::thread worker_;
  std::atomic<bool> cancel_{false};
};
