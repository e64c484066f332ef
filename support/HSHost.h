// Controls that a host window lends to a running program (a list box, a label, a picture).
// The host publishes each control here and hands the program the reference as an integer;
// the program turns the integer back into the control only through this table, so a number
// no host published, or one withdrawn when its window closed, finds nothing.
#pragma once
#include <cstdint>
#include <string>

enum class HostControlKind { ListBox, Label, Picture };

class HostControl {
 public:
  virtual ~HostControl() = default;
  virtual HostControlKind Kind() const = 0;
};

// Texts are Windows-1252.
class HostListBox : public HostControl {
 public:
  HostControlKind Kind() const override { return HostControlKind::ListBox; }
  virtual void Clear() = 0;
  virtual void Add(const std::string &text) = 0;
  virtual int Count() const = 0;
  virtual int SelectedIndex() const = 0;  // -1 none
  virtual void SetSelectedIndex(int index) = 0;
  // Drawn by its owner with a fixed item height: '&' would show as an accelerator.
  virtual bool OwnerDrawnFixed() const = 0;
};

class HostLabel : public HostControl {
 public:
  HostControlKind Kind() const override { return HostControlKind::Label; }
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string &text) = 0;  // shown at once
};

// A picture control; what programs do with it lives with the picture statements.
class HostPicture : public HostControl {
 public:
  HostControlKind Kind() const override { return HostControlKind::Picture; }
  virtual void *View() const = 0;  // the window's picture control
  // Shows the picture file scaled into the control, without labels; owner takes the
  // picture error box. True when shown (LastPictureSize then describes it).
  virtual bool ShowFile(const std::string &fileName, void *owner) = 0;
  virtual void SetHint(const std::string &text) = 0;
};

// A reference (1 or more, never given twice in a program's life) for the control; the host
// keeps ownership and withdraws the reference before the control goes away.
int32_t PublishHostControl(HostControl *control);
void WithdrawHostControl(int32_t reference);
// The published control of that kind, or nullptr.
HostControl *FindHostControl(int32_t reference, HostControlKind kind);
