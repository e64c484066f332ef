// The menu bar of a window: an item with no menu of its own (Options, Info) that Alt and its
// letter choose is chosen as a click chooses it.
#pragma once
#include <QMenuBar>

class TMenuBar : public QMenuBar {
 public:
  explicit TMenuBar(QWidget *parent = nullptr) : QMenuBar(parent) {}

 protected:
  bool event(QEvent *e) override;
};
