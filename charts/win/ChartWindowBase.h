// The skeleton every chart window with a parameter table follows: the panel of file edits
// and buttons beside the chart frame, the configuration file (read by the creator, chosen
// with "...", written at close), show and write, the page and axis dialogs, the keys and
// the redraws. A chart window derives from it, adds its own controls below PanelTop() and
// draws in DrawChart; ChartFormWindow hands it to the chart dispatcher.
#pragma once
#include <QPointer>
#include <array>
#include <functional>
#include <cstdint>
#include <string>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxForm.h"

class ChartParams;
class QFrame;
class QLabel;
class QLineEdit;
class TClickLabel;
class VxPageBox;

class TChartWindowBase : public TForm {
  Q_OBJECT
 public:
  TChartWindowBase(QWidget *owner, const char *className, ChartParams &params, bool vendrixPlugin);
  ~TChartWindowBase() override;

  std::string SourceFileName;  // the chart data file
  std::string CfgFileName;     // written at close; empty when the read failed
  QPointer<QWidget> OwnerWindow;
  bool SetupFailed = false;  // the screen is too small
  bool TargetTyped = false;  // the opener hands on a name the person typed: the first show keeps it

  QFrame *Bevel1 = nullptr;  // the chart's frame
  QFrame *Bevel2 = nullptr;  // the panel's frame
  VxPageBox *PaintBox1 = nullptr;
  QLabel *Label1 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  QLineEdit *esfile = nullptr, *etfile = nullptr, *ecfile = nullptr;
  QPushButton *bcfile = nullptr;
  QPushButton *Button1 = nullptr;  // show
  QPushButton *Button2 = nullptr;  // write
  QPushButton *Button3 = nullptr;  // end
  QPushButton *Button4 = nullptr;  // page settings
  QPushButton *Button5 = nullptr;  // axis format

  ChartParams &Params() { return params_; }
  // The configuration file into the parameters (the name is not changed).
  bool ReadCFGFile(std::string &name);
  bool WriteCFGFile(const std::string &name);
  // Placement, file names, buttons, the chart's own controls, the paint box.
  void ParamsToControls();
  // The paint box takes the paper's proportions inside its frame.
  virtual void CheckPaperFormat();

  void Button1Click();  // draws on the screen
  void Button2Click();  // draws and writes TargetFile
  // The data file's name typed and not yet taken, taken for Show or Write: false (and said)
  // when it names no file. A window with a second file's edit takes that one too.
  virtual bool TakeTypedSource();
  void Button3Click() { Close(); }
  void Button4Click();
  void Button5Click();
  void bcfileClick();
  virtual void etfileExit();
  virtual void esfileExit();
  // The source edit's file, when it is found, becomes the source (true); otherwise the
  // edit shows the source again.
  bool AcceptSourceName();
  // Draws when a source file is set (after a change of a setting).
  void RedrawChart();
  // The window or MGraph2 active again, or resized: draws again by itself, but never after a
  // drawing that failed, never while a box of the window is up, and shows a box only when it
  // says what the last one did not (ChartBoxes).
  void RepeatRedraw();
  // The drawing an event asks for runs after the event, once: a window event must not run
  // the loop of an error box. An activation or a resize repeats the drawing (RepeatRedraw).
  void QueueRedraw(bool activation);

  // Where the chart's own controls begin in the panel, and the row height there.
  static constexpr int kPanelTop = 176, kRow = 26;

 protected:
  // Draws the chart: mode 0 on the screen, 1 also into TargetFile. 0 or an error id.
  virtual int32_t DrawChart(int mode) = 0;
  // The chart's own part of ParamsToControls.
  virtual void ChartParamsToControls() {}
  // The page dialog (the paper format dialog of the reference window); true when the paper
  // changed.
  virtual bool PageDialog();
  // The page settings dialog without the no-margins choice; the target file takes the
  // extension of the chosen format.
  bool PageDialogKeepingMargins();
  virtual void AxisDialog() {}
  // The kinds of file Write writes (bits of kWritesEmf...): metafiles unless the chart
  // writes pictures too.
  virtual uint32_t WrittenKinds() const { return kWritesMetafiles; }
  // The target file after the target edit is left: a typed name stays, one without an
  // extension takes the metafile's.
  virtual void TakeTargetName();
  // The name typed in the target edit becomes the target file: its kind (of WrittenKinds)
  // the FileFormat, without an extension FileFormat's.
  void TakeOutputName();
  // After the page dialog: the target file becomes a name of FileFormat's kind (NameOfKind).
  void TargetToFileFormat();
  // Places the buttons below the chart's own controls (y in the panel).
  void PlaceButtons(int y);
  virtual void EnableOutput(bool on);
  void ShowErrors();
  // Sets an edit's text without running its exit handler.
  void Quiet(QLineEdit *e, const std::string &text);
  // Label helpers of the panel.
  QLabel *MakeLabel(const char *name, int x, int y, const std::string &text);
  QLineEdit *MakeEdit(const char *name, int x, int y, int w = 60);
  QPushButton *MakeButton(const char *name, int x, int y, int w, const std::string &text);
  // The "..." button bsfile beside the source edit, which narrows for it.
  QPushButton *MakeSourceButton(const std::function<void()> &click);
  // Leaving the edit runs exit, unless the controls are being filled.
  void OnEditExit(QLineEdit *e, const std::function<void()> &exit);
  // The rows of the header and the axis titles from y on (y moves past them): labels
  // Label21..Label23 and edits ehd (tag 1), ehx (2), ehy (3); leaving an edit calls exit.
  struct TitleRows {
    QLabel *label[3];
    QLineEdit *edit[3];
  };
  TitleRows MakeTitleRows(int &y, const std::function<void(QLineEdit *)> &exit);
  // The title edits show these texts (an edit already showing its text is left alone).
  void ShowTitleTexts(const TitleRows &rows, const std::string &header, const std::string &xLabel,
                      const std::string &yLabel);
  // A font label: "name / size pt" in the font's colour.
  void ShowFontLabel(TClickLabel *l, const std::string &name, int32_t pt, int32_t colour);
  // A font label clicked: the font dialog, then the label and the chart show the choice.
  void FontClick(TClickLabel *l, std::string &name, int32_t &pt, int32_t &colour);
  // A title edit left: Tag 1 the header, 2 the X axis title, otherwise the Y axis title.
  void TitleExit(QLineEdit *edit, std::string &header, std::string &xLabel, std::string &yLabel);

  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool event(QEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  // Page Up / Page Down with no Shift, Ctrl or Alt: step(-1 or 1), then the errors it left.
  // True when the key was one of them.
  bool PageStepKey(QKeyEvent *e, const std::function<void(int)> &step);
  void FormClose(CloseAction &action) override;

  bool filling_ = false;  // controls are being filled: their handlers do nothing
  // False for a window whose table has no placement rows: it keeps its own size.
  bool usesPlacementRows_ = true;

 private:
  int32_t Draw(int mode);
  ChartParams &params_;
  bool shownOnce_ = false;
  bool drawing_ = false;
  bool drawnOnce_ = false;  // the first drawing, which the window's show asks for, ran
  bool lastDrawFailed_ = false;
  ChartBoxes boxes_;
  TypedDataFile typedSource_;
};

// The font dialog preset with a chart font; Cancel changes nothing (false).
bool AskChartFont(QWidget *owner, std::string &name, int32_t &size, int32_t &colour);

// A chart window as the dispatcher drives it (every kind whose window derives from
// TChartWindowBase). The dispatcher frees it after the modal loop; it frees the form.
class ChartFormWindow : public ChartWindow {
 public:
  explicit ChartFormWindow(TChartWindowBase *form) : form_(form) {}
  ~ChartFormWindow() override;
  void SetSourceFile(const std::string &name) override;
  void SetCfgFile(const std::string &name) override;
  void SetOwnerRef(void *caller) override;
  bool ReadCFGFile(std::string &cfgName) override;
  void ParamsToControls() override;
  void EsfileExit() override;
  void ShowModal() override;
  void Redraw() override;
  TChartWindowBase *Form() const { return form_; }

 private:
  QPointer<TChartWindowBase> form_;
};

// The axis dialog of a diagram: limits the user has not fixed show the last drawing's
// values (drawn: X min, max, step, Y min, max, step); a changed value becomes fixed.
template <class Settings>
void EditDiagramAxes(QWidget *owner, Settings &d, int32_t &axisWidth, const double (&drawn)[6],
                     double (&overrides)[6], bool (&overridden)[6], bool offsetsEnabled) {
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = overridden[i] ? overrides[i] : drawn[i];
  std::array<bool, 6> changed{};
  EditXYFormat(d.helpLineXLen, d.helpLineYLen, d.helpLineXNum, d.helpLineYNum, d.decPointX, d.decPointY, v[0], v[3],
               v[1], v[4], v[2], v[5], axisWidth, d.lineColour, d.textFont, d.textPt, d.textColour, changed, owner,
               offsetsEnabled);
  for (int i = 0; i < 6; ++i)
    if (changed[i]) {
      overrides[i] = v[i];
      overridden[i] = true;
    }
}
