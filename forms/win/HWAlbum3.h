// The image album: up to 60 pictures as thumbnails with captions in one borderless window;
// a click enlarges one, in choice mode a tick under each picture chooses it.
//
// Entry points for callers (program statements, the form runtime):
//   auto *a = new TAlbum(owner);                 // size percent 80, no title, no choice
//   a->content.sizePercent / title / choiceMode  // set before showing
//   AddAlbumImage(a, file, caption);             // up to 60 existing files
//   int chosen = ShowAlbum(a, &result);          // modal; 1..60 or 0; result may be null
//   delete a;
#pragma once
#include <string>
#include <vector>

#include <QImage>

#include "forms/HWAlbum3.h"
#include "platform/qt/VxForm.h"

class QLabel;
class QPushButton;

class TAlbum : public TForm {
  Q_OBJECT
 public:
  explicit TAlbum(QWidget *owner);
  ~TAlbum() override;

  AlbumContent content;
  int chosen = 0;                    // 1..60 after a tick, else 0

  QWidget *Panel1 = nullptr;         // the grid, filling the window
  QLabel *Label1 = nullptr;          // title
  QLabel *LImage = nullptr;          // the enlarged picture
  QLabel *Label2 = nullptr;          // the cache state (debug)
  QPushButton *Button1 = nullptr;    // close / back

  // Builds the grid for the screen; false when the album closes at once (no picture, too
  // little memory allowed, a picture whose size cannot be read).
  bool Build();
  // Shows the album modally when Build worked; the chosen number (0 none), also stored
  // through content.resultRef.
  int Execute();

  void Enlarge(int index);           // 0-based
  void Back();
  bool Enlarged() const { return enlarged_; }
  void Button1Click();
  void TickClick(int number);        // 1-based

  // The run-time controls of picture i (0-based); nullptr when it has none.
  QLabel *Thumbnail(int i) const;
  QPushButton *Tick(int i) const;
  QLabel *Caption(int i) const;
  const AlbumPlan &Plan() const { return plan_; }
  const AlbumCache &Cache() const { return cache_; }
  int64_t LoadedBytes() const { return loaded_; }

 protected:
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void FreeCells();
  AlbumPlan plan_;
  AlbumCache cache_;
  int64_t loaded_ = 0;
  bool enlarged_ = false;
  bool singleEnlarged_ = false;
  struct Cell {
    QLabel *image = nullptr;
    QPushButton *tick = nullptr;
    QLabel *caption = nullptr;
    QImage picture;
  };
  std::vector<Cell> cells_;
};

// Appends a picture (at most 60, only existing files); nothing when it cannot be added.
void AddAlbumImage(TAlbum *album, const std::string &fileName, const std::string &caption);
// Shows the album modally; the chosen number 1..60, or 0. result, when given, receives it.
int ShowAlbum(TAlbum *album, int32_t *result = nullptr);

// A ShowImage click on a form opens the album with that picture (FormAlbumHook).
void InstallAlbumHooks();
