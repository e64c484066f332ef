/*
 * Builds the converter's window in code and runs its jobs on one worker thread. A click handler
 * copies what the job needs out of the widgets and hands a function to StartWork; the worker then
 * reports by emitting signals, and queued connections bring them to the window's thread, where the
 * widgets change. WorkEnded is emitted last, so EndWork joins the thread and enables the controls
 * after the earlier reports were handled. Running means that the thread is not yet joined, and it
 * guards each start, since assigning to a joinable std::thread terminates the program.
 */
#include "demtiler/win/DTForm1.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "demtiler/DTBand.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"

namespace {

const char *const kExt[3] = {"S30", "M05", "G01"};

// Names inside are Windows-1252 system names, as everywhere; the file layer maps them.
std::string ToStd(const QString &s) { return ToWin1252(s); }
QString ToQt(const std::string &s) { return FromWin1252(s); }

std::string OpenDemWithQt(QWidget *owner, const std::string &startFolder) {
  // The current folder stays as it is: the dialog only starts somewhere.
  const QString start = startFolder.empty() ? QString() : ToQt(startFolder);
  // With DontResolveSymlinks a chosen link keeps its own path, so the remembered folder and the
  // output names follow the link's place, not its target's.
  return ToStd(ModalOpenFileName(owner, start, QStringLiteral("GTOPO30 data files (*.DEM *.dem)"),
                                 QFileDialog::DontResolveSymlinks));
}

std::string ChooseFolderWithQt(QWidget *owner) {
  return ToStd(ModalExistingFolder(owner, QString()));
}

}  // namespace

TForm1::TForm1(QWidget *owner) : TForm(owner, "TForm1") {
  SetCaption("Convert GTOPO30 - V.1.1");
  // Both can be replaced after construction; the click handlers treat an empty function like a
  // cancel.
  OpenDemDialog = OpenDemWithQt;
  ChooseFolderDialog = ChooseFolderWithQt;

  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(16, 16, 80, 22);
  SetText(Label1, "Inputfile");
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  Edit1->setGeometry(100, 14, 380, 24);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button1->setGeometry(488, 14, 32, 24);
  SetText(Button1, "...");

  // One row a step: box, output name, gauge, outcome.
  const char *const boxNames[3] = {"CheckBox1", "CheckBox2", "CheckBox3"};
  // B0 is the degree sign in Windows-1252; the space after it ends the hex escape.
  const char *const boxTexts[3] = {"30\" set", "5' set", "1\xB0 set"};
  const char *const editNames[3] = {"Edit2", "Edit3", "Edit4"};
  const char *const gaugeNames[3] = {"Gauge1", "Gauge2", "Gauge3"};
  const char *const labelNames[3] = {"Label2", "Label3", "Label4"};
  // Addresses of the members, so that the loop can store each new widget in its field.
  QCheckBox **boxes[3] = {&CheckBox1, &CheckBox2, &CheckBox3};
  QLineEdit **edits[3] = {&Edit2, &Edit3, &Edit4};
  QProgressBar **gauges[3] = {&Gauge1, &Gauge2, &Gauge3};
  QLabel **labels[3] = {&Label2, &Label3, &Label4};
  for (int i = 0; i < 3; ++i) {
    const int y = 56 + 34 * i;
    *boxes[i] = MakeControl<QCheckBox>(this, boxNames[i]);
    (*boxes[i])->setGeometry(16, y, 80, 24);
    SetText(*boxes[i], boxTexts[i]);
    (*boxes[i])->setChecked(true);
    *edits[i] = MakeControl<QLineEdit>(this, editNames[i]);
    (*edits[i])->setGeometry(100, y, 220, 24);
    *gauges[i] = MakeControl<QProgressBar>(this, gaugeNames[i]);
    (*gauges[i])->setGeometry(328, y + 2, 120, 20);
    (*gauges[i])->setRange(0, 100);
    (*gauges[i])->setValue(0);
    (*gauges[i])->setTextVisible(false);
    *labels[i] = MakeControl<QLabel>(this, labelNames[i]);
    (*labels[i])->setGeometry(456, y, 80, 24);
    (*labels[i])->setTextFormat(Qt::PlainText);
  }
  cball = MakeControl<QCheckBox>(this, "cball");
  cball->setGeometry(16, 160, 200, 24);
  SetText(cball, "Convert all files");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button2->setGeometry(16, 196, 100, 28);
  SetText(Button2, "Start");
  Button4 = MakeControl<QPushButton>(this, "Button4");
  Button4->setGeometry(124, 196, 140, 28);
  SetText(Button4, "V.2.0 -> V.2.1");
  Button3 = MakeControl<QPushButton>(this, "Button3");
  Button3->setGeometry(436, 196, 100, 28);
  SetText(Button3, "Close");
  SetDefaultButton(Button2);  // Enter starts, not the "..." button first in the Tab order
  resize(552, 240);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(cball, &QCheckBox::clicked, this, [this] { cballClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

  // Reports of the worker arrive queued, on the window's thread.
  constexpr auto q = Qt::QueuedConnection;
  connect(this, &TForm1::StepLabel, this, [this](int s, const QString &t) { StepLabelOf(s)->setText(t); }, q);
  // Qt shows a busy bar for the range 0 to 0, so the maximum is kept at 1 or more.
  connect(this, &TForm1::StepGaugeMax, this, [this](int s, int m) { GaugeOf(s)->setRange(0, std::max(m, 1)); }, q);
  connect(this, &TForm1::StepGauge, this, [this](int s, int v) { GaugeOf(s)->setValue(v); }, q);
  connect(this, &TForm1::StepBox, this, [this](int s, bool c) { BoxOf(s)->setChecked(c); }, q);
  connect(this, &TForm1::TileFields, this,
          [this](const QString &in, const QStringList &out) {
            // Changing the input's text runs Edit1Change at once, which fills or empties the
            // outputs; the names sent by the worker must therefore go in after it.
            walkShowsTile_ = true;
            Edit1->setText(in);
            walkShowsTile_ = false;
            Edit2->setText(out.value(0));
            Edit3->setText(out.value(1));
            Edit4->setText(out.value(2));
          },
          q);
  // Emptying the input runs Edit1Change, which finds no file, clears the output names and
  // withdraws startAllowed_.
  connect(this, &TForm1::InputCleared, this, [this] { Edit1->clear(); }, q);
  connect(this, &TForm1::WorkEnded, this, [this] { EndWork(); }, q);
  FormCreate();
}

TForm1::~TForm1() {
  // A std::thread destroyed while joinable terminates the program, and the worker still emits
  // through this object, so it has to end first.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

// Steps run from 0 to 2. The band stage reports level - 1 as its step and so uses the same three
// rows.
QLabel *TForm1::StepLabelOf(int step) const { return step == 0 ? Label2 : step == 1 ? Label3 : Label4; }
QProgressBar *TForm1::GaugeOf(int step) const { return step == 0 ? Gauge1 : step == 1 ? Gauge2 : Gauge3; }
QCheckBox *TForm1::BoxOf(int step) const { return step == 0 ? CheckBox1 : step == 1 ? CheckBox2 : CheckBox3; }

// Leaves Start disabled until Edit1Change finds an input or cball is checked.
void TForm1::FormCreate() {
  folder_.clear();
  for (int s = 0; s < 3; ++s) StepLabelOf(s)->clear();
  startAllowed_ = false;
  Button2->setEnabled(false);
}

void TForm1::Button1Click() {
  const std::string chosen = OpenDemDialog ? OpenDemDialog(this, folder_) : std::string();
  if (chosen.empty()) return;
  folder_ = DirPart(chosen);
  // Runs Edit1Change if the text differs. Choosing the same file again does not, so the loop below
  // resets labels and boxes itself.
  Edit1->setText(ToQt(chosen));
  for (int s = 0; s < 3; ++s) {
    StepLabelOf(s)->clear();
    BoxOf(s)->setChecked(true);
  }
}

void TForm1::Edit1Change() {
  // Setting the found path below can raise textChanged again; the flag stops that nested call.
  if (inEdit1Change_) return;
  inEdit1Change_ = true;
  std::string name = ToStd(Edit1->text());
  // Tried at each change of the text, keystrokes included. name may come back as a path in
  // ProgramDir, and the output names then point there too.
  if (!DemFindInput(name)) {
    startAllowed_ = false;
    for (QLineEdit *e : {Edit2, Edit3, Edit4}) e->clear();
  } else {
    Edit1->setText(ToQt(name));
    startAllowed_ = true;
    QLineEdit *outs[3] = {Edit2, Edit3, Edit4};
    for (int s = 0; s < 3; ++s) {
      outs[s]->setText(ToQt(DemOutputName(name, kExt[s])));
      GaugeOf(s)->setValue(0);
      // A new input found: what the labels say of the run before is no longer about it.
      if (!walkShowsTile_ && !Running()) StepLabelOf(s)->clear();
    }
  }
  // During a run only startAllowed_ changes; SetRunning applies it when the run ends.
  Button2->setEnabled(startAllowed_ && !Running());
  inEdit1Change_ = false;
}

void TForm1::cballClick() {
  // The input first: its check empties the outputs, which then show "(all)".
  const QString text = cball->isChecked() ? QStringLiteral("(all)") : QString();
  for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4}) e->setText(text);
  // Has to follow the loop: the first setText ran Edit1Change, which judged "(all)" as a file
  // name, and this overrides its result.
  startAllowed_ = cball->isChecked();
  Button2->setEnabled(startAllowed_ && !Running());
}

void TForm1::Button2Click() {
  if (Running()) return;
  // Copied here and captured by value, so the conversion does not read Geometry from the other
  // thread.
  const DemGeometry geo = Geometry;
  if (cball->isChecked()) {
    StartWork([geo](const DemProgress &p) { ConvertAllTiles(p, geo); });
    return;
  }
  DemJob job;
  job.input = ToStd(Edit1->text());
  job.outputs = {ToStd(Edit2->text()), ToStd(Edit3->text()), ToStd(Edit4->text())};
  job.steps = {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
  StartWork([job, geo](const DemProgress &p) { ConvertDemTile(job, p, geo); });
}

void TForm1::Button3Click() { Close(); }

void TForm1::Button4Click() {
  if (Running()) return;
  const std::string folder = ChooseFolderDialog ? ChooseFolderDialog(this) : std::string();
  if (folder.empty()) return;
  StartWork([folder](const DemProgress &p) { BuildBandTiles(folder, p); });
}

void TForm1::FormClose(CloseAction &action) {
  // Close during a run: the worker stops at its next chunk or row and drops the file
  // it was writing.
  cancel_ = true;
  // Waiting on the window's thread cannot deadlock, as a queued emit does not wait for its
  // receiver. If WorkEnded is handled afterwards, EndWork finds nothing to join.
  if (worker_.joinable()) worker_.join();
}

void TForm1::StartWork(std::function<void(const DemProgress &)> work) {
  // Reset before the thread starts, or a flag left by an earlier close would end the new job at
  // its first check.
  cancel_ = false;
  SetRunning(true);
  DemProgress p;
  p.label = [this](int s, const std::string &t) { emit StepLabel(s, ToQt(t)); };
  p.gaugeMax = [this](int s, int32_t m) { emit StepGaugeMax(s, m); };
  p.gauge = [this](int s, int32_t v) { emit StepGauge(s, v); };
  p.stepBox = [this](int s, bool c) { emit StepBox(s, c); };
  p.fields = [this](const std::string &in, const std::array<std::string, 3> &out) {
    emit TileFields(ToQt(in),
                    {ToQt(out[0]), ToQt(out[1]),
                     ToQt(out[2])});
  };
  p.inputCleared = [this] { emit InputCleared(); };
  p.cancelled = [this] { return cancel_.load(); };
  // The thread stays joinable after work returns, so Running holds until the join and no second
  // job can start in between.
  worker_ = std::thread([this, work = std::move(work), p = std::move(p)] {
    work(p);
    emit WorkEnded();
  });
}

void TForm1::EndWork() {
  if (worker_.joinable()) worker_.join();
  SetRunning(false);
}

// The Close button is left enabled, as it is the way to cancel a run.
void TForm1::SetRunning(bool on) {
  for (QWidget *w : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button4), static_cast<QWidget *>(cball)})
    w->setEnabled(!on);
  // After a failed single conversion the emptied input has withdrawn startAllowed_, so Start stays
  // off until a new input is found.
  Button2->setEnabled(!on && startAllowed_);
}
