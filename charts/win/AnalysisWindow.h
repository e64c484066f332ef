// What the analysis windows (factor analysis, Euclidean analysis) share: the dispatcher's
// wrapper around the form and their closing.
#pragma once
#include <QPointer>
#include <QWidget>
#include <string>

#include "chartapp/ChartRun.h"
#include "platform/qt/VxForm.h"

// Form has SourceFileName, CfgFileName, OwnerWindow and ParamsToControls().
template <class Form>
class AnalysisChartWindow : public ChartWindow {
 public:
  explicit AnalysisChartWindow(void *owner) : form_(new Form(static_cast<QWidget *>(owner))) {}
  ~AnalysisChartWindow() override { delete form_.data(); }
  void SetSourceFile(const std::string &name) override { form_->SourceFileName = name; }
  void SetCfgFile(const std::string &name) override { form_->CfgFileName = name; }
  void SetOwnerRef(void *caller) override { form_->OwnerWindow = static_cast<QWidget *>(caller); }
  void ParamsToControls() override { form_->ParamsToControls(); }
  void ShowModal() override { form_->ShowModal(); }

 protected:
  QPointer<Form> form_;
};

// Hides the window and gives the owner back; the dispatcher frees the window after its
// modal loop.
inline void CloseAnalysisWindow(QWidget *window, QWidget *owner, CloseAction &action) {
  window->hide();
  if (owner) {
    owner->setEnabled(true);
    owner->show();
  }
  action = CloseAction::Hide;
}
